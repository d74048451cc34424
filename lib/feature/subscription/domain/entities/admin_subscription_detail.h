#pragma once

// One store's plan as the platform administrators see it: the store and its owner, the current
// plan, this month's usage, the plan payments and the history of manual changes.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace subscription {

struct DetailStore {
    QString name;
    QString code;
    QString ownerName;
    std::optional<QString> ownerEmail;
    std::optional<QString> ownerPhone;
    bool operator==(const DetailStore &) const = default;
};

struct DetailPlan {
    QString tier = QStringLiteral("basic");
    QString effectiveTier = QStringLiteral("basic");
    QString tierName;
    QString status = QStringLiteral("active");
    QString interval = QStringLiteral("month");  // of the period running, "month" or "year"
    std::optional<QDateTime> currentPeriodEnd;
    std::optional<QDateTime> graceUntil;
    bool autoRenew = false;
    bool suspended = false;
    std::optional<QString> suspendedReason;
    bool operator==(const DetailPlan &) const = default;
};

// Limits that are none are unlimited.
struct DetailUsage {
    int products = 0;
    std::optional<int> productLimit;
    int followerNotifications = 0;
    std::optional<int> followerNotificationLimit;
    bool operator==(const DetailUsage &) const = default;
};

struct TimelineEntry {
    QString action;
    std::optional<QString> fromTier;
    std::optional<QString> toTier;
    std::optional<QString> note;
    QString adminName = QStringLiteral("Admin");
    std::optional<QDateTime> createdAt;
    bool operator==(const TimelineEntry &) const = default;
};

// A plan payment record; also the answer to a seller's upgrade request.
struct PlanInvoice {
    QString tier;
    double amount = 0.0;
    QString reference;
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    bool operator==(const PlanInvoice &) const = default;
};

struct AdminSubscriptionDetail {
    DetailStore store;
    DetailPlan plan;
    DetailUsage usage;
    QList<PlanInvoice> invoices;
    QList<TimelineEntry> timeline;
    bool operator==(const AdminSubscriptionDetail &) const = default;
};

} // namespace subscription
