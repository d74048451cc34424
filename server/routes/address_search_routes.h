#pragma once

#include <QString>

namespace standin {

struct Reply;
struct Request;

// A stand-in of the outside address-search service, answering in its style below "/geo/":
// "search?q=&limit=&addressdetails=" (a list of places) and "reverse?lat=&lon=" (the nearest
// place within a few km, else {}). Seeded with a few places in Phnom Penh; no token needed.
bool isAddressSearchPath(const QString &rawPath);
Reply answerAddressSearch(Request &request, const QString &rawPath);

} // namespace standin
