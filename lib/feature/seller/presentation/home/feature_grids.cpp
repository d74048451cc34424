/*
 * Builds the feature grids of the seller home screen, along with their loading, error and heading
 * widgets. Three functions list the items with label, colours and tap action, and the cards are
 * made from those lists. PermissionFilteredGrid looks up the permission holder above it, listens
 * to it and rebuilds its content from the current state: a shimmer while loading, otherwise the
 * permitted cards, with a retry banner on top after a failure. AdminFeatureGrid shows its list
 * unfiltered. Labels are translated while the items are built, so a language change rebuilds both
 * kinds of grid.
 */
#include "feature/seller/presentation/home/feature_grids.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "feature/app_config/app_config_placeholder_pages.h"
#include "feature/banner/presentation/banners_page.h"
#include "feature/brand/presentation/brand_list_page.h"
#include "feature/category/presentation/platform/super_admin_category_page.h"
#include "feature/category/presentation/category_list_page.h"
#include "feature/coin/coin_placeholder_pages.h"
#include "feature/delivery_config/presentation/pages/delivery_config_page.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/eproduct/presentation/eproduct_page.h"
#include "feature/product_review/presentation/product_reviews_page.h"
#include "feature/promotion/presentation/promotions_page.h"
#include "feature/reports/presentation/reports_page.h"
#include "feature/roles/presentation/roles_page.h"
#include "feature/seller/presentation/home/feature_cards.h"
#include "feature/seller/presentation/home/feature_grid_view.h"
#include "feature/seller/presentation/home/home_icons.h"
#include "feature/seller/presentation/home/home_painting.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/seller/presentation/seller_shell_dialogs.h"
#include "feature/spin/spin_placeholder_pages.h"
#include "feature/store/presentation/store_settings_page.h"
#include "feature/store_management/presentation/store_management_page.h"
#include "feature/store_users/presentation/store_users_page.h"
#include "feature/streak/streak_placeholder_pages.h"
#include "feature/subscription/subscription_placeholder_pages.h"
#include "feature/uom/presentation/unit_management_page.h"
#include "feature/warehouse/presentation/warehouse_list_page.h"
#include "feature/wallet/presentation/admin_store_withdrawals_page.h"
#include "feature/wallet/presentation/store_wallet_page.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace seller {

namespace {

constexpr int kMainSpacing = 12;
// Aspects are width divided by height, so a cell 220 wide is 100 high here.
constexpr qreal kMainAspect = 2.2;
// Applies when no permission holder was found; a cell 220 wide is then about 196 high.
constexpr qreal kMainAspectUnfiltered = 1.12;
constexpr int kSecondarySpacing = 10;
// Below 1, so cells are taller than wide, which leaves room for the label under the icon: 85 wide
// gives 100 high.
constexpr qreal kSecondaryAspect = 0.85;

const AppColorScheme &colors() {
    static const AppColorScheme light = AppColorScheme::light();
    return light;
}

// A tap that pushes `Page`, built with no arguments, on the home screen's navigator; the
// route's result is not used.
template <class Page>
std::function<void()> opens(QWidget *context) {
    // A tap can come after the context widget has been destroyed. The guarded pointer is null by
    // then and the tap does nothing.
    QPointer<QWidget> owner = context;
    return [owner] {
        if (!owner) return;
        // The navigator is looked up at tap time, so the items can be built before the widget sits
        // under one. Without a navigator the tap has no effect.
        if (Navigator *navigator = Navigator::of(owner))
            navigator->push(PageRoute{{}, [](QWidget *parent) -> QWidget * { return new Page(parent); }});
    };
}

// The false picks the Material icon font; the logout item below passes true for a Font Awesome
// glyph.
HomeIcon material(QChar mark) { return {mark, false}; }
// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

} // namespace

