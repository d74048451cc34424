#pragma once

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// More listing requests for the review queue: in each of the three catalogue stores products 17,
// 18 and 20 to 24 ask for a listing in every state, submitted over the past weeks (with the
// listings that completeProductCatalogue gives, fifteen a store).
void seedListingQueue(DocumentStore &documents);

} // namespace standin::seed
