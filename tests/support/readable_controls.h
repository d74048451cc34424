#pragma once

// What a person can read of a control: the application's own look applied while a test lives,
// the contrast between a control's ink and its face, and the controls whose text does not fit.

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// The pixels of `control` as `window` shows it (what lies behind it included) that stand apart
// from its face, its most common colour, by `ratio` to 1 at least: the ink of a glyph or text.
inline int inkPixels(QWidget *window, QWidget *control, double ratio) {
    const QImage image = window->grab(QRect(control->mapTo(window, QPoint()), control->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    if (counts.isEmpty()) return 0;
    const double face = relativeLuminance(std::max_element(counts.cbegin(), counts.cend()).key());
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = relativeLuminance(image.pixel(x, y));
            if ((std::max(l, face) + 0.05) / (std::min(l, face) + 0.05) >= ratio) ++ink;
        }
    return ink;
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

// Every shown line edit under `root` whose text row is shorter than a line of its font: the row
// is what the field draws in, so a typed text loses its top and a placeholder its descenders.
inline QStringList cutFieldTexts(const QWidget *root) {
    QStringList cut;
    for (const QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (!field->isVisibleTo(root) || field->height() <= 0) continue;
        // The field's own option, as it paints itself.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (field->isReadOnly()) option.state |= QStyle::State_ReadOnly;
        option.features = QStyleOptionFrame::None;
        const QRect row =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).marginsRemoved(field->textMargins());
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        noteIfCut(cut, field, text, QSize(0, field->fontMetrics().height()), QSize(row.width(), row.height()));
    }
    cut.removeDuplicates();
    return cut;
}

// The control as it shows: a see-through face over what its parents draw beneath it, up to the
// scrolled content (a viewport clips what is out of view, so its own colour stands in for it).
inline QImage seenImage(QWidget *control) {
    const auto opaque = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) < 255) return false;
        return true;
    };
    QWidget *level = control;
    QRect area = control->rect();
    QImage image = level->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
    while (!opaque(image) && level->parentWidget() &&
           !qobject_cast<QAbstractScrollArea *>(level->parentWidget()->parentWidget())) {
        area.translate(level->pos());
        level = level->parentWidget();
        // A parent's picture holds its children, the control among them.
        image = level->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    QWidget *beneath = level->parentWidget() ? level->parentWidget() : level;
    QImage seen(image.size(), QImage::Format_RGB32);
    seen.fill(beneath->palette().color(beneath->backgroundRole()));
    QPainter(&seen).drawImage(0, 0, image);
    return seen;
}

// The contrast with the face (the control's most common colour) that the control's `pixels` most
// contrasting pixels reach: a text's antialiased strokes count, which share no single colour.
inline double strokeContrast(QWidget *control, int pixels = 10) {
    const QImage image = seenImage(control);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty()) return 1.0;
    const double face = relativeLuminance(std::max_element(counts.cbegin(), counts.cend()).key());
    std::vector<std::pair<double, int>> ratios;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ink = relativeLuminance(it.key());
        ratios.emplace_back((std::max(ink, face) + 0.05) / (std::min(ink, face) + 0.05), it.value());
    }
    std::sort(ratios.begin(), ratios.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    int seen = 0;
    for (const auto &[ratio, count] : ratios)
        if ((seen += count) >= pixels) return ratio;
    return 1.0;
}

// Every shown, enabled chip, segment or option (a checkable button with a text) under `root` whose
// text stands out from its face by less than `minimum`: a label a person cannot read in that state.
inline QStringList faintChoiceTexts(QWidget *root, double minimum = 3.0) {
    QStringList faint;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isCheckable() || !button->isEnabled() || !button->isVisibleTo(root) || button->width() <= 0) continue;
        const QString text = drawnText(button->text());
        if (text.trimmed().isEmpty() || isIconGlyph(text)) continue;
        const double contrast = strokeContrast(button);
        if (contrast < minimum)
            faint << QStringLiteral("%1 '%2' (%3) reads at %4:1")
                         .arg(button->objectName(), text,
                              button->isChecked() ? QStringLiteral("selected") : QStringLiteral("not selected"))
                         .arg(contrast, 0, 'f', 1);
    }
    return faint;
}

// What a person cannot read under `root`: cut button, tab and field texts and faint chips.
inline QStringList unreadableTexts(QWidget *root) {
    return cutTexts(root) + cutFieldTexts(root) + faintChoiceTexts(root);
}

} // namespace testing_support
