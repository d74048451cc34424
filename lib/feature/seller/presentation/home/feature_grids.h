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
// holder is in scope. A tile that names a right also needs a chosen store (`hooks.session`): a
// platform administrator's rights open no store's page. The shown grid's object name is its key
// ("main_6", "secondary_1", ...). The tiles are built anew in the new language on a switch.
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
    void changeEvent(QEvent *event) override;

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
    SecondaryFeatureGrid(int columns, QWidget *context, SellerHomeHooks hooks = {})
        : PermissionFilteredGrid(Kind::secondary, columns, context, std::move(hooks)) {}
};

// Platform administration: a tile for each page of the rail's platform group, no permission
// test, key "admin_" and their count. Re-worded on a language switch.
class AdminFeatureGrid final : public QWidget {
    Q_OBJECT
public:
    AdminFeatureGrid(int columns, QWidget *context);
    int columns() const { return columns_; }
    QWidget *shownGrid() const { return grid_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    int columns_;
    QPointer<QWidget> context_;
    QPointer<QWidget> grid_;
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

// A heading of the home list, showing the translation of `key` in the language in use.
class SectionLabel final : public QLabel {
    Q_OBJECT
public:
    explicit SectionLabel(QString key, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString key_;
};

class AdminSectionLabel final : public QWidget {
    Q_OBJECT
public:
    explicit AdminSectionLabel(QWidget *parent = nullptr);
};

} // namespace seller
