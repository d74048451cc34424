#pragma once

#include "feature/seller/presentation/home/feature_items.h"
#include "feature/seller/presentation/home/seller_home_content.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace permission { class PermissionCubit; }

namespace seller {

// The tiles of each grid in their fixed order, every one allowed. Tiles push their pages on the
// navigator of `context`.
QList<MainFeatureItem> mainFeatureItems(QWidget *context, const SellerHomeHooks &hooks);
QList<SecondaryFeatureItem> secondaryFeatureItems(QWidget *context);
QList<SecondaryFeatureItem> adminFeatureItems(QWidget *context);

// A grid whose tiles follow the signed-in user's permissions: skeletons while they load, a
// banner with retry above the allowed tiles when loading failed, every tile when no permission
// holder is in scope. The shown grid's object name is its key ("main_6", "secondary_1", ...).
class PermissionFilteredGrid : public QWidget {
    Q_OBJECT
public:
    enum class Kind { main, secondary };

    int columns() const { return columns_; }
    // The grid of tiles on show, or null while the skeletons stand in.
    QWidget *shownGrid() const { return grid_; }

protected:
    PermissionFilteredGrid(Kind kind, int columns, QWidget *context, SellerHomeHooks hooks);
    void showEvent(QShowEvent *event) override;

private:
    void attach();
    void render();
    QWidget *buildTiles(const std::shared_ptr<permission::PermissionCubit> &cubit, QString *key, qreal *aspect);
    void crossFade(QWidget *incoming);

    Kind kind_;
    int columns_;
    QPointer<QWidget> context_;
    SellerHomeHooks hooks_;
    QVBoxLayout *layout_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> grid_;
    QString shownKey_;
    std::weak_ptr<permission::PermissionCubit> cubit_;
    bool attached_ = false;
};

class MainFeatureGrid final : public PermissionFilteredGrid {
    Q_OBJECT
public:
    MainFeatureGrid(int columns, QWidget *context, SellerHomeHooks hooks)
        : PermissionFilteredGrid(Kind::main, columns, context, std::move(hooks)) {}
};

class SecondaryFeatureGrid final : public PermissionFilteredGrid {
    Q_OBJECT
public:
    SecondaryFeatureGrid(int columns, QWidget *context)
        : PermissionFilteredGrid(Kind::secondary, columns, context, {}) {}
};

// Platform administration: ten tiles, no permission test, key "admin_10".
class AdminFeatureGrid final : public QWidget {
    Q_OBJECT
public:
    AdminFeatureGrid(int columns, QWidget *context);
    int columns() const { return columns_; }

private:
    int columns_;
};

class MainFeatureGridShimmer final : public QWidget {
    Q_OBJECT
public:
    explicit MainFeatureGridShimmer(int columns, QWidget *parent = nullptr);
};

class SecondaryFeatureGridShimmer final : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryFeatureGridShimmer(int columns, QWidget *parent = nullptr);
};

class PermissionErrorBanner final : public QFrame {
    Q_OBJECT
public:
    PermissionErrorBanner(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
};

class SectionLabel final : public QLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
};

class AdminSectionLabel final : public QWidget {
    Q_OBJECT
public:
    explicit AdminSectionLabel(QWidget *parent = nullptr);
};

} // namespace seller
