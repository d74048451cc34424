#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

// A scrolling column of cards whose widgets are built only when they first scroll into view
// (with one row to spare on each side), so a list of thousands of entries costs what the
// viewport shows. Rows are of one height, or, with `RowHeights::measured`, as tall as each card
// asks once it is built (a row not yet built counts as the given height until then). A header
// above the rows and a footer under them scroll with them. Built rows are kept until setRows()
// is called again. With more than one column the rows are staggered: each goes under the shortest
// column when it is built, which happens in row order, so a row's place follows the real heights
// of the rows before it.
class LazyCardList final : public QScrollArea {
    Q_OBJECT
public:
    enum class RowHeights { fixed, measured };
    using RowBuilder = std::function<QWidget *(int row, QWidget *parent)>;

    explicit LazyCardList(int rowHeight, int spacing = 8, QWidget *parent = nullptr,
                          RowHeights heights = RowHeights::fixed);

    // Drops the built rows and shows `count` rows made by `build`.
    void setRows(int count, RowBuilder build);
    // From the next setRows() on: rows in `columns` columns of equal width, `spacing` apart down a
    // column and `columnGap` between columns.
    void setColumns(int columns, int spacing, int columnGap);
    int columnCount() const { return columns_; }
    // `count` more rows at the end, made by the same builder; the rows built stay as they are.
    void appendRows(int count);
    // The list now has `count` rows, at least as many as before: each built row for which
    // `changed` says so is built anew where it stands, the others stay, the scroll stays, and
    // rows past the old end join. False, and nothing done, when the list would shrink or was empty.
    bool updateRows(int count, const std::function<bool(int row)> &changed);
    int rowCount() const { return int(rows_.size()); }
    int builtCount() const { return int(builtRows_.size()); }
    // Null until the row has been in view.
    QWidget *rowWidget(int row) const;
    // Where the row stands in the scrolled content, built or not.
    QRect rowRect(int row) const;
    // Scrolls `row` into view, building it.
    void showRow(int row);
    // Room around the rows (e.g. under the last one for a floating button) and the widest a row
    // grows; wider viewports centre the rows.
    void setRowMargins(const QMargins &margins);
    void setMaxRowWidth(int width);
    // Rows apart, and the height a row not yet built counts as.
    void setSpacing(int spacing);
    void setRowHeight(int height);
    // Widgets above the first row and under the last, as wide as the rows; the list takes them
    // over and follows their size and visibility.
    void setHeader(QWidget *header);
    void setFooter(QWidget *footer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void adopt(QWidget *widget);
    void rebuildRow(int row);
    // Shows a row just built where it stands; measured, takes the height it asks for. True when
    // that height differs from the one counted.
    bool placeBuilt(int row, QWidget *widget);
    void buildVisible();
    bool staggered() const { return columns_ > 1; }
    // Builds the next unplaced row under the shortest column.
    void placeNext();
    // Where the next row of `column` would start, under the first row's top.
    int columnNext(int column) const;
    int shortestColumn() const;
    int cellWidth() const;
    int rowsSpan() const;
    void resizeContent();
    // Measures the header, the footer and the rows that asked (or all built rows), then settles.
    void relayout(bool allRows);
    // Takes the new heights from row `changedFrom` on, places everything and keeps the row at the
    // top of the view where it stood (the rows' top was `oldRowsTop` before).
    void settle(int changedFrom, int oldRowsTop);
    void updateTops(int from);
    int rowsTop() const;
    int rowsBottom() const;
    int rowAt(int y) const;
    int rowWidth() const;
    int rowLeft() const;
    int heightOf(QWidget *widget, int width) const;
    bool shows(const QPointer<QWidget> &extra) const { return extra && !extra->isHidden(); }

    int rowHeight_;
    int spacing_;
    int columns_ = 1;
    int columnGap_ = 0;
    int wantedColumns_ = 1;
    int wantedSpacing_;
    int wantedGap_ = 0;
    RowHeights heights_;
    QWidget *content_ = nullptr;
    QList<QPointer<QWidget>> rows_;
    std::vector<int> height_;  // per row: measured, or the given height until built
    std::vector<int> top_;     // per row: its top under the first row's
    std::vector<int> builtRows_;
    // Staggered only: per row its column and the row above it in that column (-1: none or not
    // placed yet), per column its last row, and how many rows (from the first) are placed.
    std::vector<int> column_;
    std::vector<int> above_;
    std::vector<int> columnLast_;
    int placed_ = 0;
    QHash<const QObject *, int> rowOf_;
    QList<int> asked_;  // measured rows whose layout changed since they were measured
    RowBuilder build_;
    QMargins margins_;
    int maxRowWidth_ = QWIDGETSIZE_MAX;
    QPointer<QWidget> header_;
    QPointer<QWidget> footer_;
    int headerHeight_ = 0;
    int footerHeight_ = 0;
    int measuredWidth_ = -1;
    bool busy_ = false;
};
