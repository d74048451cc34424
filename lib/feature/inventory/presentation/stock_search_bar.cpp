/*
 * Builds the search field, the strip of recent photos and the results banner, and keeps them in
 * step with the search cubit. User actions go to the cubit as calls; it answers with a new state,
 * and render compares that with the previous one and touches what changed. The photo and scanner
 * paths are coroutines that wait for a sheet, a file dialog or a scanner page. They hold a
 * QPointer to the bar, which may be destroyed during such a wait, and test it before using a
 * member again.
 */
#include "feature/inventory/presentation/stock_search_bar.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/retranslate.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/photo_source_sheet.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/product/domain/product_repository.h"
#include "shared/gallery_image_picker.h"
#include "shared/recent_image_chip.h"
#include "shared/search_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <utility>

namespace inventory {

namespace {

constexpr const char *kSearchLog = "[StockSearch]";

constexpr QChar kImageSearchGlyph{0xE43F};

// Built on the first call and kept until the program ends, so a reference to it stays valid for
// the callers.
const AppColorScheme &searchColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// The colour is taken by value, so setting the alpha leaves the caller's colour as it was.
QString rgba(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// Mixes the four channels linearly: t = 0 gives from, t = 1 gives to. An alpha going from 0.7 to
// 0.85 is 0.775 at t = 0.5. Keep t within 0 to 1, since fromRgbF expects channels in that range.
QColor blend(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// The cross is a character of the icon font, so the font has to be set for it to appear, and the
// font's pixel size is the size of the mark. The parent owns the button.
QToolButton *closeMark(const QString &name, int size, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString(icon_glyph::close));
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                              .arg(searchColors().onSurfaceVariant.name()));
    return button;
}

// An empty result is no error for the caller: the constructor then disables the search box.
std::shared_ptr<product::ProductRepository> locatorProducts() {
    if (auto products = sl.maybeGet<product::ProductRepository>()) return products;
    qWarning().noquote() << kSearchLog << "no product repository registered";
    return {};
}

// A strip too low for a scroll bar: an ordinary wheel turn moves it sideways.
class SidewaysScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override {
        const QPoint turn = event->angleDelta();
        // A turn that already has a sideways part, as from a touchpad, keeps the normal handling.
        if (turn.x() != 0 || turn.y() == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        QScrollBar *sideways = horizontalScrollBar();
        // Turning the wheel away from the user gives a positive y, so the minus sign moves the
        // strip back towards its start. setValue() clamps to the bar's range, so the two ends need
        // no check.
        sideways->setValue(sideways->value() - turn.y() / 2);  // a notch moves 60 px
        // When the chips fit, the range is empty and the event is ignored; Qt then offers it to
        // the parent, which can scroll instead.
        event->setAccepted(sideways->minimum() < sideways->maximum());
    }
};

} // namespace

// The barcode and photo buttons: a square whose fill and mark ease between the normal and the
// active look.
class SearchActionButton final : public QToolButton {
public:
    SearchActionButton(QChar glyph, const QString &name, const QString &tooltipKey, QWidget *parent)
        : QToolButton(parent) {
        setObjectName(name);
        setToolTip(i18n(tooltipKey));
        // The key is captured by value, because the reference parameter is gone once the
        // constructor returns.
        onLanguageChange(this, [this, tooltipKey] { setToolTip(i18n(tooltipKey)); });
        setText(QString(glyph));
        QFont font(materialIconFontFamily());
        font.setPixelSize(18);
        setFont(font);
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(200);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { paintLook(value.toDouble()); });
        // The animation reports no value until setActive() starts it, so the normal look is
        // painted by hand.
        paintLook(0.0);
    }

    bool isActive() const { return active_; }
    // Eases from the current progress and not from a fixed end, so a change of mind midway makes
    // no jump: switched off at 0.6, the look runs from 0.6 back to 0.
    void setActive(bool on) {
        // rebuildPhotos() calls this whenever the photos change; an unchanged value must not
        // restart the animation.
        if (on == active_) return;
        active_ = on;
        // The class is defined in this source file alone, so code elsewhere can read the state
        // through this property.
        setProperty("active", on);
        animation_->stop();
        animation_->setStartValue(progress_);
        animation_->setEndValue(on ? 1.0 : 0.0);
        animation_->start();
    }

private:
    void paintLook(double t) {
        // Remembered for setActive(), which starts the next run from here.
        progress_ = t;
        const auto &c = searchColors();
        QColor normalFill = c.surfaceContainerHighest;
        normalFill.setAlphaF(0.7);
        QColor activeFill = c.primaryContainer;
        activeFill.setAlphaF(0.85);
        // The mixed fill is passed to rgba() together with its own alpha, because name() would
        // drop the transparency; the mark is opaque and can use name().
        setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: %1; color: %2; }")
                          .arg(rgba(blend(normalFill, activeFill, t), blend(normalFill, activeFill, t).alphaF()),
                               blend(c.onSurfaceVariant, c.primary, t).name()));
    }

    QVariantAnimation *animation_ = nullptr;
    bool active_ = false;
    double progress_ = 0.0;
};

