#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;
class QRect;

namespace reports {

// What a badge pill shows: its text, the light fill and the dark ink of its hue.
struct ReportBadgeLook {
    QString text;
    QColor fill;
    QColor ink;
    bool operator==(const ReportBadgeLook &) const = default;
};

// A status: "_" as a blank, upper-cased; green for done, red for undone, orange for waiting,
// blue for under way, grey for anything else.
ReportBadgeLook reportStatusLook(const QString &status);
// A channel upper-cased: blue for "online" (any case), green for anything else.
ReportBadgeLook reportChannelLook(const QString &channel);

// The pill's text font (10 point bold) from the surrounding font.
QFont reportBadgeFont(const QFont &base);
QSize reportBadgeSize(const ReportBadgeLook &look, const QFont &badgeFont);
// Draws the pill at the left of `cell`, centred vertically (list views paint it this way).
void paintReportBadge(QPainter &painter, const QRect &cell, const ReportBadgeLook &look, const QFont &badgeFont);

// The pill as a widget of its own.
class ReportBadge : public QWidget {
    Q_OBJECT
public:
    const ReportBadgeLook &look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    ReportBadge(ReportBadgeLook look, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    ReportBadgeLook look_;
};

class ReportStatusBadge final : public ReportBadge {
    Q_OBJECT
public:
    explicit ReportStatusBadge(const QString &status, QWidget *parent = nullptr);
};

class ReportChannelBadge final : public ReportBadge {
    Q_OBJECT
public:
    explicit ReportChannelBadge(const QString &channel, QWidget *parent = nullptr);
};

} // namespace reports
