#pragma once

namespace standin {
class Backend;
class Router;

// A photo of a product:
// - POST "products/search-by-image": the products whose own picture has the same bytes;
// - analysis jobs: POST "products/analyze?async=true", the event stream
//   "products/analyze/jobs/:id/stream" and polling "products/analyze/jobs/:id".
void addProductPhotoRoutes(Router &router, Backend &backend);

// POST "test/analysis/mode" {"mode"} for the jobs started afterwards: "normal", "stop_early"
// (the stream ends after "preflight", polls answer the result), "never_end" (likewise, but every
// poll answers "vision"), "hold" (the stream stays open after "preflight"), "failed" (the stream's
// one frame and every poll answer "failed" with "Vision service unavailable").
void addProductPhotoTestRoutes(Router &router, Backend &backend);

} // namespace standin
