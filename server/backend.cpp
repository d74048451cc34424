/*
 * Opens the server's database, seeds it once, and builds the stores for documents, tokens, codes
 * and accounts on that one connection. Sign-in and code issuing combine these stores for the route
 * modules. The limit on sending codes is kept in memory only, so it starts over with each new
 * Backend.
 */
#include "backend.h"

#include "seed/demo_seed.h"
#include "store/ids.h"

#include <QDebug>

#include <algorithm>

namespace standin {

// A variable that is unset or holds only blanks falls back to the built-in token.
QString defaultAppToken() {
    const auto fromEnvironment = qEnvironmentVariable("ORVANE_APP_TOKEN").trimmed();
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kStandinAppToken) : fromEnvironment;
}

// Members are built in the order the header declares them: the options come before the database
// that takes its path from them, and the database before the stores that refer to it.
Backend::Backend(ServerOptions options)
    : options_(std::move(options)),
      database_(std::make_unique<Database>(options_.databasePath)),
      documents_(*database_),
      tokens_(*database_, options_.accessTtlSeconds),
      codes_(*database_),
      accounts_(*database_, documents_) {
    // The mark is written in the same transaction as the data, so the two are stored together and
    // later starts skip the seeding.
    if (database_->meta(QStringLiteral("seeded")).isEmpty()) {
        database_->transaction([this] {
            seed::seedDemoData(documents_, accounts_, options_.posProductCount);
            database_->setMeta(QStringLiteral("seeded"), nowIso());
        });
        qInfo().noquote() << "[Standin] seeded demo data into" << options_.databasePath;
    }
    // The counter's search reads its index from the first keystroke on.
    documents_.keepSearchable(QStringLiteral("pos_products"));
}

Json Backend::signIn(const Json &user, const QString &storeId) {
    const auto pair = tokens_.issuePair({textOf(user, "_id"), storeId});
    return {{"access_token", str(pair.accessToken)},
            {"refresh_token", str(pair.refreshToken)},
            {"user", Accounts::publicUser(user, storeId)}};
}

QString Backend::issueCode(const Json &user, const QString &purpose, const QString &shownIdentifier) {
    const auto code = codes_.issue(textOf(user, "_id"), purpose);
    if (options_.logCodes) qInfo().noquote() << QStringLiteral("[Standin] code for %1: %2").arg(shownIdentifier, code);
    return code;
}

qint64 Backend::clockMs() const { return nowMs() + clockOffsetMs_; }

qint64 Backend::takeCodeSend(const QString &purpose, const QString &identifier) {
    const qint64 now = clockMs();
    // Trimming and lower-casing make spellings of one identifier share a limit, while the purpose
    // in the key keeps each purpose's count apart.
    auto &sends = codeSends_[purpose + QLatin1Char('\n') + identifier.trimmed().toLower()];
    while (!sends.isEmpty() && sends.front() <= now - kCodeSendWindowMs) sends.removeFirst();

    qint64 wait = 0;
    if (!sends.isEmpty()) wait = sends.back() + kCodeSendSpacingMs - now;
    // The longer of the two waits counts. After sends at minutes 0, 1, 2, 3 and 4, a request at
    // minute 5 has met the spacing but waits 55 minutes, until the first send leaves the window. A
    // refused request returns before the append, so asking again doesn't lengthen the wait.
    if (sends.size() >= kCodeSendsPerWindow) wait = std::max(wait, sends.front() + kCodeSendWindowMs - now);
    if (wait > 0) return wait;
    sends.append(now);
    return 0;
}

} // namespace standin
