#pragma once

#include "core/network/api_client.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// One write as it is sent under its key.
struct KeyedWrite {
    RequestArgs args;  // what was given, with the key header added
    QString target;    // method and path
    QString key;
};

// The keys of writes that a person may send again after a lost answer and that the server could
// not tell from a second one: movements of money or stock, pushes, new records without a unique
// code ("Idempotency-Key"). The server carries a key out once and answers its repeats with the
// first result. A repository (or the holder that sends) keeps one RequestKeys for its writes. A
// write to the same method and path with the same query and body goes under the key of the one
// before it until that one settled; after a success, or with anything of the request changed, it
// gets a new key. So a retry after an unknown outcome is the same request, and two equal writes
// made on purpose are two. Values filled in at the press (a time, a generated id) stay as they
// were at the first press until the write settled, or the retry is another request.
class RequestKeys {
public:
    static const QString kHeader;  // "Idempotency-Key"

    // `args` (a JSON body, a form or none) for a write of `method` to `path`, under its key.
    KeyedWrite keyed(const QString &method, const QString &path, RequestArgs args);
    // The server carried `write` out and its answer was read: the next write there is a new one.
    // Settled only then, so a retry after a broken answer is answered as the first was.
    void settle(const KeyedWrite &write);

private:
    struct Unsettled {
        QByteArray request;
        QString key;
    };
    QHash<QString, Unsettled> unsettled_;  // by target
};
