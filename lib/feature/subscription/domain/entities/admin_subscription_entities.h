/*
 * Holds plain value records whose only behaviour is equality field by field, list order included,
 * so a changed record can be told by comparing it with the old one. Fields that may be unknown or
 * unlimited are optional; the others start from a default. The limits are nested in the plan
 * records, the seller's included.
 */
#pragma once

// The platform administrators' view of store plans: the plan catalogue, every store's
// subscription, the upgrade invoices waiting for payment confirmation and the plan figures.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace subscription {

// An unfilled record is not the tightest plan: its two optional limits are unlimited, while
// banners stand at 0. A limit of 0 is a real limit and must not be treated as none.
struct PlanLimits {
    std::optional<int> productLimit;                  // none: unlimited
    std::optional<int> followerNotificationsPerMonth;  // none: unlimited
    int bannerLimit = 0;
    QString analytics = QStringLiteral("basic");
    bool analyticsExport = false;
    QString support = QStringLiteral("email");
    bool featuredStore = false;
    bool operator==(const PlanLimits &) const = default;
};

struct AdminPlanConfig {
    QString id;
    QString tier;
    QString name;
    // Empty text when there is none, as for the tagline; StorePlanDef holds these two as
    // optionals.
    QString nameKm;
    QString tagline;
    double monthlyPrice = 0.0;
    double yearlyPrice = 0.0;
    PlanLimits limits;
    QStringList highlights;
    int sortOrder = 0;
    bool isActive = true;
    bool isSystem = false;
    int subscriberCount = 0;
    bool operator==(const AdminPlanConfig &) const = default;
};

struct AdminPendingInvoice {
    QString id;
    std::optional<QString> storeId;
    // The dash is display text, so use storeId to tell whether a store is known.
    QString storeName = QStringLiteral("—");
    QString tier;
    QString interval = QStringLiteral("month");
    double amount = 0.0;
    QString reference;
    QString paymentMethod = QStringLiteral("bank_transfer");
    std::optional<QDateTime> createdAt;
    // When the invoice's tier was set by hand since it was asked for; none when the server does not say.
    std::optional<QDateTime> bookedByHandAt;
    bool operator==(const AdminPendingInvoice &) const = default;
};

// Check effectiveTier, autoRenew and suspended before use: none here is not the same as false or
// "basic". DetailPlan holds plain values for them.
struct AdminSubscriptionRow {
    QString storeId;
    QString name;
    QString code;
    std::optional<QString> logo;
    QString ownerName;
    std::optional<QString> ownerEmail;
    std::optional<QString> ownerPhone;
    QString tier = QStringLiteral("basic");
    QString tierName;
    std::optional<QString> effectiveTier;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> currentPeriodEnd;
    std::optional<bool> autoRenew;
    std::optional<bool> suspended;
    double monthlyPrice = 0.0;
    bool operator==(const AdminSubscriptionRow &) const = default;
};

struct AdminSubscriptionPage {
    QList<AdminSubscriptionRow> rows;
    int page = 0;
    // Starts at 0, so check it before dividing the total by it.
    int limit = 0;
    int total = 0;
    bool operator==(const AdminSubscriptionPage &) const = default;
};

struct UpcomingExpiry {
    std::optional<QString> storeId;
    std::optional<QString> name;
    QString tier = QStringLiteral("basic");
    std::optional<QDateTime> currentPeriodEnd;
    bool operator==(const UpcomingExpiry &) const = default;
};

struct SubscriptionStats {
    double mrr = 0.0;
    double revenueThisMonth = 0.0;
    double revenueTotal = 0.0;
    int activePaid = 0;
    int pendingInvoices = 0;
    int pastDue = 0;
    int suspended = 0;
    int expiring7d = 0;
    int expiring30d = 0;
    // Counts exist for these three tiers only, though a plan's tier is free text.
    int basicCount = 0;
    int proCount = 0;
    int premiumCount = 0;
    QList<UpcomingExpiry> upcomingExpiries;
    bool operator==(const SubscriptionStats &) const = default;
};

} // namespace subscription
