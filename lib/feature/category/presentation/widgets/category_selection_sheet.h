#pragma once

#include "core/enums/shared_enums.h"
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
class EasyRefreshController;
class EasyRefresher;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class RefreshClock;

namespace category {

class CategoryBloc;
struct CategoryState;

namespace picker_parts {
class SearchPause;
}

// Picks one category among the store's own and the platform's, with a name search, pull-down
// refresh and further pages. The excluded category and its whole subtree are never offered, so
// nothing can be put under itself.
class CategorySelectionSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int triggerGapMs = 450;

    struct Options {
        std::optional<QString> excludeId;
        std::optional<bool> isLeaf;
        std::optional<Status> status;
        std::optional<QString> currentId;  // the category the caller holds now: its row is marked
        std::shared_ptr<RefreshClock> clock;  // null: the event loop's
    };

    CategorySelectionSheet(std::shared_ptr<CategoryBloc> bloc, Options options, QWidget *parent = nullptr);
    ~CategorySelectionSheet() override;

    // Opens the picker above `context`: the tapped category, or none when it closed without one.
    static QCoro::Task<std::optional<CategoryModel>> show(QWidget *context, std::optional<QString> excludeId = {},
                                                          std::optional<bool> isLeaf = {},
                                                          std::optional<Status> status = {});
    static QCoro::Task<std::optional<CategoryModel>> show(QWidget *context, Options options);
    using QWidget::show;

    const std::shared_ptr<CategoryBloc> &bloc() const { return bloc_; }
    const CategoryListQuery &query() const { return query_; }
    // What the body shows: "loading", "error", "empty" or "list".
    QString bodyMode() const { return bodyMode_; }
    // The categories on offer, in list order, and their rows.
    const QList<CategoryModel> &offered() const { return offered_; }
    QList<QWidget *> rows() const;
    CustomTextField *searchField() const { return search_; }
    QToolButton *closeButton() const { return close_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }

    // The frame's actions, as pulling down, reaching the end and the footer's retry run them.
    void triggerRefresh();
    void loadMore();
    void retryLoadMore();

private:
    void onSearchChanged(const QString &text);
    void triggerLoadMore(bool advance);
    void onState(const CategoryState &state);
    void render(const CategoryState &state);
    void rebuildRows();
    void choose(const CategoryModel &category);
    bool isOffered(const CategoryModel &category) const;

    std::shared_ptr<CategoryBloc> bloc_;
    Options options_;
    std::shared_ptr<RefreshClock> clock_;
    std::unique_ptr<picker_parts::SearchPause> searchPause_;
    CategoryListQuery query_;
    std::optional<qint64> lastRefresh_;
    std::optional<qint64> lastLoadMore_;
    QString bodyMode_;
    QList<CategoryModel> offered_;
    std::shared_ptr<std::optional<CategoryModel>> chosen_ = std::make_shared<std::optional<CategoryModel>>();

    CustomTextField *search_ = nullptr;
    QToolButton *close_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *errorSlot_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *rowsColumn_ = nullptr;
    QList<QPointer<QWidget>> rows_;
};

} // namespace category
