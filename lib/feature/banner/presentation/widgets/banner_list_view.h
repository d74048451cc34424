#pragma once

// The banners as a list of full cards (one column) or a grid of compact ones (two or three), the
// card's own menu, and what the page shows when there are no banners.

#include "feature/banner/domain/banner_model.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class PermissionGuard;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace banner {

// A round dark button whose menu offers "common.edit" and "common.delete".
class CardActionsMenu final : public QToolButton {
    Q_OBJECT
public:
    CardActionsMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    QAction *editAction() const { return edit_; }
    QAction *deleteAction() const { return delete_; }

private:
    QAction *edit_ = nullptr;
    QAction *delete_ = nullptr;
};

class BannerCard final : public QFrame {
    Q_OBJECT
public:
    BannerCard(BannerModel banner, std::function<void(const BannerModel &)> onEdit,
               std::function<void(const BannerModel &)> onDelete, bool compact, QWidget *parent = nullptr);

    const BannerModel &banner() const { return banner_; }
    bool isCompact() const { return compact_; }
    PermissionGuard *menuGuard() const { return menuGuard_; }
    CardActionsMenu *menu() const { return menu_; }
    // The placement and platform chips and the click count: null on a compact card, the
    // platform chip also without a platform.
    QLabel *placementChip() const { return placementChip_; }
    QLabel *platformChip() const { return platformChip_; }
    QLabel *clickCount() const { return clicks_; }
    QLabel *statusBadge() const { return status_; }
    // A compact card's picture fills its grid cell; at least 120 high.
    void setPictureHeight(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOverlays();

    BannerModel banner_;
    bool compact_;
    QWidget *picture_ = nullptr;
    QWidget *image_ = nullptr;
    QWidget *shade_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *title_ = nullptr;
    PermissionGuard *menuGuard_ = nullptr;
    CardActionsMenu *menu_ = nullptr;
    QLabel *placementChip_ = nullptr;
    QLabel *platformChip_ = nullptr;
    QLabel *clicks_ = nullptr;
};

class BannerListView final : public QWidget {
    Q_OBJECT
public:
    BannerListView(QList<BannerModel> banners, std::function<void(const BannerModel &)> onEdit,
                   std::function<void(const BannerModel &)> onDelete, int columns, QWidget *parent = nullptr);

    int columns() const { return columns_; }
    QList<BannerCard *> cards() const;
    // Sizes the grid's cells for the list's width (a list of full cards keeps its own heights).
    void fitWidth(int width);

private:
    int columns_;
    int fittedWidth_ = -1;
    QGridLayout *grid_ = nullptr;
    QList<QPointer<BannerCard>> cards_;
};

class EmptyBanners final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyBanners(std::function<void()> onAdd, QWidget *parent = nullptr);
    PermissionGuard *addGuard() const { return addGuard_; }
    QPushButton *addButton() const { return add_; }

private:
    PermissionGuard *addGuard_ = nullptr;
    QPushButton *add_ = nullptr;
};

} // namespace banner
