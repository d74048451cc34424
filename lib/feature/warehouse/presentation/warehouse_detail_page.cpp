/*
 * Shows one warehouse with its figures, quick actions and zone tree, driven by a
 * WarehouseDetailBloc of its own. The constructor builds the app bar and a stack of panels,
 * subscribes to the bloc, renders once and asks for the data. From then on state changes go
 * through render, which picks the panel and rebuilds the detail content when what it shows has
 * changed. User actions either push another page through the Navigator or lead to an event for the
 * bloc, whose answer comes back as a new state. Destroying the page closes the bloc.
 */
#include "feature/warehouse/presentation/warehouse_detail_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/stock_transfer_page.h"
#include "feature/warehouse/presentation/warehouse_detail_bloc.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"
#include "feature/warehouse/presentation/widgets/warehouse_badges.h"
#include "feature/warehouse/presentation/widgets/warehouse_dialogs.h"
#include "feature/warehouse/presentation/widgets/zone_form_sheet.h"
#include "feature/warehouse/presentation/widgets/zone_tree.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace warehouse {

namespace warehouse_detail_page_detail {

constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kInventoryGlyph{0xE1A1};
constexpr QChar kHistoryGlyph{0xE889};
constexpr QChar kTransferGlyph{0xE8D4};

// The style is bound to the frame's object name, as in "#warehouseZones { ... }". Without the id
// selector the background, border and radius would pass on to the labels and other widgets inside.
QFrame *card(const QString &name) {
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }").arg(name));
    return frame;
}

QLabel *label(const QString &text, const QString &name, const QString &style) {
    auto *out = new QLabel(text);
    out->setObjectName(name);
    out->setStyleSheet(style);
    return out;
}

// Callers must put the returned guard into the layout, not the control itself, or the control
// would show whatever the user's permission.
QWidget *managed(QWidget *control) {
    return new PermissionGuard(control, QStringLiteral("warehouse"), QStringLiteral("manage"), PermissionGuardMode::hide);
}

// name serves twice: warehouseSkuCount names the value label, and the frame around it becomes
// warehouseSkuCountTile, which its style selector has to match.
QWidget *figureTile(const QString &titleKey, const QString &value, const QString &name, const QString &colour) {
    auto *tile = new QFrame;
    tile->setObjectName(name + QStringLiteral("Tile"));
    tile->setStyleSheet(QStringLiteral("#%1Tile { background: #F6F7F9; border-radius: 10px; }").arg(name));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(label(i18n(titleKey), QString(), QStringLiteral("color: #6B7280; font-size: 12px;")));
    column->addWidget(label(value, name, QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colour)));
    return tile;
}

} // namespace warehouse_detail_page_detail

