/*
 * Shows the signed-in user's store as an editable form and saves it. StoreSettingsPage owns the
 * two state holders and swaps its body between a loading view, an error view and one StoreForm;
 * its listener decides for each state whether to redraw or only to tell the form. StoreForm holds
 * what the user typed and picked, builds the payload in submit() and learns the outcome through
 * saveEnded() and setStore(). The page's saving_ flag links the two: it tells a failed save, which
 * keeps the form, from a failed load, which replaces it.
 */
#include "feature/store/presentation/store_settings_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/store/domain/repositories/store_bakong_repository.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "core/widgets/switch_toggle.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_settings_page.h"
#include "feature/pos/presentation/settings/currency_settings_page.h"
#include "feature/product/presentation/label/product_label_page.h"
#include "feature/product/presentation/label/product_label_widget.h"
#include "feature/store/domain/repositories/store_repository.h"
#include "feature/store/presentation/bakong_accounts_card.h"
#include "feature/store/presentation/bakong_accounts_cubit.h"
#include "feature/store/presentation/picked_store_images.h"
#include "feature/store/presentation/store_cubit.h"
#include "feature/store/presentation/store_settings_parts.h"
#include "feature/store/presentation/telegram_nav_tile.h"
#include "feature/subscription/subscription_placeholder_pages.h"
#include "shared/collapsing_header.h"
#include "shared/gallery_image_picker.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace store {

