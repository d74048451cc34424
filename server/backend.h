#pragma once

#include "server_options.h"
#include "store/accounts.h"
#include "store/code_store.h"
#include "store/database.h"
#include "store/document_store.h"
#include "store/token_store.h"

#include <memory>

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

private:
    ServerOptions options_;
    std::unique_ptr<Database> database_;
    DocumentStore documents_;
    TokenStore tokens_;
    CodeStore codes_;
    Accounts accounts_;
};

} // namespace standin