WarehouseDetailPage::WarehouseDetailPage(QString warehouseId, QWidget *parent)
    : QWidget(parent), warehouseId_(std::move(warehouseId)),
      bloc_(std::make_shared<WarehouseDetailBloc>(sl.get<WarehouseRepository>())) {
    using namespace warehouse_detail_page_detail;
    setObjectName(QStringLiteral("WarehouseDetailPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Turns null when the page is destroyed, so a handler that holds it can tell and do nothing.
    QPointer<WarehouseDetailPage> self(this);

    edit_ = new QToolButton;
    edit_->setObjectName(QStringLiteral("warehouseDetailEdit"));
    edit_->setAutoRaise(true);
    edit_->setCursor(Qt::PointingHandCursor);
    edit_->setFixedSize(40, 40);
    edit_->setIcon(materialGlyphIcon(kEditGlyph, Qt::white, 22));
    edit_->setIconSize(QSize(22, 22));
    edit_->setToolTip(i18n(QStringLiteral("common.edit")));
    edit_->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(edit_, &QToolButton::clicked, this, [self] {
        if (self) self->openEdit();
    });
    // Shown once a warehouse is loaded; the guard inside decides for the user.
    editGuard_ = new QWidget;
    auto *editRow = new QHBoxLayout(editGuard_);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->addWidget(managed(edit_));
    bar_ = new CustomAppBar(i18n(QStringLiteral("warehouse.labels.warehouse_details")), {editGuard_}, nullptr, this);
    column->addWidget(bar_);

    body_ = new QStackedWidget(this);
    // These panels are built once and reused. The error panel is missing here because its text
    // varies; render makes it when a load fails.
    loading_ = centredPanel(new LoadingWidget(i18n(QStringLiteral("warehouse.detail.loading")), 80), QStringLiteral("warehouseDetailLoading"));
    empty_ = centredPanel(new EmptyView(i18n(QStringLiteral("warehouse.detail.not_found")), 120), QStringLiteral("warehouseDetailEmpty"));
    detail_ = new QScrollArea;
    detail_->setObjectName(QStringLiteral("warehouseDetailScroll"));
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setWidgetResizable(true);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->addWidget(loading_);
    body_->addWidget(empty_);
    body_->addWidget(detail_);
    column->addWidget(body_, 1);

    // Listening starts before the fetch is added, so the loading state is not missed. The render
    // in between passes one state as both old and new, to set title and panel without counting as
    // a change. The widgets that render touches have to exist by now.
    bloc_->listen(this, [this](const WarehouseDetailState &previous, const WarehouseDetailState &now) { render(previous, now); });
    render(bloc_->state(), bloc_->state());
    bloc_->add(FetchWarehouseDetails{warehouseId_});
}

// A call still under way finishes, finds the bloc closed and ends without emitting to a page that
// is gone.
WarehouseDetailPage::~WarehouseDetailPage() { bloc_->close(); }

// The mode is checked because detail_ keeps its old content behind the loading and error panels.
// Null also comes back when the zones are empty or changing, as buildDetail makes no tree then.
// The pointer is good until the next rebuild, which deletes the content.
ZoneTree *WarehouseDetailPage::zoneTree() const {
    return bodyMode_ == QLatin1String("detail") && detail_->widget() ? detail_->widget()->findChild<ZoneTree *>() : nullptr;
}

void WarehouseDetailPage::render(const WarehouseDetailState &previous, const WarehouseDetailState &state) {
    using namespace warehouse_detail_page_detail;
    // A reload leaves the last warehouse in the state, so its name and the edit button stay up
    // while the loading panel shows.
    bar_->setTitle(state.warehouse ? state.warehouse->name : i18n(QStringLiteral("warehouse.labels.warehouse_details")));
    editGuard_->setVisible(state.warehouse.has_value());

    // Status is asked before data: during a reload a warehouse is still there, yet the mode is
    // loading. Empty means neither loading nor failed, and no warehouse.
    QString mode;
    if (state.status == WarehouseDetailStatus::loading) mode = QStringLiteral("loading");
    else if (state.status == WarehouseDetailStatus::failure) mode = QStringLiteral("error");
    else if (!state.warehouse) mode = QStringLiteral("empty");
    else mode = QStringLiteral("detail");

    // A retry that fails with the same text passes through loading, so bodyMode_ differs and the
    // panel is made anew. Two error states in a row with the same message keep it.
    if (mode == QLatin1String("error") && (bodyMode_ != mode || previous.errorMessage != state.errorMessage || !error_)) {
        if (error_) {
            body_->removeWidget(error_);
            error_->deleteLater();
        }
        QPointer<WarehouseDetailPage> self(this);
        const QString id = warehouseId_;
        error_ = centredPanel(new ErrorView(state.errorMessage && !state.errorMessage->isEmpty()
                                           ? *state.errorMessage
                                           : i18n(QStringLiteral("warehouse.detail.load_failed")),
                                       [self, id] {
                                           if (self) self->bloc_->add(FetchWarehouseDetails{id});
                                       }),
                         QStringLiteral("warehouseDetailError"));
        body_->addWidget(error_);
    }
    // Compares just what buildDetail shows, so that other changes keep the widgets. Coming back
    // from the loading panel rebuilds even with equal data, since bodyMode_ still holds the old
    // mode here; it must be updated after this line, not before.
    const bool rebuild = mode == QLatin1String("detail") &&
                         (bodyMode_ != mode || !detail_->widget() || previous.warehouse != state.warehouse ||
                          previous.zones != state.zones || previous.isZoneMutating != state.isZoneMutating);
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error")) body_->setCurrentWidget(error_);
    else if (mode == QLatin1String("empty")) body_->setCurrentWidget(empty_);
    else {
        if (rebuild) {
            // Rebuilding would send the user back to the top, for instance when a zone is added
            // far down the tree, so the position is read first and put back after; the bar clamps
            // it to its range.
            const int scrolled = detail_->verticalScrollBar()->value();
            // takeWidget gives up ownership, so the old content is deleted here; on the first
            // build it returns null, and deleting null does nothing.
            delete detail_->takeWidget();
            detail_->setWidget(buildDetail(state));
            detail_->verticalScrollBar()->setValue(scrolled);
        }
        body_->setCurrentWidget(detail_);
    }
    // A failed node change says why; the tree is left as it was.
    if (previous.isZoneMutating && !state.isZoneMutating && state.zoneErrorMessage &&
        state.zoneErrorMessage != previous.zoneErrorMessage)
        AppMessage::error(this, state.zoneErrorMessage->isEmpty() ? i18n(QStringLiteral("common.error_occurred"))
                                                                  : *state.zoneErrorMessage);
}

// Needs a loaded warehouse, since it dereferences the optional; render calls it in detail mode,
// where that holds. The content is built without a parent, and the scroll area takes it over in
// setWidget.
QWidget *WarehouseDetailPage::buildDetail(const WarehouseDetailState &state) {
    using namespace warehouse_detail_page_detail;
    const Warehouse &w = *state.warehouse;
    QPointer<WarehouseDetailPage> self(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(16);

    // Header band.
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("warehouseHeader"));
    header->setStyleSheet(QStringLiteral("#warehouseHeader { background: #EEF4FD; border-bottom: 1px solid #DCE6F5; }"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 20, 24, 20);
    headerColumn->setSpacing(10);
    auto *first = new QHBoxLayout;
    auto *name = label(w.name, QStringLiteral("warehouseHeaderName"), QStringLiteral("font-size: 22px; font-weight: 700; color: #1F2430;"));
    name->setWordWrap(true);
    first->addWidget(name, 1);
    const bool active = w.status == Status::active;
    first->addWidget(tintedChip(warehouseStatusText(w.status).toUpper(), active ? QColor(0x2E, 0x7D, 0x32) : QColor(0x75, 0x75, 0x75),
                                QStringLiteral("warehouseHeaderStatus"), header),
                     0, Qt::AlignTop);
    headerColumn->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    // The text is cut to 180 pixels inside a limit of 200, so a long code ends in an ellipsis
    // instead of crowding the badges beside it.
    auto *code = tintedChip(w.code, QColor(0x45, 0x4B, 0x57), QStringLiteral("warehouseHeaderCode"), header);
    code->setMaximumWidth(200);
    code->setText(code->fontMetrics().elidedText(w.code, Qt::ElideRight, 180));
    second->addWidget(code);
    second->addWidget(typeChip(w.type, header));
    if (w.isDefault) second->addWidget(defaultBadge(header));
    second->addStretch(1);
    headerColumn->addLayout(second);
    column->addWidget(header);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(24, 0, 24, 0);
    inner->setSpacing(16);
    column->addLayout(inner);

    // Overview.
    QFrame *overview = card(QStringLiteral("warehouseOverview"));
    auto *overviewColumn = new QVBoxLayout(overview);
    overviewColumn->setContentsMargins(16, 14, 16, 16);
    overviewColumn->setSpacing(12);
    overviewColumn->addWidget(label(i18n(QStringLiteral("warehouse.labels.overview")), QString(),
                                    QStringLiteral("font-size: 16px; font-weight: 700;")));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(figureTile(QStringLiteral("warehouse.labels.total_skus"), QString::number(w.totalSkuCount),
                                QStringLiteral("warehouseSkuCount"), QStringLiteral("#1F2430")),
                     1);
    tiles->addWidget(figureTile(QStringLiteral("warehouse.labels.inventory_value"), MoneyFormatter::formatUsd(w.totalInventoryValue),
                                QStringLiteral("warehouseStockValue"), QStringLiteral("#2E7D32")),
                     1);
    overviewColumn->addLayout(tiles);
    // A phone without a contact name still brings up the contact row, with a dash in place of the
    // name; a name without a phone gives one row.
    const QString rowStyle = QStringLiteral("color: #30343B;");
    if (w.contactName || w.phone)
        overviewColumn->addWidget(label(i18n(QStringLiteral("warehouse.labels.contact")) + QStringLiteral(": ") +
                                            w.contactName.value_or(QStringLiteral("—")),
                                        QStringLiteral("warehouseContact"), rowStyle));
    if (w.phone)
        overviewColumn->addWidget(label(i18n(QStringLiteral("warehouse.labels.phone")) + QStringLiteral(": ") + *w.phone,
                                        QStringLiteral("warehousePhone"), rowStyle));
    if (!w.specialHandling.isEmpty()) {
        overviewColumn->addWidget(label(i18n(QStringLiteral("warehouse.labels.special_handling")), QString(),
                                        QStringLiteral("color: #6B7280; font-size: 12px;")));
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        // The label key is put together from the enum's code name, so a new SpecialHandlingType
        // needs a translation under warehouse.special_handling_type.
        for (SpecialHandlingType entry : w.specialHandling)
            chips->addWidget(tintedChip(i18n(QStringLiteral("warehouse.special_handling_type.") + codeName(entry)),
                                        QColor(0x5B, 0x62, 0x70), QStringLiteral("warehouseHandlingChip"), overview));
        chips->addStretch(1);
        overviewColumn->addLayout(chips);
    }
    inner->addWidget(overview);

    // Quick actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    struct QuickAction {
        QChar glyph;
        const char *key;
        const char *name;
        std::function<void()> run;
    };
    // Inventory and transactions open the same dashboard page, told apart by the tab index: 0 and
    // 1.
    const QuickAction quick[] = {
        {kInventoryGlyph, "warehouse.quick_actions.inventory", "warehouseQuickInventory", [self] { if (self) self->openInventory(0); }},
        {kHistoryGlyph, "warehouse.quick_actions.transactions", "warehouseQuickTransactions", [self] { if (self) self->openInventory(1); }},
        {kTransferGlyph, "warehouse.quick_actions.transfer", "warehouseQuickTransfer", [self] { if (self) self->openTransfer(); }},
    };
    for (const auto &action : quick) {
        auto *button = new QToolButton;
        button->setObjectName(QString::fromLatin1(action.name));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(materialGlyphIcon(action.glyph, QColor(0x1E, 0x6F, 0xD9), 26));
        button->setIconSize(QSize(26, 26));
        button->setText(i18n(QString::fromLatin1(action.key)));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(76);
        button->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #E6E8EC; border-radius: 12px;"
                                             " padding: 8px; color: #1F2430; } QToolButton:hover { background: #F2F6FC; }"));
        // connect keeps its own copy of the function, so the local array may go out of scope when
        // this method returns.
        connect(button, &QToolButton::clicked, this, action.run);
        actions->addWidget(button, 1);
    }
    inner->addLayout(actions);

    // Zones.
    QFrame *zones = card(QStringLiteral("warehouseZones"));
    auto *zonesColumn = new QVBoxLayout(zones);
    zonesColumn->setContentsMargins(16, 14, 16, 16);
    zonesColumn->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->addWidget(label(i18n(QStringLiteral("warehouse.labels.zones_locations")), QString(),
                             QStringLiteral("font-size: 16px; font-weight: 700;")),
                       1);
    auto *addZone = new QPushButton(i18n(QStringLiteral("warehouse.zones.add_zone")));
    addZone->setObjectName(QStringLiteral("warehouseAddZone"));
    addZone->setFlat(true);
    addZone->setCursor(Qt::PointingHandCursor);
    addZone->setStyleSheet(QStringLiteral("QPushButton { color: #1E6FD9; border: none; font-weight: 600; padding: 4px 8px; }"));
    connect(addZone, &QPushButton::clicked, this, [self] {
        if (self) self->openZoneForm(std::nullopt, std::nullopt);
    });
    heading->addWidget(managed(addZone));
    zonesColumn->addLayout(heading);
    // While a change runs, a busy bar takes the tree's place, so no second change can be started
    // from a node; the add button above stays.
    if (state.isZoneMutating) {
        auto *progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("warehouseZonesProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(160, 6);
        zonesColumn->addWidget(progress, 0, Qt::AlignHCenter);
    } else if (state.zones.isEmpty()) {
        auto *none = label(i18n(QStringLiteral("warehouse.zones.empty")), QStringLiteral("warehouseZonesEmpty"),
                           QStringLiteral("color: #8A8F98;"));
        none->setAlignment(Qt::AlignCenter);
        zonesColumn->addWidget(none);
    } else {
        // addChild fills the parent argument of openZoneForm and edit fills the other one, which
        // is how a new child is told from a change.
        ZoneTreeActions handlers;
        handlers.addChild = [self](const WarehouseLocation &parent) {
            if (self) self->openZoneForm(parent, std::nullopt);
        };
        handlers.edit = [self](const WarehouseLocation &node) {
            if (self) self->openZoneForm(std::nullopt, node);
        };
        handlers.remove = [self](const WarehouseLocation &node) {
            if (self) self->confirmZoneDelete(node);
        };
        zonesColumn->addWidget(new ZoneTree(state.zones, handlers));
    }
    inner->addWidget(zones);
    column->addStretch(1);
    return content;
}

void WarehouseDetailPage::openEdit() {
    const auto &loaded = bloc_->state().warehouse;
    Navigator *navigator = Navigator::of(this);
    if (!loaded || !navigator) return;
    // The route's builder gets a full copy, so the form starts from the record as it was at the
    // click, even if the bloc's state moves on.
    const Warehouse warehouse = *loaded;
    QPointer<WarehouseDetailPage> self(this);
    navigator->push(PageRoute{{QStringLiteral("/warehouse/form"), {}}, [self, warehouse](QWidget *parent) -> QWidget * {
        auto *form = new WarehouseFormPage(warehouse, parent);
        // Without the page there is nothing to reload, so the form then opens unconnected. With
        // self as the connection's context, Qt also drops the link when the page is destroyed.
        if (self)
            QObject::connect(form, &WarehouseFormPage::finished, self, [self, id = warehouse.id](bool saved) {
                // Reloads from the server after a save rather than taking over the form's values;
                // a form closed without saving leaves the page alone.
                if (saved && self) self->bloc_->add(FetchWarehouseDetails{id});
            });
        return form;
    }});
}

void WarehouseDetailPage::openInventory(int tab) {
    const auto &loaded = bloc_->state().warehouse;
    Navigator *navigator = Navigator::of(this);
    if (!loaded || !navigator) return;
    const QString id = loaded->id;
    navigator->push(PageRoute{{QStringLiteral("/inventory"), {}}, [id, tab](QWidget *parent) -> QWidget * {
        return new inventory::InventoryDashboardPage(id, tab, parent);
    }});
}

void WarehouseDetailPage::openTransfer() {
    const auto &loaded = bloc_->state().warehouse;
    Navigator *navigator = Navigator::of(this);
    if (!loaded || !navigator) return;
    const QString id = loaded->id;
    navigator->push(PageRoute{{QStringLiteral("/inventory/transfer"), {}}, [id](QWidget *parent) -> QWidget * {
        return new inventory::StockTransferPage(std::nullopt, id, parent);
    }});
}

// The two optionals pick the job: both empty adds a top-level zone, a parent alone adds a child
// below it, and an edited node alone changes that node.
void WarehouseDetailPage::openZoneForm(std::optional<WarehouseLocation> parent, std::optional<WarehouseLocation> edited) {
    const auto &loaded = bloc_->state().warehouse;
    if (!loaded) return;
    // The sheet shares the page's bloc, so a change it adds there shows up in this page's tree.
    ZoneFormSheet::open(this, loaded->id, std::move(parent), std::move(edited), bloc_);
}

void WarehouseDetailPage::confirmZoneDelete(const WarehouseLocation &node) {
    QPointer<WarehouseDetailPage> self(this);
    // The callback keeps a copy of the id, as node is a reference that may be gone by the time the
    // user confirms, for example after a rebuild has deleted the tree.
    confirmDeletion(this, QStringLiteral("warehouse.zone.confirm_delete.title"),
                    i18n(QStringLiteral("warehouse.zone.confirm_delete.message"), {{QStringLiteral("name"), node.name}}),
                    QStringLiteral("zoneDelete"), [self, id = node.id] {
                        if (self) self->bloc_->add(DeleteZone{id});
                    });
}

} // namespace warehouse

#include "moc_warehouse_detail_page.cpp"
