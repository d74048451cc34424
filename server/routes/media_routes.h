#pragma once

#include <QString>

namespace standin {
class Backend;
class Router;

// Product media the stand-in serves itself:
// - GET "media/images/<file>": a public picture from assets/standin_media/;
// - GET "images/videos/file/<stored path>" (session): with "Accept: application/json" the
//   envelope {"signed_url", "expires_in"} (a short-lived address that needs no token), otherwise
//   the video itself; the stored path's last segment names the file;
// - GET "media/signed/<file>?expires=&sig=": the video behind a signed address;
// - GET "media/files/<name>": a file received by a chunked upload;
// - GET "media/products/<id>.bmp": a seeded product's picture.
void addMediaRoutes(Router &router, Backend &backend);

// POST "upload/single" (session, multipart): one picture, field "file", with a "directory"
// ("orders" for shipping photographs); kept in the same file store as chunked uploads and
// answers {"url"}: the absolute address of its GET "media/files/<name>".
void addSingleUploadRoutes(Router &router, Backend &backend);

// The folder the media are read from: ORVANE_STANDIN_MEDIA_DIR, else ORVANE_ASSETS_DIR +
// "/standin_media", else the assets folder of the source tree.
QString standinMediaDirectory();
} // namespace standin
