#pragma once

namespace standin {
class Backend;
class Router;

// The platform's marketing banners, for platform administrators only: GET "admin/banners"
// (every banner, or those of a "placement" and/or "platform"), POST "admin/banners" and PATCH
// "admin/banners/<id>" as multipart forms with the files "image" and "thumbnail", DELETE
// "admin/banners/<id>". Writes need ("banner", "manage"). The seeded pictures are served under
// "media/banners/".
void addBannerRoutes(Router &router, Backend &backend);
} // namespace standin