namespace store_settings_page_detail {

constexpr int kHeaderOpen = 280;
constexpr int kHeaderClosed = 56;
constexpr QChar kImageIcon{0xE3F4};
constexpr QChar kStoreIcon{0xE8D1};
constexpr QChar kPosIcon{0xE8A1};
constexpr QChar kBankIcon{0xE84F};
constexpr QChar kPrinterIcon{0xE8AD};
constexpr QChar kCurrencyIcon{0xE263};
constexpr QChar kPremiumIcon{0xE8D0};
constexpr QChar kChevron{0xE5CC};

// A registered instance wins over the platform's own. The result can be null, which both POS
// settings functions check.
std::shared_ptr<Preferences> preferences() {
    if (sl.isRegistered<Preferences>()) return sl.get<Preferences>();
    return PluginRegistry::instance().find<Preferences>();
}

// A missing service, a missing user and an empty store id all come out as nullopt, so no caller
// sends a request without a store.
std::optional<QString> signedInStoreId() {
    if (!sl.isRegistered<AuthService>()) return std::nullopt;
    const auto user = sl.get<AuthService>()->currentUser();
    if (!user || !user->storeId || user->storeId->isEmpty()) return std::nullopt;
    return user->storeId;
}

// Whose picked images a form shows: the signed-in user's, for the store they are in.
QString pickedImagesKey() {
    if (!sl.isRegistered<AuthService>()) return {};
    const auto user = sl.get<AuthService>()->currentUser();
    if (!user || !user->storeId) return {};
    // User u1 in store s9 gets the key "u1/s9", so another account on the same computer, or the
    // same user in another store, does not see these picks.
    return user->id + QLatin1Char('/') + *user->storeId;
}

// A rounded panel: an icon and a bold title that follows the language, the content below.
QFrame *settingsGroup(QChar glyph, const QString &titleKey, QWidget *content, QWidget *parent) {
    auto *group = new QFrame(parent);
    group->setObjectName(QStringLiteral("settingsGroup"));
    // Bound to the object name, so frames and labels inside the content do not take on the border.
    group->setStyleSheet(QStringLiteral("QFrame#settingsGroup { background: palette(base); border: 1px solid palette(midlight); border-radius: 16px; }"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(group);
    icon->setPixmap(materialGlyphIcon(glyph, group->palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    head->addWidget(icon);
    auto *label = new QLabel(group);
    label->setObjectName(QStringLiteral("settingsGroupTitle"));
    setTranslatedText(label, titleKey);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    head->addWidget(label, 1);
    column->addLayout(head);
    column->addWidget(content);
    return group;
}

// A tappable row: icon, title over subtitle (both following the language), a chevron.
class NavRow final : public QFrame {
public:
    NavRow(QChar glyph, const QString &titleKey, const QString &subtitleKey, const QString &name, std::function<void()> onTap,
           QWidget *parent)
        : QFrame(parent), onTap_(std::move(onTap)) {
        // The name serves as a style sheet selector too: the subscription row is given its panel
        // look through it.
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(4, 8, 4, 8);
        line->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setPixmap(materialGlyphIcon(glyph, palette().color(QPalette::Highlight), 24).pixmap(24, 24));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *t = new QLabel(this);
        t->setObjectName(QStringLiteral("navRowTitle"));
        setTranslatedText(t, titleKey);
        t->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto *s = new QLabel(this);
        s->setObjectName(QStringLiteral("navRowSubtitle"));
        setTranslatedText(s, subtitleKey);
        s->setWordWrap(true);
        s->setStyleSheet(QStringLiteral("color: palette(dark);"));
        texts->addWidget(t);
        texts->addWidget(s);
        line->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(materialGlyphIcon(kChevron, palette().color(QPalette::Mid), 20).pixmap(20, 20));
        line->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        // Counts as a tap only when the left button is released inside the row, so pressing and
        // then dragging away cancels it. The base handler has already run by then, and nothing of
        // the row is used after the callback.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Only the store name is real. The preview in the form and the label designer both start from this
// product, so they show the same sample.
pos::ProductLabelData sampleLabelData(const QString &storeName) {
    pos::ProductLabelData data;
    data.name = QStringLiteral("Sample Product");
    data.price = 12.5;
    data.currencySymbol = QStringLiteral("$");
    data.barcode = QStringLiteral("123456789012");
    data.sku = QStringLiteral("SKU-001");
    data.storeName = storeName;
    return data;
}

// A fixed choice for the small preview, not read from any settings: product name, QR code, dollar
// price and store name are on, the other parts are off.
pos::ProductLabelConfig previewConfig() {
    pos::ProductLabelConfig c;
    c.size = pos::LabelSize::size50x80;
    c.barcodeType = pos::BarcodeLabelType::qrCode;
    c.layout = pos::LabelLayout::standard;
    c.showBarcode = true;
    c.showBarcodeText = false;
    c.showPrice = true;
    c.showUsdPrice = true;
    c.showKhrPrice = false;
    c.usdToKhrRate = 4100;
    c.showSku = false;
    c.showWeight = false;
    c.showStoreName = true;
    c.showExpiry = false;
    c.showOrigin = false;
    c.showAlignmentGuides = false;
    c.marginMm = 2;
    c.barcodeHeightDots = 80;
    c.showProductName = true;
    c.priceFontWeight = pos::LabelFontWeight::bold;
    c.priceTextAlign = pos::LabelTextAlign::right;
    c.nameFontWeight = pos::LabelFontWeight::normal;
    c.nameTextAlign = pos::LabelTextAlign::left;
    c.nameMaxLines = 2;
    c.globalHorizontalAlign = pos::LabelTextAlign::center;
    c.globalVerticalAlign = pos::LabelVerticalAlign::center;
    c.useManualAlignment = false;
    c.manualHorizontalOffsetMm = 0;
    c.manualVerticalOffsetMm = 0;
    return c;
}

// The label drawn by product::ProductLabelWidget, scaled into a 140 by 90 box.
class LabelPreview final : public QWidget {
public:
    LabelPreview(pos::ProductLabelData data, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("labelPreview"));
        setFixedSize(140, 90);
        label_ = new product::ProductLabelWidget(std::move(data), previewConfig(), this);
        // The widget is never shown. It only holds the data and the configuration and reports the
        // natural size, from which paintEvent() draws.
        label_->hide();
    }
    product::ProductLabelWidget *label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize natural = label_->sizeHint();
        // An empty size would make the scale below divide by zero.
        if (natural.isEmpty()) return;
        // The smaller ratio wins, so the whole label fits and keeps its shape. A label of 400 by
        // 300 gives 0.35 and 0.3; at 0.3 it is drawn 120 by 90, with 10 px free on the left and
        // right.
        const double scale = std::min(width() / double(natural.width()), height() / double(natural.height()));
        // Shifted before scaling, because the offset is in widget pixels; the other way round it
        // would be scaled as well.
        p.translate((width() - natural.width() * scale) / 2, (height() - natural.height() * scale) / 2);
        p.scale(scale, scale);
        product::ProductLabelWidget::paintLabel(p, label_->labelData(), label_->config());
    }

private:
    product::ProductLabelWidget *label_ = nullptr;
};

} // namespace store_settings_page_detail

// Returns the idle minutes and the terminal id. The minutes are stored as text: a missing value or
// one that is not a number, such as "abc", gives 10, while a stored "0" is a number and stays 0.
std::pair<int, QString> loadPosTerminalSettings() {
    const auto prefs = store_settings_page_detail::preferences();
    if (!prefs) return {10, QString()};
    bool ok = false;
    const int minutes = prefs->getString(QStringLiteral("pos_idle_timeout_minutes")).value_or(QString()).toInt(&ok);
    return {ok ? minutes : 10, prefs->getString(QStringLiteral("pos_terminal_id")).value_or(QString())};
}

void savePosTerminalSettings(int idleTimeoutMinutes, const QString &terminalId) {
    const auto prefs = store_settings_page_detail::preferences();
    if (!prefs) return;
    prefs->setString(QStringLiteral("pos_terminal_id"), terminalId);
    // Written as text because loadPosTerminalSettings() reads a string and parses it.
    prefs->setString(QStringLiteral("pos_idle_timeout_minutes"), QString::number(idleTimeoutMinutes));
}

// ---- the page

StoreSettingsPage::StoreSettingsPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StoreSettingsPage"));
    auto repository = sl.maybeGet<StoreRepository>();
    // The accounts holder is asked for only when both repositories it works with are registered.
    // Otherwise it is null and the page shows the missing-service view.
    auto bakong = sl.isRegistered<BakongAccountsCubit>() && sl.isRegistered<StoreBakongRepository>() && sl.isRegistered<auth::AuthRepository>() ? sl.get<BakongAccountsCubit>() : nullptr;
    if (!repository || !bakong) {
        // After this return cubit_ and bakong_ stay null, which is why reload() and the destructor
        // check them.
        showMissingService(this, i18n(QStringLiteral("store.settings_title")), "[StoreSettingsPage]");
        return;
    }
    cubit_ = std::make_shared<StoreCubit>(std::move(repository));
    bakong_ = std::move(bakong);
    // Registered on the first visit and then held by the locator, not by the page, so that later
    // visits find the same picks.
    if (!sl.isRegistered<PickedStoreImages>())
        sl.registerLazySingleton<PickedStoreImages>([] { return std::make_shared<PickedStoreImages>(); });
    picked_ = sl.get<PickedStoreImages>();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomAppBar(i18n(QStringLiteral("store.settings_title")), {}, nullptr, this);
    onLanguageChange(bar, [bar] { bar->setTitle(i18n(QStringLiteral("store.settings_title"))); });
    column->addWidget(bar);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    // Saves and loads both report through this listener. Its order matters: the finished save
    // first, then errors, then the one state to ignore, and a redraw for the rest.
    cubit_->listen(this, [this](const StoreState &, const StoreState &now) {
        if (const auto *updated = std::get_if<StoreUpdated>(&now)) {
            // Cleared before acknowledgeUpdate(), which emits StoreLoaded and so enters this
            // listener again; with the flag still set, that state would be taken for the one a
            // failed save passes through.
            saving_ = false;
            if (form_) form_->saveEnded(true);
            AppMessage::success(this, i18n(QStringLiteral("store.update_success")));
            // Copied because `updated` points into a state that acknowledgeUpdate() is about to
            // replace.
            const StoreModel saved = updated->store;
            cubit_->acknowledgeUpdate();
            if (form_) form_->setStore(saved, false);
            return;
        }
        if (const auto *error = std::get_if<StoreError>(&now)) {
            AppMessage::error(this, error->message);
            // Only an error during a save ends here. A failed load goes on to render(), which puts
            // the error view in place of the form.
            if (saving_ && form_) {
                // A failed save keeps the form as typed, with its picked images.
                saving_ = false;
                form_->saveEnded(false);
                return;
            }
        }
        // The restored record a failed save passes through keeps the form as it is.
        if (saving_ && std::holds_alternative<StoreLoaded>(now)) return;
        render();
    });
    detached(bakong_->load(), "[StoreSettingsPage]");
    // Drawn once before the load begins: the state is still StoreInitial, which shows the loading
    // view.
    render();
    if (const auto storeId = store_settings_page_detail::signedInStoreId()) detached(cubit_->loadStore(*storeId), "[StoreSettingsPage]");
}

StoreSettingsPage::~StoreSettingsPage() {
    // Closing the accounts holder also stops its window timer and makes account checks still under
    // way drop their results.
    if (cubit_) cubit_->close();
    if (bakong_) bakong_->close();
}

void StoreSettingsPage::reload() {
    if (!cubit_) return;
    if (const auto storeId = store_settings_page_detail::signedInStoreId()) detached(cubit_->loadStore(*storeId), "[StoreSettingsPage]");
}

void StoreSettingsPage::render() {
    const StoreState &state = cubit_->state();
    // Gives the store together with whether it is being saved. The states without a record
    // (initial, loading, error) give nullopt.
    const auto record = [&state]() -> std::optional<std::pair<StoreModel, bool>> {
        if (const auto *s = std::get_if<StoreLoaded>(&state)) return std::pair{s->store, false};
        if (const auto *s = std::get_if<StoreUpdated>(&state)) return std::pair{s->store, false};
        if (const auto *s = std::get_if<StoreUpdating>(&state)) return std::pair{s->store, true};
        return std::nullopt;
    }();
    // An open form is updated in place. Building a new one would throw away what the user has
    // typed.
    if (record && form_) {
        form_->setStore(record->first, record->second);
        return;
    }
    // takeAt() hands over only the layout item, so the item is deleted here and the widget
    // separately. The widget goes by deleteLater() because this can run from its own click: the
    // error view's retry calls reload(), whose loading state leads back here. It is hidden at once
    // so that it does not show beside its successor.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Forgotten before the new body is built, so that the listener does not talk to a form waiting
    // for deletion.
    form_ = nullptr;
    if (record) {
        form_ = new StoreForm(this, record->first, body_);
        bodyLayout_->addWidget(form_);
        return;
    }
    if (const auto *error = std::get_if<StoreError>(&state)) {
        // The error view's callback may outlast the page, so it holds a guarded pointer and not
        // `this`.
        const QPointer<StoreSettingsPage> self(this);
        bodyLayout_->addWidget(new ErrorView(error->message, [self] {
            if (self) self->reload();
        }, body_));
        return;
    }
    auto *loading = new LoadingWidget(std::nullopt, 80, body_);
    loading->setObjectName(QStringLiteral("storeLoading"));
    bodyLayout_->addWidget(loading);
}

// ---- the form

StoreForm::StoreForm(StoreSettingsPage *page, StoreModel store, QWidget *parent)
    : QWidget(parent), page_(page), store_(std::move(store)) {
    namespace d = store_settings_page_detail;
    setObjectName(QStringLiteral("StoreForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    auto *inner = new QWidget(scroll_);
    auto *centre = new QHBoxLayout(inner);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(inner);
    // On a wide window the column stays at 880 px and the layout centres it: at 1200 px, 160 px
    // remain free on each side.
    content->setMaximumWidth(880);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);

    // The callbacks below are handed to other widgets, so they check this pointer before they
    // touch the form.
    const QPointer<StoreForm> self(this);
    header_ = new StoreBrandingHeader([self] { if (self) detached(self->pickBanner(), "[StoreSettingsPage]"); },
                                      [self] { if (self) detached(self->pickLogo(), "[StoreSettingsPage]"); });
    auto *collapsing = new CollapsingHeader(scroll_, header_, nullptr, {d::kHeaderOpen, d::kHeaderClosed, 0});
    // The top margin is taken from the collapsing header, so that the first card starts below it.
    centre->setContentsMargins(0, collapsing->contentTop(), 0, 0);
    column->setContentsMargins(16, 16, 16, 24);

    bannerCard_ = new StoreBannerUploadCard([self] { if (self) detached(self->pickBanner(), "[StoreSettingsPage]"); }, inner);
    column->addWidget(d::settingsGroup(d::kImageIcon, QStringLiteral("store.banner_label"), bannerCard_, inner));

    auto *info = new QWidget(inner);
    auto *fields = new QVBoxLayout(info);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    name_ = new CustomTextField({.label = i18n(QStringLiteral("store.name_label")),
                                 .validator = [](const QString &text) -> std::optional<QString> {
                                     // A name made only of spaces counts as missing. submit()
                                     // stops on this before anything is sent.
                                     if (text.trimmed().isEmpty()) return i18n(QStringLiteral("common.required"));
                                     return std::nullopt;
                                 }},
                                info);
    description_ = new CustomTextField({.label = i18n(QStringLiteral("store.description_label")), .maxLines = 3}, info);
    address_ = new CustomTextField({.label = i18n(QStringLiteral("store.address_label"))}, info);
    phone_ = new CustomTextField({.label = i18n(QStringLiteral("store.phone_label")), .keyboardKind = TextInputKind::phone}, info);
    email_ = new CustomTextField({.label = i18n(QStringLiteral("store.email_label")), .keyboardKind = TextInputKind::email}, info);
    name_->setObjectName(QStringLiteral("storeNameField"));
    description_->setObjectName(QStringLiteral("storeDescriptionField"));
    for (auto *field : {name_, description_, address_, phone_, email_}) fields->addWidget(field);
    auto *toggle = new QWidget(info);
    auto *toggleLine = new QHBoxLayout(toggle);
    toggleLine->setContentsMargins(0, 4, 0, 0);
    auto *toggleTexts = new QVBoxLayout;
    auto *toggleTitle = new QLabel(toggle);
    setTranslatedText(toggleTitle, QStringLiteral("common.status.active"));
    toggleTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    statusSubtitle_ = new QLabel(toggle);
    statusSubtitle_->setObjectName(QStringLiteral("statusSubtitle"));
    toggleTexts->addWidget(toggleTitle);
    toggleTexts->addWidget(statusSubtitle_);
    toggleLine->addLayout(toggleTexts, 1);
    status_ = new SwitchToggle(toggle);
    status_->setObjectName(QStringLiteral("statusSwitch"));
    toggleLine->addWidget(status_);
    fields->addWidget(toggle);
    column->addWidget(d::settingsGroup(d::kStoreIcon, QStringLiteral("store.info_section"), info, inner));

    auto *pos = new QWidget(inner);
    auto *posColumn = new QVBoxLayout(pos);
    posColumn->setContentsMargins(0, 0, 0, 0);
    auto *printer = new d::NavRow(d::kPrinterIcon, QStringLiteral("store.printer_title"), QStringLiteral("store.printer_subtitle"),
                                  QStringLiteral("printerRow"), [self] { if (self) self->openPrinterSettings(); }, pos);
    auto *currency = new d::NavRow(d::kCurrencyIcon, QStringLiteral("store.currency_title"), QStringLiteral("store.currency_subtitle"),
                                   QStringLiteral("currencyRow"), [self] { if (self) self->openCurrencySettings(); }, pos);
    posColumn->addWidget(printer);
    posColumn->addWidget(currency);
    auto *labelRow = new QHBoxLayout;
    labelRow->addWidget(new d::LabelPreview(d::sampleLabelData(store_.name), pos));
    auto *labelTexts = new QVBoxLayout;
    auto *labelTitle = new QLabel(pos);
    setTranslatedText(labelTitle, QStringLiteral("store.label_preview"));
    labelTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto *labelNote = new QLabel(pos);
    setTranslatedText(labelNote, QStringLiteral("store.label_note"));
    labelNote->setWordWrap(true);
    auto *designer = new QPushButton(pos);
    setTranslatedText(designer, QStringLiteral("store.label_designer"));
    designer->setObjectName(QStringLiteral("labelDesignerButton"));
    connect(designer, &QPushButton::clicked, this, [this] { openLabelSettings(); });
    labelTexts->addWidget(labelTitle);
    labelTexts->addWidget(labelNote);
    labelTexts->addWidget(designer, 0, Qt::AlignLeft);
    labelRow->addLayout(labelTexts, 1);
    posColumn->addLayout(labelRow);
    posBusy_ = new QProgressBar(pos);
    // An empty range turns the bar into a busy indicator without a percentage. It is hidden once
    // the POS preferences are read.
    posBusy_->setRange(0, 0);
    posBusy_->setFixedHeight(2);
    posBusy_->setTextVisible(false);
    posColumn->addWidget(posBusy_);
    column->addWidget(d::settingsGroup(d::kPosIcon, QStringLiteral("store.pos_section"), pos, inner));

    // The card gets the page's holder, whose load the page has already started, so the card does
    // not own a list of its own.
    if (page_) bakongCard_ = new BakongAccountsCard(page_->bakongCubit(), inner);
    if (bakongCard_) column->addWidget(d::settingsGroup(d::kBankIcon, QStringLiteral("store.bakong_section"), bakongCard_, inner));

    // Every action of the chat-bot page changes the store.
    column->addWidget(new PermissionGuard(new TelegramNavTile(store_, inner), QStringLiteral("store"), QStringLiteral("update"),
                                          PermissionGuardMode::hide, inner));
    auto *plan = new d::NavRow(d::kPremiumIcon, QStringLiteral("subscription.title"), QStringLiteral("subscription.choose_plan"),
                               QStringLiteral("subscriptionRow"), [self] { if (self) self->openSubscription(); }, inner);
    // The other rows sit inside a group panel; this one stands alone and needs its own border,
    // background and wider margins. The selector is the object name given to the row above.
    plan->setStyleSheet(QStringLiteral("QFrame#subscriptionRow { background: palette(base); border: 1px solid palette(midlight); border-radius: 16px; }"));
    plan->layout()->setContentsMargins(16, 12, 16, 12);
    // Buying or cancelling the plan spends the store's money: a right of its own.
    column->addWidget(new PermissionGuard(plan, QStringLiteral("subscription"), QStringLiteral("manage"), PermissionGuardMode::hide, inner));

    save_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("store.save_button")), [self] {
        if (self) detached(self->submit(), "[StoreSettingsPage]");
    });
    save_->setObjectName(QStringLiteral("storeSaveButton"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(new PermissionGuard(save_, QStringLiteral("store"), QStringLiteral("update"), PermissionGuardMode::hide, inner));
    column->addStretch();
    scroll_->setWidget(inner);
    collapsing->keepCollapsible(inner);

    // Images picked on an earlier visit and not saved are still waiting.
    if (page_ && page_->pickedImages()) {
        kept_ = page_->pickedImages();
        // Taken once, when the form is built, so that picking, saving and dropping in this form
        // all address the same entry.
        keptKey_ = d::pickedImagesKey();
        const auto waiting = kept_->of(keptKey_);
        pickedLogo_ = waiting.logo;
        pickedBanner_ = waiting.banner;
    }

    name_->setText(store_.name);
    description_->setText(store_.description.value_or(QString()));
    address_->setText(store_.address.value_or(QString()));
    phone_->setText(store_.phone.value_or(QString()));
    email_->setText(store_.contactEmail.value_or(QString()));
    statusValue_ = store_.status;
    // Brings the switch, its subtitle and the colour in line with statusValue_. Calling it from
    // the toggle handler does not loop, because setChecked() with an unchanged value emits no
    // signal.
    const auto showStatus = [this] {
        const bool on = statusValue_ == Status::active;
        status_->setChecked(on);
        statusSubtitle_->setText(i18n(on ? QStringLiteral("common.status.active") : QStringLiteral("common.status.inactive")));
        statusSubtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(storeStatusColour(on ? Status::active : Status::inactive).name()));
    };
    showStatus();
    // Connected after the first showStatus(), so filling in the form does not count as a flip by
    // the user. A status other than active shows as off but keeps its own value until the switch
    // is used.
    connect(status_, &QCheckBox::toggled, this, [this, showStatus](bool on) {
        statusValue_ = on ? Status::active : Status::inactive;
        showStatus();
    });
    // An open form follows a language switch; what was typed stays.
    onLanguageChange(this, [this, showStatus] {
        const std::pair<CustomTextField *, const char *> labels[] = {{name_, "store.name_label"},
                                                                      {description_, "store.description_label"},
                                                                      {address_, "store.address_label"},
                                                                      {phone_, "store.phone_label"},
                                                                      {email_, "store.email_label"}};
        // Only the labels are replaced; the text in the fields is left alone.
        for (const auto &[field, key] : labels) field->setLabel(i18n(QLatin1String(key)));
        // An error already on display is produced again in the new language. Without the
        // condition, a language switch could bring up an error the user has not caused yet.
        if (name_->errorText()) name_->validate();
        save_->setLabel(i18n(QStringLiteral("store.save_button")));
        showStatus();
        refreshImages();
    });

    // The POS preferences: read once the form starts.
    const auto [minutes, terminal] = loadPosTerminalSettings();
    idleTimeout_ = minutes;
    terminalId_ = terminal;
    // Lets submit() write the POS preferences back. Until they are read, a save must not put other
    // values over the stored ones.
    posRead_ = true;
    posBusy_->hide();
    // Comes last because it sets the fields, the switch, the accounts card and the images, all of
    // which must exist by then.
    followRights();
}

// The server refuses every change from a user without "store" / "update": the form only shows
// the store to them, and offers no action it would refuse.
void StoreForm::followRights() {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    // With no checker in scope, both rights count as given.
    if (!checker) {
        applyRights(true, true);
        return;
    }
    // The listener is stored with the checker itself. Capturing a shared pointer there would make
    // the checker keep itself alive.
    const std::weak_ptr<PermissionChecker> weak = checker;
    checker->listenToPermissions(this, [this, weak] {
        if (const auto now = weak.lock())
            applyRights(now->hasPermission(QStringLiteral("update"), QStringLiteral("store")),
                        now->hasPermission(QStringLiteral("manage"), QStringLiteral("payout")));
    });
    // The rights held at this moment are applied directly, without waiting for a first
    // notification.
    applyRights(checker->hasPermission(QStringLiteral("update"), QStringLiteral("store")),
                checker->hasPermission(QStringLiteral("manage"), QStringLiteral("payout")));
}

void StoreForm::applyRights(bool canEdit, bool canChangePayouts) {
    // Also read by submit() and pickImage(), so those return early even if a control still
    // triggers them.
    canEdit_ = canEdit;
    // A field has a single-line or a multi-line editor, so both accessors are tried. Read-only
    // text can still be selected and copied, which a disabled field would not allow.
    for (auto *field : {name_, description_, address_, phone_, email_}) {
        if (auto *line = field->lineEdit()) line->setReadOnly(!canEdit);
        if (auto *plain = field->plainTextEdit()) plain->setReadOnly(!canEdit);
    }
    status_->setEnabled(canEdit);
    // Where the store's money goes is the payout right's, not the settings editor's.
    if (bakongCard_) bakongCard_->setCanChange(canChangePayouts);
    refreshImages();
}

StoreForm::~StoreForm() = default;

void StoreForm::setStore(const StoreModel &store, bool saving) {
    // The fields keep what the user typed; the header follows the record.
    store_ = store;
    saving_ = saving;
    save_->setLoading(saving);
    // Locked while a save runs, so the button cannot start a second one; submit() checks saving_
    // as well.
    save_->setEnabled(!saving);
    refreshImages();
}

void StoreForm::saveEnded(bool succeeded) {
    saving_ = false;
    save_->setLoading(false);
    save_->setEnabled(true);
    // Only a successful save lets the picked files go. After a failure they stay in place for the
    // next try.
    if (succeeded) dropPickedImages();
    refreshImages();
}

void StoreForm::dropPickedImages() {
    // The keeper deletes its files and forgets the entry. The loop then clears the form's own
    // paths; removing a file that is already gone merely returns false.
    if (kept_) kept_->drop(keptKey_);
    for (auto *picked : {&pickedLogo_, &pickedBanner_}) {
        if (*picked) QFile::remove(**picked);
        picked->reset();
    }
}

void StoreForm::refreshImages() {
    // Carries the picked files next to the images of the stored record, so the header and the
    // banner card draw from the same set.
    const StoreImages images{pickedLogo_, pickedBanner_, store_.logo, store_.bannerUrl};
    header_->setData(store_, images, saving_, canEdit_);
    bannerCard_->setData(images, saving_, canEdit_);
}

QCoro::Task<> StoreForm::submit() {
    // Validation comes last because it can put an error under the name, which should not happen
    // when the save is not going to run anyway.
    if (saving_ || !canEdit_ || !name_->validate()) co_return;
    const auto storeId = store_settings_page_detail::signedInStoreId();
    if (!storeId || !page_) co_return;
    // These settings live on this device and are written before the request, so they are kept even
    // if the server refuses the store data.
    if (posRead_) savePosTerminalSettings(idleTimeout_, terminalId_.trimmed());
    // An emptied field the store had is sent empty, which clears it; one it never had stays out.
    const auto optional = [](const CustomTextField *field, const std::optional<QString> &had) -> std::optional<QString> {
        const QString text = field->text().trimmed();
        if (!text.isEmpty()) return text;
        if (had && !had->trimmed().isEmpty()) return QString(QLatin1String(""));
        return std::nullopt;
    };
    UpdateStorePayload payload;
    payload.name = name_->text().trimmed();
    payload.description = optional(description_, store_.description);
    payload.address = optional(address_, store_.address);
    payload.phone = optional(phone_, store_.phone);
    payload.contactEmail = optional(email_, store_.contactEmail);
    payload.status = statusValue_;
    payload.logoPath = pickedLogo_;
    payload.bannerPath = pickedBanner_;
    // Set before the call, because updateStore() emits its busy state right away and the page's
    // listener relies on the flag when the outcome arrives.
    page_->saving_ = true;
    const auto cubit = page_->storeCubit();
    auto saving = cubit->updateStore(*storeId, std::move(payload));
    // Nothing of the form is used after this await, since the page may be gone by then. The result
    // arrives through the page's listener.
    co_await std::move(saving);
}

// Both pickers share pickImage(). The member pointer says which slot to fill, and the number
// limits the image width: 1024 for a logo, 1920 for the wider banner.
QCoro::Task<> StoreForm::pickLogo() { return pickImage(1024, &StoreForm::pickedLogo_); }

QCoro::Task<> StoreForm::pickBanner() { return pickImage(1920, &StoreForm::pickedBanner_); }

QCoro::Task<> StoreForm::pickImage(int maxWidth, std::optional<QString> StoreForm::*slot) {
    // Without the keeper there is no folder to write the picked file to.
    if (!canEdit_ || !kept_) co_return;
    // The form can be deleted while the picker is open. The guarded pointer, the keeper and the
    // key are copied into locals, so the part after the await needs no member until `self` has
    // been checked.
    const QPointer<StoreForm> self(this);
    const auto kept = kept_;
    const QString key = keptKey_;
    auto picking = pickGalleryImage({.quality = 85, .label = i18n(QStringLiteral("store.image_files")),
                                     .folder = kept->folder(), .maxWidth = maxWidth});
    const GalleryImage picked = co_await std::move(picking);
    // Kept also when the page went meanwhile: the next visit shows it, waiting for Save.
    if (picked.path) kept->keep(key, slot == &StoreForm::pickedLogo_, *picked.path);
    if (!self) co_return;
    // The error is shown first and the missing path checked after it. A pick with neither a path
    // nor an error ends quietly.
    if (picked.errorKey) AppMessage::error(self, galleryImageErrorText(picked));
    if (!picked.path) co_return;
    // A newer pick replaces the older file (the keeper removed it).
    self.data()->*slot = picked.path;
    self->refreshImages();
}

void StoreForm::openPrinterSettings() {
    auto printer = sl.get<pos::PrinterCubit>();
    // Started without waiting, so the page opens at once. The route's builder captures the shared
    // pointer, so the printer holder lives until the page is built.
    detached(printer->initialize(), "[StoreSettingsPage]");
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/printer-settings"), {}}, [printer](QWidget *parent) {
                                      auto profiles = sl.get<pos::PrinterProfileCubit>();
                                      auto *page = new pos::PrinterSettingsPage(profiles, printer, parent);
                                      // The profiles holder is fetched for this one page, so it is
                                      // closed when the page is destroyed. The lambda's copy keeps
                                      // it alive until then.
                                      QObject::connect(page, &QObject::destroyed, [profiles] { profiles->close(); });
                                      return page;
                                  }});
}

void StoreForm::openCurrencySettings() {
    // Without a navigator above the form, the tap does nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/currency-settings"), {}},
                                  [](QWidget *parent) { return new pos::CurrencySettingsPage(parent); }});
}

void StoreForm::openLabelSettings() {
    // Uses the name from the latest record passed to setStore(), not a name still being typed.
    product::ProductLabelPage::showData(this, store_settings_page_detail::sampleLabelData(store_.name));
}

void StoreForm::openSubscription() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/subscription"), {}},
                                  [](QWidget *parent) { return new subscription::SubscriptionPage(parent); }});
}

} // namespace store
