#pragma once

namespace standin {
class Backend;
class Router;

// The store's review inbox; the store comes from the session:
// - GET "store/reviews" (page, limit, rating, replied, has_images, q over title, comment and
//   product name), newest first;
// - GET "store/reviews/summary": total, replied, unreplied, average and the star breakdown;
// - POST, PUT and DELETE "store/reviews/:id/reply": write, change and remove the one reply, at
//   most 2,000 characters.
// Reading needs ("review", "view"), every write ("review", "manage").
void addReviewRoutes(Router &router, Backend &backend);
} // namespace standin
