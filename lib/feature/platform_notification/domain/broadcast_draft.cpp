/*
 * Turns the compose form's raw values into a send request and judges whether they may go out.
 * draftRequest takes its audience from draftFilters, and isSendable uses the same user id split
 * and number rule, so the check and the request read the typed text alike. The functions keep no
 * state, and draftRequest does not check anything itself.
 */
#include "feature/platform_notification/domain/broadcast_draft.h"


namespace platform_notification {

TypedNumberRule minTotalSpentRule() { return {.decimals = 2, .minimum = 0.0}; }

QStringList parseUserIds(const QString &text) {
    QStringList ids;
    // "7, 8,,7" gives "7", "8", "7".
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

AudienceFilters draftFilters(const BroadcastDraft &draft) {
    AudienceFilters filters;
    filters.provinces = draft.provinces;
    filters.loyaltyTiers = draft.loyaltyTiers;
    filters.storeStatuses = draft.storeStatuses;
    // Text that is no amount is not reported here; isSendable tests the same reading and has to
    // pass before a send relies on this value.
    filters.minTotalSpent = readTypedNumber(draft.minTotalSpentText, minTotalSpentRule()).value;
    filters.hasOrdered = draft.hasOrdered;
    if (draft.testMode) filters.userIds = parseUserIds(draft.userIdsText);
    return filters;
}

SendNotificationRequest draftRequest(const BroadcastDraft &draft) {
    SendNotificationRequest request;
    // Inline fields stay unset beside a template, even if the form still holds typed text.
    // Audience, schedule and test flag below apply to both kinds.
    if (draft.templateId) {
        request.templateId = draft.templateId;
    } else {
        request.category = draft.category;
        request.title = LocalizedText{draft.title.en.trimmed(), draft.title.km.trimmed()};
        request.message = LocalizedText{draft.message.en.trimmed(), draft.message.km.trimmed()};
        request.image = draft.imageKey;
        const QString link = draft.deepLink.trimmed();
        // A blank link stays unset instead of being sent as an empty text.
        if (!link.isEmpty()) request.deepLink = link;
    }
    request.targetType = draft.target;
    request.filters = draftFilters(draft);
    request.scheduleAt = draft.scheduleAt;
    request.isTest = draft.testMode;
    return request;
}

bool isSendable(const BroadcastDraft &draft) {
    if (!draft.templateId) {
        const auto filled = [](const LocalizedText &text) {
            return !text.en.trimmed().isEmpty() || !text.km.trimmed().isEmpty();
        };
        // Title and message are judged separately: an English title with only a Khmer message
        // passes.
        if (!filled(draft.title) || !filled(draft.message)) return false;
    }
    if (draft.testMode && parseUserIds(draft.userIdsText).isEmpty()) return false;
    return readTypedNumber(draft.minTotalSpentText, minTotalSpentRule()).isValid();
}

bool isSchedulable(const QDateTime &scheduleAt, const QDateTime &now) {
    if (!scheduleAt.isValid() || !now.isValid()) return false;
    // A time equal to now is refused, while one exactly 365 days ahead is accepted.
    return scheduleAt > now && scheduleAt <= now.addDays(365);
}

} // namespace platform_notification
