#pragma once

namespace standin {
class DocumentStore;
}

namespace standin::seed {

// Customer reviews of the demo stores' products: about 35 for PP01 (every rating, some with
// photos, Khmer and English comments, some answered, one customer without names) and a few for
// BB01. Each review keeps its store in "store_id" and its own time in "reviewed_at".
void seedReviews(DocumentStore &documents);

} // namespace standin::seed