// Returns the unfiltered list in display order. The last two strings of each entry are the
// resource and the action that buildTiles() asks the permission holder about, so changing one of
// them changes who sees the tile.
QList<MainFeatureItem> mainFeatureItems(QWidget *context, const SellerHomeHooks &hooks) {
    QPointer<QWidget> owner = context;
    // Only the callback is copied into the closure, so the tile does not depend on the lifetime of
    // the hooks object.
    auto openPos = hooks.openPos;
    // Written out because opens() can only build pages from a parent alone, and this page takes
    // two more arguments.
    auto openStock = [owner] {
        if (!owner) return;
        if (Navigator *navigator = Navigator::of(owner))
            navigator->push(PageRoute{{}, [](QWidget *parent) -> QWidget * {
                                          return new inventory::InventoryDashboardPage(std::nullopt, 0, parent);
                                      }});
    };
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    return {
        {material(home_icon::inventory2), i18n(s("seller.features.product")), argb(0xFFE8EAF6), argb(0xFF3949AB),
         opens<product::ProductListPage>(context), s("product"), s("view")},
        {material(home_icon::pointOfSale), i18n(s("seller.features.pos")), argb(0xFFE8F5E9), argb(0xFF2E7D32),
         [openPos] { if (openPos) openPos(); }, s("sale"), s("view")},
        {material(home_icon::shoppingBag), i18n(s("seller.features.orders")), argb(0xFFFFF3E0), argb(0xFFE65100),
         opens<order::OrderListPage>(context), s("order"), s("view")},
        {material(home_icon::assessment), i18n(s("seller.features.reports")), argb(0xFFEFEBE9), argb(0xFF5D4037),
         opens<reports::ReportsPage>(context), s("report"), s("view")},
        {material(home_icon::layers), i18n(s("seller.features.stock")), argb(0xFFE0F2F1), argb(0xFF00695C), openStock,
         s("inventory"), s("view")},
        {material(home_icon::store), i18n(s("seller.features.shop_settings")), argb(0xFFF3E5F5), argb(0xFF8E24AA),
         opens<store::StoreSettingsPage>(context), s("settings"), s("manage")},
    };
}

// Returns the secondary items in display order, still unfiltered. Each entry made by the helper
// names a resource and an action; the logout entry at the end names neither, which is how
// buildTiles() tells it apart.
QList<SecondaryFeatureItem> secondaryFeatureItems(QWidget *context) {
    QPointer<QWidget> owner = context;
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // Captures s by reference, so this helper must not be kept beyond the call. The finished items
    // hold their own strings.
    const auto item = [&](QChar mark, const char *key, QRgb accent, QRgb tile, std::function<void()> tap,
                          const char *resource, const char *action) {
        return SecondaryFeatureItem{material(mark), i18n(s(key)), argb(accent), argb(tile), std::move(tap),
                                    s(resource), s(action)};
    };
    QList<SecondaryFeatureItem> items{
        item(home_icon::localOffer, "seller.features.promotions", 0xFFD81B60, 0xFFFCE4EC,
             opens<promotion::PromotionsPage>(context), "promotion", "view"),
        item(home_icon::warehouse, "seller.features.warehouse", 0xFFBF360C, 0xFFFBE9E7,
             opens<warehouse::WarehouseListPage>(context), "warehouse", "view"),
        item(home_icon::desktopWindows, "seller.features.terminals", 0xFF1565C0, 0xFFE3F2FD,
             opens<pos::PosTerminalsPage>(context), "terminal", "view"),
        item(home_icon::rateReview, "seller.features.reviews", 0xFFF57F17, 0xFFFFF8E1,
             opens<product_review::ProductReviewsPage>(context), "review", "view"),
        item(home_icon::category, "seller.features.category", 0xFF6A1B9A, 0xFFEDE7F6,
             opens<category::CategoryListPage>(context), "category", "view"),
        item(home_icon::brandingWatermark, "seller.features.brands", 0xFFAD1457, 0xFFFCE4EC,
             opens<brand::BrandListPage>(context), "brand", "view"),
        item(home_icon::straighten, "seller.features.unit", 0xFF00838F, 0xFFE0F7FA,
             opens<uom::UnitManagementPage>(context), "unit", "view"),
        item(home_icon::adminPanelSettings, "seller.features.roles", 0xFF4527A0, 0xFFEDE7F6,
             opens<roles::RolesPage>(context), "role", "view"),
        item(home_icon::manageAccounts, "seller.features.users", 0xFF283593, 0xFFE8EAF6,
             opens<store_users::StoreUsersPage>(context), "user", "manage"),
        item(home_icon::monetizationOn, "seller.features.coins", 0xFFFF8F00, 0xFFFFF8E1,
             opens<coin::SellerCoinPage>(context), "coin", "view"),
        item(home_icon::accountBalanceWallet, "seller.features.wallet", 0xFF2E7D32, 0xFFE8F5E9,
             opens<wallet::StoreWalletPage>(context), "wallet", "view"),
    };
    // Always shown: no permission names it.
    items.append(SecondaryFeatureItem{HomeIcon{home_icon::faSignOut, true}, i18n(s("common.logout")),
                                      argb(0xFFC62828), argb(0xFFFFEBEE),
                                      [owner] {
                                          // Does nothing once the context widget has been
                                          // destroyed.
                                          if (owner) confirmLogout(owner);
                                      },
                                      std::nullopt, std::nullopt});
    return items;
}

