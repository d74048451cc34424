#pragma once

// The platform categories behind "/platform-categories": an indented tree or a list or grid of
// the loaded pages, a name search that reloads at every keystroke, a status filter, live counts,
// pull-to-refresh and paging, and the way into creating, changing and deleting categories.

#include "core/enums/shared_enums.h"
#include "feature/category/domain/category_model.h"
#include "feature/category/presentation/platform/platform_category_logic.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EasyRefreshController;
class Navigator;
class EasyRefresher;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace category {

class DesktopSidebar;
class NodeCard;
class SuperAdminCategoryCubit;
struct SuperAdminCategoryState;

// One category of the tree with its children below, shown and hidden by a 220 ms animation.
// Starts collapsed; the children are built the first time it opens.
class TreeNode final : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const CategoryModel &)>;
    TreeNode(int index, std::shared_ptr<const QList<CategoryModel>> categories, std::shared_ptr<const CategoryTree> tree,
             int depth, Action onEdit, Action onDelete, QWidget *parent = nullptr);

    const CategoryModel &category() const { return categories_->at(index_); }
    bool isExpanded() const { return expanded_; }
    NodeCard *card() const { return card_; }
    // The nodes of the children, once built.
    QList<TreeNode *> childNodes() const;
    void toggle();

private:
    int index_;
    std::shared_ptr<const QList<CategoryModel>> categories_;
    std::shared_ptr<const CategoryTree> tree_;
    int depth_;
    Action onEdit_;
    Action onDelete_;
    bool expanded_ = false;
    NodeCard *card_ = nullptr;
    QWidget *children_ = nullptr;
    QVBoxLayout *childColumn_ = nullptr;
    QVariantAnimation *expand_ = nullptr;
};

class SuperAdminCategoryView final : public QWidget {
    Q_OBJECT
public:
    explicit SuperAdminCategoryView(std::shared_ptr<SuperAdminCategoryCubit> cubit, QWidget *parent = nullptr);
    ~SuperAdminCategoryView() override;

    bool isTreeView() const { return treeView_; }
    const QString &searchText() const { return search_; }
    const std::optional<Status> &statusFilter() const { return filter_; }
    bool isDesktop() const { return desktop_; }
    // "loading", "error", "empty", "tree" or "list".
    QString bodyMode() const { return mode_; }
    // The statistics bar's chips as "label value", in order; empty while it is hidden.
    QStringList statistics() const;
    QString countText() const;

    QLineEdit *searchField() const { return searchField_; }
    QLineEdit *sidebarSearchField() const { return sidebarSearch_; }
    QToolButton *searchClearButton() const { return searchClear_; }
    QPushButton *chip(std::optional<Status> status) const;
    QToolButton *viewToggle() const { return viewToggle_; }
    QToolButton *refreshButton() const { return refresh_; }
    QPushButton *newCategoryButton() const;
    QPushButton *retryButton() const { return retry_; }
    DesktopSidebar *sidebar() const { return sidebar_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    QList<TreeNode *> rootNodes() const;
    QWidget *listContent() const { return listContent_; }

    void search(const QString &text);
    void applyStatusFilter(std::optional<Status> status);
    void toggleView();
    void openForm(std::optional<CategoryModel> category);
    QCoro::Task<> confirmDelete(CategoryModel category);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildTopArea();
    void applyWidth();
    void render(const SuperAdminCategoryState &state, bool force);
    void renderStatistics(const SuperAdminCategoryState &state);
    void rebuildContent(const SuperAdminCategoryState &state);
    void layoutList();
    void syncSearchFields();
    void updateBackButtons();
    QCoro::Task<> onRefresh();
    QCoro::Task<> onLoadMore();

    std::shared_ptr<SuperAdminCategoryCubit> cubit_;
    bool treeView_ = true;
    QString search_;
    std::optional<Status> filter_;
    bool desktop_ = false;
    int windowClass_ = -1;
    QString mode_;
    QList<CategoryModel> shown_;
    bool shownTree_ = true;
    int listColumns_ = 0;

    DesktopSidebar *sidebar_ = nullptr;
    QWidget *topBar_ = nullptr;
    QLabel *barTitle_ = nullptr;
    QWidget *desktopHeader_ = nullptr;
    QWidget *searchBlock_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    QLineEdit *sidebarSearch_ = nullptr;
    QToolButton *searchClear_ = nullptr;
    QPushButton *chips_[3] = {};
    QLabel *count_ = nullptr;
    QToolButton *viewToggle_ = nullptr;
    QToolButton *back_ = nullptr;
    QToolButton *desktopBack_ = nullptr;
    QPointer<Navigator> watchedNavigator_;
    QLabel *emptyTitle_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    QToolButton *refresh_ = nullptr;
    QToolButton *desktopRefresh_ = nullptr;
    QPushButton *desktopNew_ = nullptr;
    QPushButton *fab_ = nullptr;
    QWidget *statsBar_ = nullptr;
    QScrollArea *statsScroll_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *shimmer_ = nullptr;
    QWidget *errorView_ = nullptr;
    QLabel *errorText_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *emptyView_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    QWidget *listContent_ = nullptr;
    QPointer<QWidget> contentInner_;
    QList<QWidget *> tiles_;
};

// The page of "/platform-categories": one holder for the visit over the locator's API client,
// asked for the first page at once and closed with the page.
class SuperAdminCategoryPage final : public QWidget {
    Q_OBJECT
public:
    explicit SuperAdminCategoryPage(QWidget *parent = nullptr);
    ~SuperAdminCategoryPage() override;

    const std::shared_ptr<SuperAdminCategoryCubit> &cubit() const { return cubit_; }
    SuperAdminCategoryView *view() const { return view_; }

private:
    std::shared_ptr<SuperAdminCategoryCubit> cubit_;
    SuperAdminCategoryView *view_ = nullptr;
};

} // namespace category
