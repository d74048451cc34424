#pragma once

// The platform's marketing banners behind "/banners": filtered by placement and platform, shown
// as a list or a grid by width, and the way into creating, changing and deleting them.

#include "core/enums/shared_enums.h"
#include "feature/banner/domain/banner_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CollapsingHeader;
class PermissionGuard;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace banner {

class BannerCubit;
class BannerListView;
class BannersHeader;
class EmptyBanners;
struct BannerState;

class BannersBody final : public QWidget {
    Q_OBJECT
public:
    explicit BannersBody(std::shared_ptr<BannerCubit> cubit, QWidget *parent = nullptr);

    const std::optional<BannerPlacement> &placement() const { return placement_; }
    const std::optional<BannerPlatform> &platform() const { return platform_; }
    // What the body shows: "loading", "error", "empty" or "list".
    QString bodyMode() const { return mode_; }
    int columns() const { return columns_; }
    int headerExtent() const;
    int expandedHeaderHeight() const { return expanded_; }
    bool isBarTitleShown() const { return titleShown_; }

    BannersHeader *header() const { return header_; }
    BannerListView *listView() const;
    EmptyBanners *emptyView() const;
    QPushButton *retryButton() const;
    QLabel *errorText() const;
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QPushButton *addButton() const { return add_; }
    QScrollArea *scrollArea() const { return scroll_; }

    void setPlacement(std::optional<BannerPlacement> placement);
    void setPlatform(std::optional<BannerPlatform> platform);
    void applyFilter();
    void openCreate();
    void openEdit(const BannerModel &banner);
    QCoro::Task<> confirmDelete(BannerModel banner);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openForm(std::optional<BannerModel> banner);
    void buildHeader();
    void applyWidth(bool force);
    void render(const BannerState &state, bool force);
    void showBarTitle(bool shown);
    void placeAddButton();
    int listWidth() const;

    std::shared_ptr<BannerCubit> cubit_;
    std::optional<BannerPlacement> placement_;
    std::optional<BannerPlatform> platform_;
    QString mode_;
    int columns_ = 0;
    int windowClass_ = -1;
    int expanded_ = 0;
    bool titleShown_ = false;
    QList<BannerModel> shown_;

    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentColumn_ = nullptr;
    QPointer<QWidget> current_;
    QPointer<QWidget> headerPanel_;
    QPointer<CollapsingHeader> collapsing_;
    BannersHeader *header_ = nullptr;
    QLabel *barTitle_ = nullptr;
    QGraphicsOpacityEffect *barTitleOpacity_ = nullptr;
    QPropertyAnimation *barTitleFade_ = nullptr;
    PermissionGuard *addGuard_ = nullptr;
    QPushButton *add_ = nullptr;
};

// The page of "/banners": one banner holder for the visit over the locator's repository, asked
// for every banner at once and closed with the page.
class BannersPage final : public QWidget {
    Q_OBJECT
public:
    explicit BannersPage(QWidget *parent = nullptr);
    ~BannersPage() override;

    const std::shared_ptr<BannerCubit> &cubit() const { return cubit_; }
    BannersBody *body() const { return body_; }

private:
    std::shared_ptr<BannerCubit> cubit_;
    BannersBody *body_ = nullptr;
};

} // namespace banner
