/*
 * Text and hash forms of the page's state, built on those of its banners and the shared text_form
 * helpers.
 */
#include "feature/banner/presentation/banner_state.h"

#include "feature/banner/domain/banner_text_form.h"

namespace banner {

using namespace text_form;

QString toString(BannerStatus status) {
    // The number of the status picks the name, so index 3 gives "BannerStatus.failure". A new
    // status needs its name at the matching place.
    static const char *const names[] = {"initial", "loading", "success", "failure"};
    return QStringLiteral("BannerStatus.") + QLatin1String(names[int(status)]);
}


QString toString(const BannerState &s) {
    QStringList banners;
    for (const auto &b : s.banners) banners << toString(b);
    return Printer(QStringLiteral("BannerState"))("status", toString(s.status))(
               "banners", QLatin1Char('[') + banners.join(QStringLiteral(", ")) + QLatin1Char(']'))(
               "errorMessage", s.errorMessage)("formStatus", toString(s.formStatus))("formErrorMessage", s.formErrorMessage)
        .text();
}

std::size_t qHash(const BannerState &s, std::size_t seed) {
    std::size_t banners = 0;
    // Multiplying by 31 before each addition makes the order count: banners a, b give a * 31 + b,
    // and b, a give b * 31 + a. An empty list gives 0.
    for (const auto &b : s.banners) banners = banners * 31 + qHash(b);
    return qHashMulti(seed, int(Kind::bannerState), int(s.status), banners, hashPart(s.errorMessage),
                      int(s.formStatus), hashPart(s.formErrorMessage));
}

} // namespace banner
