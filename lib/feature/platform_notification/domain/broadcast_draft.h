#pragma once

// The compose form's values and the two rules the form applies to them: the request they make
// (for estimates and for the send) and the check before a send.

#include "core/utils/typed_number.h"
#include "feature/platform_notification/domain/platform_notification_records.h"

namespace platform_notification {

struct BroadcastDraft {
    std::optional<QString> templateId;  // a chosen template; its content then needs no check
    PlatformNotificationCategory category = PlatformNotificationCategory::promotional;
    LocalizedText title;    // as typed; trimmed into the request
    LocalizedText message;  // as typed
    std::optional<QString> imageKey;
    QString deepLink;  // as typed
    PlatformNotificationTarget target = PlatformNotificationTarget::customer;
    QStringList provinces;      // in the order they were selected
    QStringList loyaltyTiers;
    QStringList storeStatuses;
    QString minTotalSpentText;  // dollars to the cent; none when empty
    std::optional<bool> hasOrdered;
    std::optional<QDateTime> scheduleAt;  // local time
    bool testMode = false;
    QString userIdsText;

    bool operator==(const BroadcastDraft &) const = default;
};

// How the minimum total spent is read: dollars to the cent, 0 or more.
TypedNumberRule minTotalSpentRule();

// Split at every ",", each piece trimmed, empty pieces dropped; order and repeats kept.
QStringList parseUserIds(const QString &text);

// The filters the draft sets, whatever the target; user ids only in test mode.
AudienceFilters draftFilters(const BroadcastDraft &draft);

// With a template: its id alone; inline: category, trimmed texts, image key and deep link.
SendNotificationRequest draftRequest(const BroadcastDraft &draft);

// The check before the confirmation: inline content needs a title and a message in at least one
// language (after trimming); test mode needs at least one user id; a minimum total spent that is
// no amount is never left out of the audience in silence.
bool isSendable(const BroadcastDraft &draft);

// Whether a schedule time may be sent: after `now` and at most 365 days ahead. The stand-in
// refuses any other with 422.
bool isSchedulable(const QDateTime &scheduleAt, const QDateTime &now);

} // namespace platform_notification
