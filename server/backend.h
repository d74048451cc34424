#pragma once

#include "server_options.h"
#include "store/accounts.h"
#include "store/code_store.h"
#include "store/database.h"
#include "store/document_store.h"
#include "store/token_store.h"

#include <QHash>
#include <QList>

#include <any>
#include <memory>
#include <unordered_map>

namespace standin {

// The stand-in's state, shared by the route modules.
class Backend {
public:
    // Opens (and on first use seeds) the database; throws std::runtime_error when it cannot.
    explicit Backend(ServerOptions options);

    const ServerOptions &options() const { return options_; }
    Database &database() { return *database_; }
    DocumentStore &documents() { return documents_; }
    TokenStore &tokens() { return tokens_; }
    CodeStore &codes() { return codes_; }
    Accounts &accounts() { return accounts_; }

    // Issues a session for `user` bound to `storeId`: {access_token, refresh_token, user}.
    Json signIn(const Json &user, const QString &storeId);
    // A new one-time code for `user`; printed only when the server runs with logCodes.
    QString issueCode(const Json &user, const QString &purpose, const QString &shownIdentifier);

    // Codes a caller asks to have sent (resends, reset codes): at most one per spacing and a few
    // an hour for each purpose and identifier, known or not, so the limit reveals no accounts.
    static constexpr qint64 kCodeSendSpacingMs = 60LL * 1000;
    static constexpr qint64 kCodeSendWindowMs = 60LL * 60 * 1000;
    static constexpr int kCodeSendsPerWindow = 5;
    // Counts a send and gives 0 when it may go now; otherwise the milliseconds left before the
    // next one may go, and nothing is counted.
    qint64 takeCodeSend(const QString &purpose, const QString &identifier);

    // The clock of the limits above: the wall clock plus what tests moved it by.
    qint64 clockMs() const;
    // Test hook, reachable from C++ only: moves the clock forward.
    void advanceClock(qint64 ms) { clockOffsetMs_ += ms; }

    // What `work` makes of the documents, kept under `name` until the file next changes. Inside a
    // transaction it is made afresh each time, since the writes so far may yet be rolled back.
    template <class T, class Work>
    T keptUntilChanged(const QString &name, Work &&work) {
        if (database_->inTransaction()) return work();
        const Database::ChangeMark mark = database_->changeMark();
        Kept &held = kept_[name];
        if (held.value.has_value() && held.mark == mark) return std::any_cast<const T &>(held.value);
        T made = work();
        held = {mark, made};
        return made;
    }

private:
    struct Kept {
        Database::ChangeMark mark;
        std::any value;
    };
    std::unordered_map<QString, Kept> kept_;
    ServerOptions options_;
    std::unique_ptr<Database> database_;
    DocumentStore documents_;
    TokenStore tokens_;
    CodeStore codes_;
    Accounts accounts_;
    qint64 clockOffsetMs_ = 0;
    QHash<QString, QList<qint64>> codeSends_;  // purpose + identifier: send times, oldest first
};

} // namespace standin
