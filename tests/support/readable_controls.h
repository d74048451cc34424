#pragma once

// What a person can read of a control: the application's own look applied while a test lives,
// the contrast between a control's ink and its face, and the controls whose text does not fit.

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace testing_support {

// The application's style sheet and palette while the test lives, the previous ones after it.
struct AppLookScope {
    AppLookScope() : sheet(qApp->styleSheet()), palette(QApplication::palette()) { AppTheme::light().apply(*qApp); }
    ~AppLookScope() {
        qApp->setStyleSheet(sheet);
        QApplication::setPalette(palette);
    }
    QString sheet;
    QPalette palette;
};

inline double relativeLuminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The best contrast ratio (1 to 21) between the control's most common colour, its face, and a
// colour drawn on at least `minimumPixels` pixels of it: what text on the face can reach.
inline double inkContrast(QWidget *control, int minimumPixels = 12) {
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty()) return 1.0;
    // A hash iterator dereferences to its count: the largest count is the face.
    const QRgb face = std::max_element(counts.cbegin(), counts.cend()).key();
    const double faceLight = relativeLuminance(face);
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() < minimumPixels) continue;
        const double ink = relativeLuminance(it.key());
        const double ratio = (std::max(ink, faceLight) + 0.05) / (std::min(ink, faceLight) + 0.05);
        best = std::max(best, ratio);
    }
    return best;
}

// Every shown button or tab under `root` whose text needs more room than it was given (wider or
// taller than the control: a cut descender turns "Today" into "Todav"), said as
// "name 'text' needs WxH, has wxh".
// Adds "name 'text' needs WxH, has wxh" to `out` when `needs` does not fit in `has`.
inline void noteIfCut(QStringList &out, const QWidget *control, const QString &text, QSize needs, QSize has) {
    if (needs.width() <= has.width() && needs.height() <= has.height()) return;
    out << QStringLiteral("%1 '%2' needs %3x%4, has %5x%6")
               .arg(control->objectName(), text)
               .arg(needs.width())
               .arg(needs.height())
               .arg(has.width())
               .arg(has.height());
}

inline QStringList clippedControls(const QWidget *root) {
    QStringList clipped;
    const auto check = [&](const QWidget *control, const QString &text, QSize needs, QSize has) {
        noteIfCut(clipped, control, text, needs, has);
    };
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty() || button->width() <= 0) continue;
        check(button, button->text(), button->sizeHint(), button->size());
    }
    for (const QTabBar *bar : root->findChildren<QTabBar *>()) {
        if (!bar->isVisibleTo(root)) continue;
        for (int i = 0; i < bar->count(); ++i) {
            // The tab's own size hint is the bar's secret: its text alone must fit.
            const QString shown = QString(bar->tabText(i)).replace(QStringLiteral("&&"), QStringLiteral("&"));
            const QSize text(bar->fontMetrics().horizontalAdvance(shown), bar->fontMetrics().height());
            check(bar, bar->tabText(i), text, bar->tabRect(i).size());
        }
    }
    return clipped;
}

// The text a button draws, its mnemonic marks taken out.
inline QString drawnText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// An icon of the icon font: every character in the private use area.
inline bool isIconGlyph(const QString &text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) || c.isSpace();
    });
}

// Every shown button or tab under `root` whose own text (with its icon) is wider or taller than
// the control that draws it: what a person sees cut at the control's edge ("Rejec", "Todav").
// Unlike clippedControls it ignores the style's wish for padding, which a fixed-size control may
// refuse without cutting anything, and icon-font buttons, which are sized for their glyph.
inline QStringList cutTexts(const QWidget *root) {
    QStringList cut;
    const auto check = [&](const QWidget *control, const QString &text, QSize needs, QSize has) {
        noteIfCut(cut, control, text, needs, has);
    };
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root) || button->width() <= 0) continue;
        const QString text = drawnText(button->text());
        if (text.trimmed().isEmpty() || isIconGlyph(text)) continue;
        const QFontMetrics metrics = button->fontMetrics();
        int width = metrics.horizontalAdvance(text);
        if (!button->icon().isNull()) width += button->iconSize().width() + 4;
        // One pixel each side is the control's border at most.
        check(button, text, QSize(width, metrics.height()), button->size() + QSize(2, 2));
    }
    for (const QTabBar *bar : root->findChildren<QTabBar *>()) {
        if (!bar->isVisibleTo(root)) continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QString shown = drawnText(bar->tabText(i));
            const QSize text(bar->fontMetrics().horizontalAdvance(shown), bar->fontMetrics().height());
            check(bar, shown, text, bar->tabRect(i).size());
        }
    }
    cut.removeDuplicates();
    return cut;
}

} // namespace testing_support
