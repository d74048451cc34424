/*
 * Supplies fixed colours, two helpers that turn them into style sheet tints, and icon font code
 * points, all without state. A tint is usually built by passing a colour through withAlpha() and
 * the result through css().
 */
#pragma once

#include <QColor>
#include <QChar>

// Colours with a meaning on the chat-bot screens, and the glyphs they share.
namespace store::telegram_palette {

// The value is in ARGB order with a leading FF, so the colour is opaque; tints get their
// transparency from withAlpha().
inline QColor messengerBlue() { return QColor::fromRgba(0xFF2CA5E0u); }
inline QColor deepBlue() { return QColor::fromRgba(0xFF1A7BBFu); }
inline QColor connectedGreen() { return QColor::fromRgba(0xFF27AE60u); }
inline QColor stockOrange() { return QColor::fromRgba(0xFFE67E22u); }
inline QColor red() { return QColor::fromRgba(0xFFF44336u); }
inline QColor darkRed() { return QColor::fromRgba(0xFFC62828u); }
// Works on a copy, so the caller's colour is unchanged. The alpha runs from 0 to 1 and replaces
// the old one instead of multiplying it.
inline QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}
// "rgba(r, g, b, a)" for style sheets.
inline QString css(const QColor &colour) {
    // QColor::name() leaves the alpha out by default, so tints need this form. messengerBlue() at
    // 0.08 becomes "rgba(44, 165, 224, 0.08)". Two fixed decimals mean that an alpha below 0.005
    // is written as 0.00.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF(), 0, 'f', 2);
}

// Each code point here lies in the private use area, so it has a picture only in the icon font,
// and each fits the single 16-bit unit a QChar holds.
constexpr QChar kMessengerGlyph{0xE163};  // a paper plane stands for the messenger's logo
constexpr QChar kGroupGlyph{0xE7EF};
constexpr QChar kGroupsGlyph{0xF233};
constexpr QChar kBoltGlyph{0xEA0B};
constexpr QChar kChevronGlyph{0xE5CC};
constexpr QChar kCheckGlyph{0xE5CA};
constexpr QChar kCheckCircleGlyph{0xE86C};
constexpr QChar kCopyGlyph{0xE14D};
constexpr QChar kRefreshGlyph{0xE5D5};
constexpr QChar kGroupAddGlyph{0xE7F0};
constexpr QChar kInfoGlyph{0xE88E};
constexpr QChar kSettingsGlyph{0xE8B8};
constexpr QChar kTagGlyph{0xE9EF};
constexpr QChar kNumbersGlyph{0xE9EF};
constexpr QChar kVerifiedGlyph{0xEF76};
constexpr QChar kLinkGlyph{0xE157};
constexpr QChar kLinkOffGlyph{0xE16F};
constexpr QChar kRouteGlyph{0xEACD};
constexpr QChar kPreviewGlyph{0xF1C5};
constexpr QChar kBellGlyph{0xE7F7};
constexpr QChar kGlobeGlyph{0xE894};
constexpr QChar kReceiptGlyph{0xE8B0};
constexpr QChar kBoxGlyph{0xE1A1};
constexpr QChar kTillGlyph{0xE8A1};
constexpr QChar kMergeGlyph{0xE252};
constexpr QChar kSplitGlyph{0xE0B6};
constexpr QChar kLockGlyph{0xE897};
constexpr QChar kTerminalGlyph{0xEB8E};
// Shares its code point with kMessengerGlyph, so the two look identical.
constexpr QChar kSendGlyph{0xE163};
constexpr QChar kReplaceGlyph{0xE863};
constexpr QChar kRobotGlyph{0xF06C};
constexpr QChar kBackGlyph{0xE5C4};

} // namespace store::telegram_palette