StockSearchBar::StockSearchBar(StockListTarget target, QWidget *parent, std::shared_ptr<product::ProductRepository> products)
    : QWidget(parent) {
    setObjectName(QStringLiteral("StockSearchBar"));
    if (!products) products = locatorProducts();
    // Read before the move below, which leaves products empty.
    const bool searchable = products != nullptr;
    cubit_ = std::make_shared<StockSearchCubit>(std::move(products), std::move(target));
    const auto &c = searchColors();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(8);

    auto *box = new SearchBox(SearchBox::Look::outlined, QStringLiteral("stockSearchBox"), QStringLiteral("stockSearchField"),
                              i18n(QStringLiteral("inventory_page.search.hint")), this);
    box->setMinimumHeight(46);
    field_ = box->field();
    setTranslatedText(field_, QStringLiteral("inventory_page.search.hint"));
    clear_ = closeMark(QStringLiteral("stockSearchClear"), 18, box);
    box->addClearButton(clear_);
    scan_ = new SearchActionButton(icon_glyph::scanFrame, QStringLiteral("stockBarcodeButton"),
                                   QStringLiteral("shared_widgets.barcode_scanner.title"), box);
    photo_ = new SearchActionButton(icon_glyph::camera, QStringLiteral("stockPhotoButton"),
                                    QStringLiteral("product.list.search_by_image_tooltip"), box);
    box->addButtons({scan_, photo_});
    // Without a repository the cubit has nothing to ask, so the box is disabled, and with it the
    // buttons created as its children.
    box->setEnabled(searchable);
    column->addWidget(box);

    auto *strip = new SidewaysScrollArea(this);
    strip->setObjectName(QStringLiteral("stockRecentPhotos"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(40);
    // Lets the row follow its content as chips are added later; otherwise it would keep the size
    // it had when set.
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It scrolls sideways by the wheel; a scroll bar would not fit in its height.
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below takes ownership.
    strip_ = new QWidget;
    strip_->setObjectName(QStringLiteral("stockRecentPhotoRow"));
    auto *chips = new QHBoxLayout(strip_);
    chips->setContentsMargins(0, 4, 0, 4);
    chips->setSpacing(8);
    strip->setWidget(strip_);
    strip->hide();
    stripArea_ = strip;
    column->addWidget(strip);

    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("stockImageResultsBanner"));
    banner_->setStyleSheet(QStringLiteral("#stockImageResultsBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(rgba(c.primaryContainer, 0.4), rgba(c.primary, 0.3)));
    auto *bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(10, 6, 4, 6);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(picker_parts::glyph(kImageSearchGlyph, c.primary, 18, banner_));
    auto *bannerText = new QLabel(banner_);
    setTranslatedText(bannerText, QStringLiteral("inventory_page.search.image_results_banner"));
    bannerText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.primary.name()));
    bannerText->setWordWrap(true);
    bannerRow->addWidget(bannerText, 1);
    auto *bannerClose = closeMark(QStringLiteral("stockImageResultsClose"), 18, banner_);
    bannerRow->addWidget(bannerClose);
    banner_->hide();
    column->addWidget(banner_);

    // textEdited reports the user's edits and not setText(), so render() can write a product name
    // into the field without starting a typed search.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { cubit_->nameSearchChanged(text); });
    connect(clear_, &QToolButton::clicked, this, [this] { clearSearch(); });
    connect(scan_, &QToolButton::clicked, this, [this] { detached(scanBarcodeAndSearch(), kSearchLog); });
    connect(photo_, &QToolButton::clicked, this, [this] { detached(openCameraSheet(), kSearchLog); });
    connect(bannerClose, &QToolButton::clicked, this, [this] { cubit_->closeImageResults(); });

    // Registered once the widgets exist, because render() works on them.
    cubit_->listen(this, [this](const StockSearchState &previous, const StockSearchState &now) { render(previous, now); });
}

StockSearchBar::~StockSearchBar() {
    // The window is never left blocked by a search that outlives the page.
    if (cubit_->state().isSearching) CustomLoader::dismiss();
    // A running search keeps the cubit alive beyond this widget. Closing it makes that search drop
    // its answer, since it tests isClosed() after the wait.
    cubit_->close();
}

// clear() does not emit textEdited, so the cubit is told by hand; blank text makes it reload the
// full list at once.
void StockSearchBar::clearSearch() {
    field_->clear();
    cubit_->nameSearchChanged(QString());
}

void StockSearchBar::render(const StockSearchState &previous, const StockSearchState &state) {
    // Acting on the change of the flag pairs one show with one dismiss, while a state that differs
    // in text or photos alone leaves the loader as it is.
    if (previous.isSearching != state.isSearching) {
        if (state.isSearching) CustomLoader::show(i18n(QStringLiteral("product.list.searching")));
        else CustomLoader::dismiss();
    }
    // The notice stays in the state after it was shown, so it counts as new only when it differs
    // from the previous one; its serial makes a repeated message differ.
    if (state.notice && state.notice != previous.notice) {
        const QString text = i18n(state.notice->key, {{QStringLiteral("error"), state.notice->error}});
        if (state.notice->kind == StockSearchNotice::Kind::info) AppMessage::info(this, text);
        else AppMessage::error(this, text);
    }
    // While the user types, the state holds just what the field holds, so the field is not
    // rewritten and the cursor stays where it is.
    if (state.searchText != field_->text()) {
        // A barcode result names its product here; this starts no typed search.
        field_->setText(state.searchText);
        field_->setCursorPosition(int(state.searchText.size()));
    }
    if (previous.photos != state.photos) rebuildPhotos(state);
}

void StockSearchBar::rebuildPhotos(const StockSearchState &state) {
    const auto &photos = state.photos;
    auto *row = static_cast<QHBoxLayout *>(strip_->layout());
    picker_parts::clear(row);
    // The chips call back through plain functions, which Qt does not disconnect when the bar goes,
    // so both test this pointer first.
    QPointer<StockSearchBar> self(this);
    addRecentImageChips(
        row, photos, strip_,
        [self](const ImageFile &file) {
            if (self) detached(self->cubit_->searchByImage(file), kSearchLog);
        },
        [self](const ImageFile &file) {
            if (self) detached(self->cubit_->removeRecentImage(file), kSearchLog);
        });
    stripArea_->setVisible(!photos.files.isEmpty());
    // Banner and camera button follow the active photo, while the strip above shows whenever
    // photos are left, even with none active.
    banner_->setVisible(photos.active.has_value());
    photo_->setActive(photos.active.has_value());
}

QCoro::Task<void> StockSearchBar::openCameraSheet() {
    QPointer<StockSearchBar> self(this);
    auto *choice = new PhotoSourceSheet({QStringLiteral("InventoryCameraSourceSheet"), QStringLiteral("stockPhotoFromCamera"),
                                         QStringLiteral("stockPhotoFromGallery")});
    auto *sheet = ModalSheet::show(this, choice, {.showDragHandle = true});
    auto choosing = sheet->result();
    const QVariant chosen = co_await std::move(choosing);
    // The bar is tested first because nothing of it may be used once it is gone; an invalid
    // variant means the sheet gave no choice.
    if (!self || !chosen.isValid()) co_return;
    // Either source opens the image file picker on this system.
    auto picking = pickImage();
    co_await std::move(picking);
}

QCoro::Task<void> StockSearchBar::pickImage() {
    QPointer<StockSearchBar> self(this);
    const auto dialogs = PluginRegistry::instance().find<FileDialogs>();
    if (!dialogs) {
        qWarning().noquote() << kSearchLog << "no image picker on this system";
        co_return;
    }
    auto asking = dialogs->openFiles({i18n(QStringLiteral("product.list.image")), galleryImageExtensions()}, false);
    const QStringList paths = co_await std::move(asking);
    // An empty list means that no file was chosen, which ends the search without a message.
    if (!self || paths.isEmpty()) co_return;
    const std::optional<ImageFile> file = self->searchableCopy(paths.first());
    // searchableCopy() has already told the user why, so nothing is added here.
    if (!file) co_return;
    // Held by the coroutine itself, so the cubit stays alive if the bar is destroyed while the
    // search runs.
    auto cubit = cubit_;
    auto searching = cubit->searchByImage(*file);
    co_await std::move(searching);
}

std::optional<ImageFile> StockSearchBar::searchableCopy(const QString &picked) {
    auto copy = searchCopies_.copyOf(picked);
    // copyOf() gives either the usable file or the text of its refusal; the text goes to the user
    // here.
    if (const auto *refusal = std::get_if<QString>(&copy)) {
        AppMessage::error(this, *refusal);
        return std::nullopt;
    }
    return std::get<ImageFile>(copy);
}

QCoro::Task<void> StockSearchBar::scanBarcodeAndSearch() {
    QPointer<StockSearchBar> self(this);
    auto scanning = BarcodeScannerPage::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    // Without a code there is nothing to look up, and the state stays untouched.
    if (!self || !code) co_return;
    auto searching = searchScannedCode(*code);
    co_await std::move(searching);
}

// The code is taken by value because a coroutine can outlive the caller's string; the local cubit
// pointer likewise outlives the bar.
QCoro::Task<void> StockSearchBar::searchScannedCode(QString code) {
    auto cubit = cubit_;
    auto searching = cubit->searchByBarcode(std::move(code));
    co_await std::move(searching);
}

} // namespace inventory

#include "moc_stock_search_bar.cpp"
