#pragma once

#include "routes/reply.h"

#include <QString>

#include <functional>

namespace standin {

class Database;
struct Request;

// Keys of writes (the "Idempotency-Key" header): a write that comes again under the key of one
// that went through is answered with that first answer and does nothing more, when it comes from
// the same caller (user and bound store) as the same request (method, path, query and body). Under
// a key of another request it is refused with 409. Only answers of writes that went through (2xx)
// are kept, so a refused request can be corrected and sent again under its key. Sign-in, token
// renewal and password routes go past the keys: no kept answer holds a secret. The keys live in
// the database: a restart on the same file keeps them.
class RequestKeys {
public:
    // Creates the table when the file has none yet.
    explicit RequestKeys(const Database &database);

    static constexpr qsizetype kLongestKey = 64;

    // The answer to `request`: `handle`'s, or the one kept for its key. 400 when the key is blank
    // or longer than kLongestKey. Reads (GET, HEAD) and requests without a key go to `handle`.
    Reply answer(const Request &request, const std::function<Reply()> &handle) const;

private:
    const Database &db_;
};

} // namespace standin