QList<SecondaryFeatureItem> adminFeatureItems(QWidget *context) {
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // Takes the label as finished text, because some entries are translated and others are fixed
    // English that stays the same in each language. No resource or action is set, so these items
    // carry nothing to filter by.
    const auto item = [&](QChar mark, QString label, QRgb accent, QRgb tile, std::function<void()> tap) {
        return SecondaryFeatureItem{material(mark), std::move(label), argb(accent), argb(tile), std::move(tap),
                                    std::nullopt, std::nullopt};
    };
    return {
        item(home_icon::viewCarousel, i18n(s("seller.features.banners")), 0xFF00695C, 0xFFE0F2F1,
             opens<banner::BannersPage>(context)),
        item(home_icon::tune, s("App Config"), 0xFFE65100, 0xFFFFF3E0, opens<app_config::AppConfigPage>(context)),
        item(home_icon::storefront, s("E-Product"), 0xFF1565C0, 0xFFE3F2FD, opens<product::EProductPage>(context)),
        item(home_icon::category, s("Platform Categories"), 0xFF4A148C, 0xFFEDE7F6,
             opens<category::SuperAdminCategoryPage>(context)),
        item(home_icon::localShipping, s("Delivery Config"), 0xFF00695C, 0xFFE0F2F1,
             opens<delivery_config::DeliveryConfigPage>(context)),
        item(home_icon::storeMallDirectory, s("Stores"), 0xFF6A1B9A, 0xFFF3E5F5,
             opens<store_management::StoreManagementPage>(context)),
        item(home_icon::workspacePremium, s("Subscriptions"), 0xFF7C4DFF, 0xFFEDE7F6,
             opens<subscription::AdminSubscriptionDashboardPage>(context)),
        item(home_icon::monetizationOn, i18n(s("seller.features.coin_platform")), 0xFF5E35B1, 0xFFEDE7F6,
             opens<coin::AdminCoinPage>(context)),
        item(home_icon::casino, i18n(s("seller.features.spin_game")), 0xFF6A3DE8, 0xFFEDE7FF,
             opens<spin::SpinGamesListPage>(context)),
        item(home_icon::calendarViewWeek, i18n(s("seller.features.coin_streak")), 0xFFFFB300, 0xFFFFF8EC,
             opens<streak::StreakConfigPage>(context)),
        // The rail's last two platform pages: payout requests are handled from a narrow window too.
        item(home_icon::notificationsActive, s("Platform Notifications"), 0xFF0277BD, 0xFFE1F5FE,
             opens<platform_notification::NotificationHubPage>(context)),
        item(home_icon::accountBalance, i18n(s("wallet.admin.nav")), 0xFF2E7D32, 0xFFE8F5E9,
             opens<wallet::AdminStoreWithdrawalsPage>(context)),
    };
}

