#pragma once

#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class EasyRefresher;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class RefreshBloc;
class RefreshClock;

namespace category {

class CategoryBloc;
struct CategoryState;

namespace picker_parts {
class SearchPause;
}

// Picks up to ten of the store's categories. The choice lives in the sheet until it is confirmed;
// closing it any other way answers none and leaves the caller's list alone.
class CategoryMultiSelectionSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxSelection = 10;

    CategoryMultiSelectionSheet(std::shared_ptr<CategoryBloc> bloc, QList<CategoryModel> selection,
                                std::shared_ptr<RefreshClock> clock = {}, QWidget *parent = nullptr);
    ~CategoryMultiSelectionSheet() override;

    // Opens the picker above `context` with `selection` chosen: the confirmed list in the order
    // of choosing, or none when it closed without confirming.
    static QCoro::Task<std::optional<QList<CategoryModel>>> show(QWidget *context, QList<CategoryModel> selection);
    static QCoro::Task<std::optional<QList<CategoryModel>>> show(QWidget *context, QList<CategoryModel> selection,
                                                                 std::shared_ptr<RefreshClock> clock);
    using QWidget::show;

    const std::shared_ptr<CategoryBloc> &bloc() const { return bloc_; }
    const std::shared_ptr<RefreshBloc> &refreshBloc() const { return refresh_; }
    const CategoryListQuery &query() const { return query_; }
    const QList<CategoryModel> &selection() const { return selected_; }
    // What the list area shows: "loading", "error", "empty" or "list".
    QString bodyMode() const { return bodyMode_; }
    CustomTextField *searchField() const { return search_; }
    QToolButton *closeButton() const { return close_; }
    QPushButton *confirmButton() const { return confirm_; }
    EasyRefresher *refresher() const { return refresher_; }
    QWidget *selectionStrip() const { return strip_; }
    QLabel *countBadge() const { return count_; }
    // One chip per chosen category, in the order of choosing.
    QList<QWidget *> chips() const;
    // The listed categories' rows and their boxes, in list order.
    QList<QWidget *> rows() const;
    QCheckBox *checkBoxOf(const QString &categoryId) const;

    // Chooses or unchooses `category`; refuses an eleventh with a warning.
    void toggle(const CategoryModel &category);
    // The frame's actions: the next page, and the footer's retry of a failed one.
    void loadMore();
    void retryLoadMore();

private:
    struct Row {
        CategoryModel category;
        QPointer<QFrame> frame;
        QPointer<QLabel> name;
        QPointer<QCheckBox> box;
    };

    void onSearchChanged(const QString &text);
    void onState(const CategoryState &state);
    void render(const CategoryState &state);
    void rebuildRows(const QList<CategoryModel> &categories);
    void renderSelection();
    bool isSelected(const QString &id) const;
    void confirm();

    std::shared_ptr<CategoryBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    std::shared_ptr<RefreshClock> clock_;
    std::unique_ptr<picker_parts::SearchPause> searchPause_;
    CategoryListQuery query_;
    QList<CategoryModel> selected_;
    QString bodyMode_;
    QList<CategoryModel> listed_;
    std::shared_ptr<std::optional<QList<CategoryModel>>> answer_ =
        std::make_shared<std::optional<QList<CategoryModel>>>();

    CustomTextField *search_ = nullptr;
    QToolButton *close_ = nullptr;
    QWidget *strip_ = nullptr;
    QLabel *count_ = nullptr;
    QHBoxLayout *chipsRow_ = nullptr;
    QList<QPointer<QWidget>> chips_;
    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *errorSlot_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *rowsColumn_ = nullptr;
    QList<Row> rows_;
    QPushButton *confirm_ = nullptr;
};

} // namespace category
