#pragma once

#include "feature/store/domain/entities/bakong_account.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace store {

enum class BakongAccountsStatus { idle, loading, loaded, creating, updating, deleting, verifying };

enum class BakongAccountVerificationStatus { verifying, verified, failed };

struct BakongAccountListItem {
    StoreBakongAccountModel account;
    BakongAccountVerificationStatus verificationStatus = BakongAccountVerificationStatus::verifying;
    std::optional<QString> verificationError;

    bool operator==(const BakongAccountListItem &) const = default;
};

struct BakongAccountsState {
    BakongAccountsStatus status = BakongAccountsStatus::idle;
    QList<BakongAccountListItem> accounts;
    // The end of the password-verified window.
    std::optional<QDateTime> sensitiveVerifiedUntil;
    std::optional<QString> errorMessage;

    // True while the window is open at `now`; at the end instant it is already shut.
    bool canRevealAccountIds(const QDateTime &now) const { return sensitiveVerifiedUntil && now < *sensitiveVerifiedUntil; }

    bool operator==(const BakongAccountsState &) const = default;
};

// A refusal of the holder's own (no window, a short or refused password); its text is for the
// user, while the state's error shows the generic text.
class BakongAccountsFailure : public std::runtime_error {
public:
    explicit BakongAccountsFailure(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace store