// --- PermissionFilteredGrid ---

PermissionFilteredGrid::PermissionFilteredGrid(Kind kind, int columns, QWidget *context, SellerHomeHooks hooks)
    : QWidget(context), kind_(kind), columns_(columns), context_(context), hooks_(std::move(hooks)) {
    setObjectName(kind == Kind::main ? QStringLiteral("MainFeatureGrid") : QStringLiteral("SecondaryFeatureGrid"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // attach() sets the fields that render() reads, so it goes first. If no holder is in reach
    // yet, render() still draws the grid and showEvent() tries again.
    attach();
    render();
}

void PermissionFilteredGrid::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Built before being placed under the shell, the holder may only be visible now.
    if (!attached_ && HolderScope::find<permission::PermissionCubit>(this)) {
        // attached_ is true after this, so later show events do not subscribe a second time.
        attach();
        render();
    }
}

void PermissionFilteredGrid::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Labels are worded when the tiles are built.
    if (event->type() == QEvent::LanguageChange) render();
}

void PermissionFilteredGrid::attach() {
    auto cubit = HolderScope::find<permission::PermissionCubit>(this);
    // With attached_ left false, render() draws without permission checks and showEvent() knows to
    // look again.
    if (!cubit) return;
    attached_ = true;
    // Kept as a weak reference, so the grid does not hold the permission holder alive after its
    // scope has ended.
    cubit_ = cubit;
    // Both states passed in are ignored, because render() reads the current one from the holder.
    cubit->listen(this, [this](const permission::PermissionState &, const permission::PermissionState &) { render(); });
}

// Returns a new grid without a parent, which the caller must put into a layout. It also fills key
// with the kind and the number of visible cards, such as main_5, and aspect with the cell ratio;
// render() compares keys to decide whether to fade.
QWidget *PermissionFilteredGrid::buildTiles(const std::shared_ptr<permission::PermissionCubit> &cubit, QString *key,
                                            qreal *aspect) {
    QList<QWidget *> tiles;
    // When this is false, the main grid ends up empty and the secondary one keeps only the logout
    // tile, whatever the permissions say.
    const bool withStore = storeChosen(hooks_.session);
    if (kind_ == Kind::main) {
        for (const MainFeatureItem &item : mainFeatureItems(context_, hooks_)) {
            // Without a holder only the store choice counts; with one, the permission must be
            // granted as well. Note that hasPermission() takes the action first, while the item
            // lists give the resource first.
            const MainFeatureItem shown =
                item.withAllowed(withStore && (!cubit || cubit->hasPermission(item.action, item.resource)));
            if (shown.allowed) tiles.append(new MainFeatureCard(shown));
        }
        *key = QStringLiteral("main_%1").arg(tiles.size());
        *aspect = cubit ? kMainAspect : kMainAspectUnfiltered;
    } else {
        for (const SecondaryFeatureItem &item : secondaryFeatureItems(context_)) {
            // An item with neither a resource nor an action is taken as it is and skips both the
            // store and the permission check.
            const bool named = item.resource || item.action;
            const SecondaryFeatureItem shown =
                named ? item.withAllowed(withStore && (!cubit || cubit->hasPermission(item.action, item.resource))) : item;
            if (shown.allowed) tiles.append(new SecondaryFeatureCard(shown));
        }
        *key = QStringLiteral("secondary_%1").arg(tiles.size());
        *aspect = kSecondaryAspect;
    }
    auto *grid = new FeatureGridView(columns_, kind_ == Kind::main ? kMainSpacing : kSecondarySpacing, *aspect);
    grid->setObjectName(*key);
    grid->setTiles(tiles);
    return grid;
}

