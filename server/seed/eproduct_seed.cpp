/*
 * Gives seven products in each of stores 1 to 3 a listing state, with the dates and reasons that
 * belong to it. One table row drives each update. Products that are not in the catalogue are
 * skipped and none are created, so the catalogue has to be seeded first.
 */
#include "seed/eproduct_seed.h"

#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

namespace standin::seed {

namespace eproduct_seed_detail {

struct QueuedListing {
    int number;
    const char *listing;
    int daysAgo;
};

constexpr QueuedListing kQueued[] = {
    {17, "requested", 1}, {18, "public", 20}, {20, "rejected", 12}, {21, "suspended", 30},
    {22, "pending", 3},   {23, "requested", 2}, {24, "public", 9},
};

} // namespace eproduct_seed_detail

void seedListingQueue(DocumentStore &documents) {
    using namespace eproduct_seed_detail;
    const QString catalogue = QStringLiteral("pos_products");
    const qint64 now = nowMs();
    for (int store = 1; store <= 3; ++store) {
        for (const QueuedListing &queued : kQueued) {
            const QString id = posSeedId(store, kPosProductKind, queued.number);
            if (!documents.get(catalogue, id)) continue;
            // The qint64 cast keeps the multiplication out of int: 30 days are 2,592,000,000 ms,
            // above the 32-bit limit. The hour per store keeps submission times of the same row
            // apart.
            const qint64 submitted = now - qint64(queued.daysAgo) * 86'400'000 - qint64(store) * 3'600'000;
            Json changes = {{"ecommerce_status", queued.listing}, {"ecommerce_submission_at", str(isoUtc(submitted))}};
            // Copied into a std::string so that == compares the text, not the pointers.
            const std::string listing = queued.listing;
            // A suspended listing was approved first, so it gets both date and reason. Decisions
            // fall one day after submission; the youngest decided row is 9 days old, so they stay
            // in the past.
            if (listing == "public" || listing == "suspended")
                changes["ecommerce_approved_at"] = str(isoUtc(submitted + 86'400'000));
            if (listing == "rejected") {
                changes["ecommerce_rejected_at"] = str(isoUtc(submitted + 86'400'000));
                changes["ecommerce_rejection_reason"] = "The product name does not match the photos.";
            }
            if (listing == "suspended") changes["ecommerce_suspension_reason"] = "Reported by customers; under review.";
            documents.update(catalogue, id, changes);
        }
    }
}

} // namespace standin::seed
