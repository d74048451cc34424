#pragma once

#include "feature/reports/domain/entities/report_entities.h"
#include "feature/reports/presentation/report_badges.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>
#include <vector>

namespace reports {

// What the sales table and the tab around it draw alike.
namespace sales_table {
constexpr int kCellPadding = 8;
QFont smallFont(const QFont &base);
QFont mediumFont(QFont base);
} // namespace sales_table

// The sales rows as the table shows them, their texts made once per list (and per language).
class SalesReportTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { reference, channel, date, subtotal, discount, tax, total, payment, status, columnCount_ };

    explicit SalesReportTableModel(QObject *parent = nullptr);

    void setRecords(const QList<SalesReportRecord> &records);
    // Dates and headings again in the interface language.
    void retranslate();
    static bool isNumeric(int column);
    // The pill of a channel or status cell; none for a status cell without status ("—").
    std::optional<ReportBadgeLook> badgeAt(int row, int column) const;
    // A discount above zero: shown with "-" in dark orange.
    bool isDiscounted(int row) const;
    // Widths that hold the column's texts: the widest candidates of each column are measured, the
    // reference kept to 160 and the payment to 100.
    QVector<int> contentWidths(const QFont &font) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString cells[columnCount_];
        ReportBadgeLook channelBadge;
        std::optional<ReportBadgeLook> statusBadge;
        bool discounted = false;
    };
    // A row's texts are made when it is first asked for: a view asks only for the rows it shows.
    const Row &rowAt(int row) const;

    QList<SalesReportRecord> records_;
    mutable std::vector<std::optional<Row>> rows_;
};

// Paints every cell of the sales table itself: plain texts, two-line texts and the badges, with
// no item widgets.
class SalesReportCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // A badge is drawn into a picture once and copied into each cell that shows it: the table
    // shows a few kinds in every row of every frame.
    void paintBadge(QPainter &painter, const QRect &cell, const ReportBadgeLook &look, const QFont &font) const;
    // Shaping is most of what a text cell costs; a repaint of the same rows (a state change, a
    // hover) draws what the last one shaped. A text wider than its cell is elided, or without an
    // elide mode left to the caller (false).
    bool paintText(QPainter &painter, const QRect &cell, const QFont &font, const QString &text, Qt::Alignment align,
                   std::optional<Qt::TextElideMode> elide) const;
    mutable QHash<QString, QPixmap> badges_;
    mutable QHash<QString, QStaticText> shaped_;
};

} // namespace reports