// Builds a new content widget from the holder's current state and swaps it for the old one. Runs
// at construction, after a late attach, on a language change and when the holder reports a state.
void PermissionFilteredGrid::render() {
    // A null result has two meanings. If the grid never attached, it goes on and draws without
    // permission checks; if it did attach, the holder is gone and the method returns below with
    // the content untouched.
    const auto cubit = attached_ ? cubit_.lock() : nullptr;
    QPointer<QWidget> previous = content_;
    QWidget *next = nullptr;
    QString key;
    bool fade = false;

    if (attached_ && !cubit) {
        // The holder went away with its scope; keep what is shown.
        return;
    }
    const permission::PermissionState state = cubit ? cubit->state() : permission::PermissionState{};
    // The test of cubit matters: without a holder, state is only a default value and must not
    // select the shimmer.
    if (cubit && (std::holds_alternative<permission::PermissionInitial>(state) ||
                  std::holds_alternative<permission::PermissionLoading>(state))) {
        // The casts give both branches of the conditional one common type, as the two shimmer
        // classes are unrelated.
        next = kind_ == Kind::main ? static_cast<QWidget *>(new MainFeatureGridShimmer(columns_))
                                   : static_cast<QWidget *>(new SecondaryFeatureGridShimmer(columns_));
        grid_ = nullptr;
    } else {
        qreal aspect = 0;
        QWidget *grid = buildTiles(cubit, &key, &aspect);
        grid_ = grid;
        // After a failure the tiles are still built from what hasPermission() answers, and the
        // banner goes above them in a shared column.
        if (const auto *failure = std::get_if<permission::PermissionFailure>(&state)) {
            auto *column = new QWidget;
            auto *box = new QVBoxLayout(column);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            // The retry closure holds the holder weakly, so the banner does not prolong its life
            // and a click after it has gone does nothing. A state change caused by the reload
            // comes back through the listener set in attach().
            std::weak_ptr<permission::PermissionCubit> weak = cubit;
            box->addWidget(new PermissionErrorBanner(failure->message, [weak] {
                if (auto holder = weak.lock()) detached(holder->load(), "[SellerHome]");
            }));
            box->addWidget(grid);
            next = column;
        } else {
            next = grid;
            // Fades only when a keyed grid gives way to one with a different number of cards, such
            // as main_5 to main_6. A language change keeps the count and swaps at once, and so
            // does a set of different cards of equal number.
            fade = !shownKey_.isEmpty() && shownKey_ != key && previous;
        }
    }
    // The shimmer leaves the key empty, so the first grid after loading appears without a fade.
    shownKey_ = key;
    if (fade) {
        crossFade(next);
    } else if (previous) {
        // Hidden at once so that the layout gives it no room beside the new widget. Deletion is
        // deferred because the change may have begun with a click on the old banner's own retry
        // button.
        previous->hide();
        previous->deleteLater();
    }
    layout_->addWidget(next);
    // Updated last, since crossFade() still reads the old widget from content_.
    content_ = next;
}

