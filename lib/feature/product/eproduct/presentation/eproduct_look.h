#pragma once

// The marks and tints the review page, its cards and its store picker share.

#include <QChar>
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace product::eproduct_look {

inline constexpr QChar storefront{0xEA12};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar scan{0xF206};  // qr_code_scanner
inline constexpr QChar close{0xE5CD};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar pauseCircle{0xE036};
inline constexpr QChar visibilityOff{0xE8F5};
inline constexpr QChar playCircle{0xE039};
inline constexpr QChar moreVert{0xE5D4};
inline constexpr QChar noImage{0xF116};  // image_not_supported
inline constexpr QChar brokenImage{0xE3AD};
inline constexpr QChar chevronRight{0xE5CC};

inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kRed{0xC6, 0x28, 0x28};
inline const QColor kOrange{0xEF, 0x6C, 0x00};
inline const QColor kDeepOrange{0xD8, 0x43, 0x15};
inline const QColor kGrey{0x75, 0x75, 0x75};
inline const QColor kBlueGrey{0x54, 0x6E, 0x7A};
inline const QColor kBlue{0x15, 0x65, 0xC0};
inline const QColor kPlaceholderGrey{0xEE, 0xEE, 0xEE};

// A label drawing one glyph of the icon font.
QLabel *glyphLabel(QChar glyph, int size, const QColor &color, QWidget *parent);
// A small rounded label tinted with `color`.
QLabel *pill(const QString &text, const QColor &color, QWidget *parent);
// A grey box with a mark, where a picture is missing or failed.
QWidget *pictureStandIn(QChar glyph, int markSize, int radius, QWidget *parent = nullptr);
// A circle (or rounded square) of `size` showing the picture at `url`, a storefront mark on failure.
QWidget *storeAvatar(const QString &url, int size, bool circle, QWidget *parent);

} // namespace product::eproduct_look
