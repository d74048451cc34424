#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

namespace platform_notification {

// A scrolling column of rows of one height whose widgets are built only when they first scroll
// into view (with one row to spare on each side), so a history of thousands of entries costs
// what the viewport shows. Built rows are kept until setRows() is called again.
class LazyCardList final : public QScrollArea {
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget *(int row, QWidget *parent)>;

    explicit LazyCardList(int rowHeight, int spacing = 8, QWidget *parent = nullptr);

    // Drops the built rows and shows `count` rows made by `build`.
    void setRows(int count, RowBuilder build);
    int rowCount() const { return int(rows_.size()); }
    int builtCount() const { return built_; }
    // Null until the row has been in view.
    QWidget *rowWidget(int row) const;
    // Scrolls `row` into view, building it.
    void showRow(int row);
    // Room around the rows (e.g. under the last one for a floating button) and the widest a row
    // grows; wider viewports centre the rows.
    void setRowMargins(const QMargins &margins);
    void setMaxRowWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void buildVisible();
    void layoutRows();
    QRect rowRect(int row) const;

    int rowHeight_;
    int spacing_;
    QWidget *content_ = nullptr;
    QList<QPointer<QWidget>> rows_;
    RowBuilder build_;
    int built_ = 0;
    QMargins margins_;
    int maxRowWidth_ = QWIDGETSIZE_MAX;
};

} // namespace platform_notification