// Needs content_ to still point at the widget being replaced, and that widget must exist; render()
// checks this before choosing to fade.
void PermissionFilteredGrid::crossFade(QWidget *incoming) {
    // The outgoing grid leaves as a picture over the incoming one.
    QWidget *outgoing = content_;
    auto *ghost = new QLabel(this);
    // Clicks pass through the fading picture, so it does not block the tiles during the animation.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(outgoing->grab());
    // The picture is not part of the layout, so it takes no room and stays where the old grid was.
    // Image and geometry are both taken before the old widget is hidden.
    ghost->setGeometry(outgoing->geometry());
    outgoing->hide();
    outgoing->deleteLater();

    auto *fadeOut = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(fadeOut);
    // Parented to the picture, so the animation goes with it if the picture is destroyed early.
    auto *outAnimation = new QPropertyAnimation(fadeOut, "opacity", ghost);
    outAnimation->setDuration(220);
    outAnimation->setStartValue(1.0);
    outAnimation->setEndValue(0.0);
    outAnimation->setEasingCurve(QEasingCurve::InCubic);
    // The picture removes itself once it is fully transparent.
    connect(outAnimation, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);

    auto *fadeIn = new QGraphicsOpacityEffect(incoming);
    // The widget takes ownership of the effect, and setting a null effect at the end of the fade
    // deletes it.
    incoming->setGraphicsEffect(fadeIn);
    auto *inAnimation = new QPropertyAnimation(fadeIn, "opacity", incoming);
    inAnimation->setDuration(220);
    inAnimation->setStartValue(0.0);
    inAnimation->setEndValue(1.0);
    inAnimation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> target = incoming;
    connect(inAnimation, &QPropertyAnimation::finished, incoming, [target] {
        // Tiles draw their own shadows; no need to keep the effect once faded in.
        if (target) target->setGraphicsEffect(nullptr);
    });
    // A child created under a visible parent stays hidden until it is shown.
    ghost->show();
    ghost->raise();
    outAnimation->start(QAbstractAnimation::DeleteWhenStopped);
    inAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- AdminFeatureGrid ---

AdminFeatureGrid::AdminFeatureGrid(int columns, QWidget *context)
    : QWidget(context), columns_(columns), context_(context) {
    setObjectName(QStringLiteral("AdminFeatureGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // render() adds the grid to layout(), so the layout must be installed before this call.
    render();
}

void AdminFeatureGrid::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) render();
}

// Rebuilds the whole grid, on construction and on a language change. There is no permission state
// to follow here.
void AdminFeatureGrid::render() {
    // Null on the first run. Later the old grid is hidden at once, so it takes no room in the
    // layout while it waits to be deleted.
    if (grid_) {
        grid_->hide();
        grid_->deleteLater();
    }
    auto *grid = new FeatureGridView(columns_, kSecondarySpacing, kSecondaryAspect, this);
    QList<QWidget *> tiles;
    // The cards start without a parent; setTiles() adopts them.
    for (const SecondaryFeatureItem &item : adminFeatureItems(context_)) tiles.append(new SecondaryFeatureCard(item));
    // The name carries the number of tiles, so the twelve items above give admin_12.
    grid->setObjectName(QStringLiteral("admin_%1").arg(tiles.size()));
    grid->setTiles(tiles);
    layout()->addWidget(grid);
    grid_ = grid;
}

// --- Shimmer grids ---

MainFeatureGridShimmer::MainFeatureGridShimmer(int columns, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new FeatureGridView(columns, kMainSpacing, kMainAspect, this);
    QList<QWidget *> tiles;
    // Six is the length of the main item list. With the same columns, spacing and ratio, the
    // height does not change when the full set of cards replaces the shimmer.
    for (int i = 0; i < 6; ++i) tiles.append(new MainFeatureCardSkeleton);
    grid->setTiles(tiles);
    layout->addWidget(grid);
}

SecondaryFeatureGridShimmer::SecondaryFeatureGridShimmer(int columns, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new FeatureGridView(columns, kSecondarySpacing, kSecondaryAspect, this);
    QList<QWidget *> tiles;
    // A fixed eight, while up to twelve real tiles may follow. In four columns that is two rows
    // growing to three, so the content below can move.
    for (int i = 0; i < 8; ++i) tiles.append(new SecondaryFeatureCardSkeleton);
    grid->setTiles(tiles);
    layout->addWidget(grid);
}

// --- PermissionErrorBanner ---

PermissionErrorBanner::PermissionErrorBanner(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("permissionErrorBanner"));
    // If the theme lacks a valid container colour, the plain error colour is used in its place,
    // and the text colour falls back in the same way.
    const QColor fill = colors().errorContainer.isValid() ? colors().errorContainer : colors().error;
    const QColor ink = colors().onErrorContainer.isValid() ? colors().onErrorContainer : colors().onError;
    auto *outer = new QVBoxLayout(this);
    // The outer frame only adds the gap of 8 above; the colour belongs to the inner box.
    outer->setContentsMargins(0, 8, 0, 0);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("permissionErrorBox"));
    // The selector names the box because QLabel is a QFrame too, and a bare QFrame rule would also
    // give the labels inside this background. HexArgb keeps the colour's alpha.
    box->setStyleSheet(QStringLiteral("QFrame#permissionErrorBox { background-color: %1; border-radius: 14px; }")
                           .arg(fill.name(QColor::HexArgb)));
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);

    auto *lock = new QLabel(QString(home_icon::faLock), box);
    QFont lockFont(iconFontFamily());
    lockFont.setPixelSize(16);
    lock->setFont(lockFont);
    lock->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    row->addWidget(lock);

    const AppTheme theme = AppTheme::light();
    QFont textFont = theme.textStyle(TextRole::bodySmall).font;
    textFont.setWeight(QFont::DemiBold);
    auto *text = new QLabel(message, box);
    text->setObjectName(QStringLiteral("permissionErrorText"));
    text->setFont(textFont);
    text->setWordWrap(true);
    // Limits the message to two lines plus 2 pixels of slack; a line spacing of 15 gives 32.
    // Longer text is cut off without an ellipsis.
    text->setMaximumHeight(QFontMetrics(textFont).lineSpacing() * 2 + 2);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    row->addWidget(text, 1);

    auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), box);
    retry->setObjectName(QStringLiteral("permissionRetry"));
    retry->setProperty("variant", QStringLiteral("text"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(ink.name()));
    // The closure owns the callback, and an empty one leaves the button without effect.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
    row->addWidget(retry);
}

