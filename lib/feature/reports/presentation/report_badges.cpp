/*
 * Turns a status or channel text into a look (text, fill, ink) and paints that look as a rounded
 * pill. The look functions choose the colours, while the font and size functions settle how much
 * room the pill takes. The one painting routine serves both a cell of a list view and the badge
 * widget, which hands over its own rectangle. Size and painting have to use the same badge font,
 * or the text no longer fits its pill.
 */
#include "feature/reports/presentation/report_badges.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

namespace reports {

namespace report_badges_detail {

// Blank pixels on each side of the text, so a pill is 20 wider and 6 higher than its text.
constexpr int kPadX = 10;
constexpr int kPadY = 3;

// Shades 100 and 800 of each hue.
ReportBadgeLook hue(const QString &text, const char *fill, const char *ink) {
    return {text, QColor(QLatin1String(fill)), QColor(QLatin1String(ink))};
}
ReportBadgeLook green(const QString &text) { return hue(text, "#C8E6C9", "#2E7D32"); }
ReportBadgeLook red(const QString &text) { return hue(text, "#FFCDD2", "#C62828"); }
ReportBadgeLook orange(const QString &text) { return hue(text, "#FFE0B2", "#EF6C00"); }
ReportBadgeLook blue(const QString &text) { return hue(text, "#BBDEFB", "#1565C0"); }
ReportBadgeLook grey(const QString &text) { return hue(text, "#F5F5F5", "#424242"); }

} // namespace report_badges_detail

ReportBadgeLook reportStatusLook(const QString &status) {
    namespace d = report_badges_detail;
    // replace() edits in place, hence the copy of the const text: "partially_paid" shows as
    // "PARTIALLY PAID".
    const QString text = QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
    // The key keeps its underscores: "Partially_Paid" matches below, while "partially paid" with a
    // blank ends up grey.
    const QString key = status.toLower();
    const auto is = [&key](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (key == QLatin1String(name)) return true;
        return false;
    };
    if (is({"completed", "paid", "approved"})) return d::green(text);
    if (is({"cancelled", "voided", "refunded"})) return d::red(text);
    if (is({"pending", "draft"})) return d::orange(text);
    if (is({"posted", "partially_paid"})) return d::blue(text);
    return d::grey(text);
}

ReportBadgeLook reportChannelLook(const QString &channel) {
    const QString text = channel.toUpper();
    return channel.compare(QLatin1String("online"), Qt::CaseInsensitive) == 0 ? report_badges_detail::blue(text)
                                                                              : report_badges_detail::green(text);
}

QFont reportBadgeFont(const QFont &base) {
    QFont font = base;
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

QSize reportBadgeSize(const ReportBadgeLook &look, const QFont &badgeFont) {
    const QFontMetrics metrics(badgeFont);
    return {metrics.horizontalAdvance(look.text) + 2 * report_badges_detail::kPadX,
            metrics.height() + 2 * report_badges_detail::kPadY};
}

void paintReportBadge(QPainter &painter, const QRect &cell, const ReportBadgeLook &look, const QFont &badgeFont) {
    // A cell smaller than the pill shrinks it: a pill 60 wide in a cell of 45 is drawn 45 wide,
    // its text not elided.
    const QSize size = reportBadgeSize(look, badgeFont).boundedTo(cell.size());
    // A pill 22 high in a cell of 40 starts 9 below the cell's top.
    const QRect pill(cell.left(), cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    const qreal radius = pill.height() / 2.0;
    painter.drawRoundedRect(QRectF(pill), radius, radius);
    painter.setPen(look.ink);
    painter.setFont(badgeFont);
    painter.drawText(pill, Qt::AlignCenter, look.text);
    painter.restore();
}

ReportBadge::ReportBadge(ReportBadgeLook look, QWidget *parent) : QWidget(parent), look_(std::move(look)) {
    // Fixed both ways, so a layout keeps the pill at its size hint instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ReportBadge::sizeHint() const { return reportBadgeSize(look_, reportBadgeFont(font())); }

void ReportBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintReportBadge(painter, rect(), look_, reportBadgeFont(font()));
}

ReportStatusBadge::ReportStatusBadge(const QString &status, QWidget *parent)
    : ReportBadge(reportStatusLook(status), parent) {}

ReportChannelBadge::ReportChannelBadge(const QString &channel, QWidget *parent)
    : ReportBadge(reportChannelLook(channel), parent) {}

} // namespace reports