// --- Section labels ---

namespace {
QFont sectionFont() {
    QFont font = AppTheme::font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}
} // namespace

SectionLabel::SectionLabel(QString key, QWidget *parent) : QLabel(i18n(key), parent), key_(std::move(key)) {
    // The base QLabel has read key by the time it is moved into key_, since bases are initialised
    // first. The key is kept so that the text can be looked up again in another language.
    setObjectName(QStringLiteral("SectionLabel"));
    setFont(sectionFont());
    setStyleSheet(QStringLiteral("color: #1A1A2E;"));
}

void SectionLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    // Replaces only the text, so the label keeps its place in the layout.
    if (event->type() == QEvent::LanguageChange) setText(i18n(key_));
}

// Both texts here are fixed English and do not pass through i18n(), so unlike SectionLabel this
// heading has nothing to update on a language change.
AdminSectionLabel::AdminSectionLabel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdminSectionLabel"));
    const QColor fill = colors().errorContainer.isValid() ? colors().errorContainer : colors().error;
    const QColor ink = colors().onErrorContainer.isValid() ? colors().onErrorContainer : colors().onError;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *badge = new QFrame(this);
    badge->setObjectName(QStringLiteral("adminBadge"));
    // Names the badge for the same reason as the banner's box: a bare QFrame rule would also style
    // the two labels inside it.
    badge->setStyleSheet(QStringLiteral("QFrame#adminBadge { background-color: %1; border-radius: 6px; }")
                             .arg(fill.name(QColor::HexArgb)));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    auto *icon = new QLabel(QString(home_icon::adminPanelSettings), badge);
    // The mark is a bare code point that takes its shape from the Material icon font, so the label
    // must use that family.
    QFont iconFont(materialIconFontFamily());
    iconFont.setPixelSize(12);
    icon->setFont(iconFont);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    badgeRow->addWidget(icon);
    auto *admin = new QLabel(QStringLiteral("ADMIN"), badge);
    QFont adminFont = AppTheme::font();
    adminFont.setPixelSize(10);
    adminFont.setWeight(QFont::ExtraBold);
    adminFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    admin->setFont(adminFont);
    admin->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    badgeRow->addWidget(admin);
    row->addWidget(badge);

    auto *title = new QLabel(QStringLiteral("Platform Management"), this);
    title->setObjectName(QStringLiteral("adminSectionTitle"));
    title->setFont(sectionFont());
    title->setStyleSheet(QStringLiteral("color: #1A1A2E;"));
    row->addWidget(title);
    // Takes up the spare width, which keeps the badge and the title together at the left.
    row->addStretch();
}

} // namespace seller

#include "moc_feature_grids.cpp"
