/*
 * Draws one variant as a card and passes what the user does on it to the owning section. The card
 * keeps the row's local id rather than the row, so each redraw is handed the current row and its
 * flags, while selection, busy state and the draft product are read from the section. Clicks and
 * typed text go to the section by local id or card pointer, and the card itself changes no row.
 * Construction builds the fixed controls, and a refresh must follow to fill the picture, texts,
 * selection frame and coin badge. The typed fields stand apart: price text and currency arrive
 * through their own setters, and stock text is set once at construction.
 */
#include "feature/product/presentation/widgets/variant_row_card.h"

#include "shared/coin_icon.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/glyph_button.h"
#include "core/widgets/number_input.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product::variant_section_detail {

namespace look = create_look;

namespace {

constexpr QChar kImageGlyph{0xE3F4};
constexpr QChar kCameraGlyph{0xE412};
constexpr QChar kRetryGlyph{0xE5D5};
// Side of the square thumbnail in pixels. The veil's spinner is centred from it, (52 - 22) / 2 =
// 15, and the veil's ring uses a fixed inset of 15 to land on the same spot, so a new size here
// needs a new inset there.
constexpr int kThumbSize = 52;

// Scalars become their plain text, null becomes an empty string, and a nested array or object is
// shown as its JSON text.
QString attributeValueText(const Json &value) {
    if (auto text = json::scalarText(value)) return *text;
    return value.is_null() ? QString() : QString::fromUtf8(json::dump(value));
}

// Name and value of each attribute, in the JSON object's own iteration order. A row with no
// attributes, or whose attributes are not an object, gives an empty list.
QList<QPair<QString, QString>> attributePairs(const VariantEditModel &row) {
    QList<QPair<QString, QString>> pairs;
    // items() also walks arrays, with the indexes as names, so anything but an object is turned
    // away before the loop.
    if (!row.attributes || !row.attributes->get().is_object()) return pairs;
    for (const auto &[name, value] : row.attributes->get().items())
        pairs.append({QString::fromStdString(name), attributeValueText(value)});
    return pairs;
}

} // namespace

// The attributes as one line of plain text, such as "Color: Red  ·  Size: M", for places without
// room for chips.
QString attributeLine(const VariantEditModel &row) {
    QStringList parts;
    for (const auto &[name, value] : attributePairs(row)) parts << name + QStringLiteral(": ") + value;
    return parts.isEmpty() ? QStringLiteral("No attributes") : parts.join(QStringLiteral("  ·  "));
}

namespace {

// The coins a row's price is worth, 0 when no badge shows.
qint64 rowCoins(const VariantEditModel &row, const std::optional<Product> &product) {
    // A borrowed pointer into the product, used during this call and not kept; null when there is
    // no product or it has no coin settings.
    const ProductCoinConfig *config = product && product->coinConfig ? product->coinConfig.get() : nullptr;
    const bool productOffersCoins = config && config->coinEnabled && config->coinPrice > 0;
    // The row's own switch wins in both directions. Only when it is unset does the product decide,
    // and that takes both an enabled config and a coin price above zero.
    if (!row.coinEnabled.value_or(productOffersCoins)) return 0;
    // A coin price on the row overrides anything worked out from its money price. Fractions are
    // cut, so 12.9 gives 12, and NaN or infinity gives 0 because neither can be cast to an
    // integer.
    if (row.coinPrice) return std::isfinite(*row.coinPrice) ? static_cast<qint64>(std::trunc(*row.coinPrice)) : 0;
    // Without product settings a price unit counts as 100 coins: 1.25 gives 125. Rounding comes
    // before the cast, since a product such as 0.29 * 100 can land just under 29 and would
    // otherwise lose a coin.
    if (!config) return static_cast<qint64>(MoneyFormatter::roundTo(row.price * 100.0, 0));
    return coinForPrice(*config, row.price);
}

// What the thumbnail draws: a picked file, else the row's first stored image (a product image's
// address when the product has it), else nothing.
struct ThumbSource {
    // At most one of the two is filled; with both empty the thumbnail shows its placeholder.
    QString localPath;
    QString url;
};

// Sources are tried in order: the picked file, the first image id that is not blank, then the
// row's own image value. A picked file that cannot be read back from its JSON is passed over and
// the stored images are tried.
ThumbSource thumbSource(const VariantEditModel &row, const std::optional<Product> &product) {
    if (row.imageFile)
        if (auto file = pickedFileFromJson(row.imageFile->get())) return {file->path, {}};
    QString reference;
    if (row.imageIds)
        for (const QString &id : *row.imageIds)
            if (!id.trimmed().isEmpty()) {
                // Ids are trimmed here and on the product's side below, so stray spaces do not
                // spoil the match.
                reference = id.trimmed();
                break;
            }
    // Reached with an empty reference when the row has no ids or all of them are blank.
    if (reference.isEmpty() && row.image) reference = attributeValueText(row.image->get()).trimmed();
    if (reference.isEmpty()) return {};
    // The reference may be an image id or an address, so the product's images are searched by id
    // first and by address second. An id match anywhere in the list therefore beats an address
    // match nearer its start.
    if (product) {
        const auto &images = product->images;
        auto found = std::find_if(images.begin(), images.end(), [&](const ImageEmbed &image) {
            return image.imageId.value_or(QString()).trimmed() == reference;
        });
        if (found == images.end())
            found = std::find_if(images.begin(), images.end(),
                                 [&](const ImageEmbed &image) { return image.url.trimmed() == reference; });
        if (found != images.end() && !found->url.trimmed().isEmpty()) return {{}, found->url.trimmed()};
    }
    // No product image supplied an address, either because none matched or because the match had a
    // blank one, so the reference itself serves as the address.
    return {{}, reference};
}

} // namespace

// The given style must be empty or end with a semicolon, because more rules are appended to it.
// Those come last and win, so a background or border passed in has no effect; a label that needs
// one must have its style sheet set again afterwards, as the attribute chips do.
QLabel *plainLabel(const QString &text, const QString &name, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    return label;
}

// Ends with a semicolon so that callers can append further rules directly.
QString mutedCss(int px) {
    return QStringLiteral("color:%1;font-size:%2px;").arg(look::css(look::colors().onSurfaceVariant)).arg(px);
}

// The tooltip doubles as the accessible name, since the button shows a glyph and no text a screen
// reader could use.
QPushButton *glyphButton(QChar glyph, const QString &name, const QString &tooltip, const QColor &color, QWidget *parent) {
    auto *button = roundGlyphButton(glyph, color, 32,
                                    {.hover = look::tint(color, 0.12), .pressed = look::tint(color, 0.2)}, parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // Without the icon font a plain mark stands in.
    if (button->icon().isNull())
        button->setText(glyph == kEditGlyph ? QStringLiteral("✎") : glyph == kRowDeleteGlyph ? QStringLiteral("🗑") : QStringLiteral("✕"));
    return button;
}

QPushButton *textButton(const QString &text, const QString &name, bool filled, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    const QColor primary = look::colors().primary;
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;padding:6px 16px;}"
                                "QPushButton:disabled{background:%3;}")
                     .arg(look::css(primary), look::css(look::colors().onPrimary), look::css(look::tint(primary, 0.4)))
               : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;border-radius:18px;"
                                "padding:6px 16px;}QPushButton:disabled{color:%2;border-color:%2;}")
                     .arg(look::css(primary), look::css(look::tint(primary, 0.4))));
    return button;
}

// The dark veil over a busy thumbnail: a ring at the upload's fraction, or turning while there
// is none yet.
class ThumbVeil final : public QWidget {
public:
    ThumbVeil(double progress, bool failed, QWidget *parent) : QWidget(parent), progress_(progress), failed_(failed) {
        // Clicks fall through to the thumbnail button underneath, so a failed upload can be
        // retried by clicking the picture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(failed ? QStringLiteral("variantThumbRetry") : QStringLiteral("variantThumbBusy"));
        // Written as a negated comparison so that NaN counts as no progress too, the same test
        // paintEvent uses. Spinner and ring thus never show together.
        if (!failed && !(progress > 0)) {
            auto *spinner = new BusySpinner(22, Qt::white, this);
            spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
            spinner->move((kThumbSize - 22) / 2, (kThumbSize - 22) / 2);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawRoundedRect(rect(), 8, 8);
        // On a 52 pixel thumbnail an inset of 15 leaves a 22 pixel square, the size and place of
        // the spinner.
        const QRectF ring = QRectF(rect()).adjusted(15, 15, -15, -15);
        if (failed_) {
            const QIcon retry = materialGlyphIcon(kRetryGlyph, Qt::white, 22);
            // If the glyph icon cannot be made, the dark veil alone remains.
            if (!retry.isNull()) retry.paint(&painter, ring.toRect().adjusted(-2, -2, 2, 2));
            return;
        }
        if (!(progress_ > 0)) return;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at the top, 90 * 16, and the negative span runs clockwise: progress 0.25
        // gives -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(std::clamp(progress_, 0.0, 1.0) * 360 * 16));
    }

private:
    double progress_;
    bool failed_;
};

// The square picture at a row's start; a click on it picks a photo.
class VariantThumb final : public QPushButton {
public:
    explicit VariantThumb(QWidget *parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("variantThumbnail"));
        setFixedSize(kThumbSize, kThumbSize);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setStyleSheet(QStringLiteral("QPushButton#variantThumbnail{background:%1;border:1px solid %2;border-radius:8px;}")
                          .arg(look::css(look::tint(look::colors().onSurfaceVariant, 0.06)), look::css(look::colors().outlineVariant)));
    }

    // Rebuilds the layers from scratch when the source or flags differ from what is shown: the
    // picture first, then either the veil or the camera badge on top. A card refresh that changes
    // neither leaves the children alone, so a network picture is not created again each time.
    void display(const ThumbSource &source, const RowFlags &flags) {
        // The picture_ test lets the first call through, when an empty source with default flags
        // would look already drawn.
        if (source.localPath == shown_.localPath && source.url == shown_.url && flags == flags_ && picture_) return;
        shown_ = source;
        flags_ = flags;
        // Deleted at once rather than later, so old layers never lie under or over the new ones.
        // picture_ pointed at one of them and is cleared next.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete child;
        picture_ = nullptr;
        if (!source.localPath.isEmpty()) {
            auto *picture = new QLabel(this);
            picture->setObjectName(QStringLiteral("variantThumbFile"));
            const QPixmap file(source.localPath);
            // The file is scaled until it covers the square and the overflow is cut from the right
            // or bottom: 600 by 300 becomes 104 by 52, of which the left 52 are kept. A file that
            // does not load leaves an empty label over the button's background.
            if (!file.isNull())
                picture->setPixmap(file.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                       .copy(QRect(QPoint(0, 0), size())));
            picture_ = picture;
        } else if (!source.url.isEmpty()) {
            AppNetworkImageOptions options;
            options.width = kThumbSize;
            options.height = kThumbSize;
            options.fit = ImageFit::cover;
            auto *picture = new AppNetworkImage(source.url, options, this);
            picture->setObjectName(QStringLiteral("variantThumbImage"));
            picture->setProperty("url", source.url);
            picture_ = picture;
        } else {
            auto *placeholder = look::glyphLabel(kImageGlyph, 24, look::tint(look::colors().onSurfaceVariant, 0.5), this);
            placeholder->setObjectName(QStringLiteral("variantThumbPlaceholder"));
            picture_ = placeholder;
        }
        // The picture covers the whole button and would otherwise stand between the mouse and it.
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_->setGeometry(rect());
        // Busy wins over failed, so a retry under way shows its progress and not the retry mark of
        // the attempt before.
        if (flags.busy || flags.failed) {
            (new ThumbVeil(flags.progress, !flags.busy && flags.failed, this))->setGeometry(rect());
        } else {
            auto *badge = look::glyphLabel(kCameraGlyph, 12, Qt::white, this);
            badge->setObjectName(QStringLiteral("variantThumbCamera"));
            badge->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;color:white;")
                                     .arg(look::css(look::colors().primary)));
            badge->setGeometry(kThumbSize - 20, kThumbSize - 20, 18, 18);
        }
        // Children added to a parent that is already visible stay hidden until shown, which is the
        // case for each rebuild after the card first appears.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->QWidget::show();
    }

private:
    // The source and flags the present children were built from, compared on the next display
    // call.
    ThumbSource shown_;
    RowFlags flags_;
    QWidget *picture_ = nullptr;
};

// The constructor leaves the price field empty and refresh does not touch it, so the price text
// comes in through here. As this text does not come from typing, priceEdited_ is cleared with it.
void VariantRowCard::setPriceText(const QString &text) {
    priceEdited_ = false;
    price_->number()->setText(text);
}

// Takes only the local id and the stock text from the row; the rest waits for refresh. The section
// is both parent and the target of the handlers, so it must outlive the card, which Qt's ownership
// of children provides.
VariantRowCard::VariantRowCard(VariantManagementSection *section, const VariantEditModel &row)
    : QFrame(section), section_(section), localId_(row.localId) {
    setObjectName(QStringLiteral("variantRow"));
    setProperty("localId", row.localId);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 8, 12);
    column->setSpacing(10);

    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    select_ = new QCheckBox(this);
    select_->setObjectName(QStringLiteral("variantSelect"));
    // clicked comes from the user and not from setChecked, so neither the correction below nor the
    // one in refresh toggles the selection again.
    connect(select_, &QCheckBox::clicked, this, [this] {
        section_->toggleSelected(localId_);
        select_->setChecked(section_->selected_.contains(localId_));  // a row without an id is never selected
    });
    first->addWidget(select_, 0, Qt::AlignTop);
    thumb_ = new VariantThumb(this);
    // The id is passed by value, here and for the edit and delete buttons, so the running task has
    // its own copy even if the card is removed meanwhile.
    connect(thumb_, &QPushButton::clicked, this, [this] {
        detached(section_->pickAndUploadImage(localId_), "[VariantSection]");
    });
    first->addWidget(thumb_, 0, Qt::AlignTop);
    texts_ = new QWidget(this);
    texts_->setObjectName(QStringLiteral("variantTexts"));
    (new QVBoxLayout(texts_))->setContentsMargins(0, 0, 0, 0);
    first->addWidget(texts_, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    edit_ = glyphButton(kEditGlyph, QStringLiteral("variantEdit"), i18n(QStringLiteral("common.edit")),
                        look::colors().primary, this);
    connect(edit_, &QPushButton::clicked, this, [this] {
        detached(section_->openEditSheet(localId_), "[VariantSection]");
    });
    buttons->addWidget(edit_);
    auto *remove = glyphButton(kRowDeleteGlyph, QStringLiteral("variantDelete"), i18n(QStringLiteral("common.delete")),
                               look::colors().error, this);
    connect(remove, &QPushButton::clicked, this, [this] {
        detached(section_->confirmDelete(localId_), "[VariantSection]");
    });
    buttons->addWidget(remove);
    buttons->addStretch(1);
    first->addLayout(buttons);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    auto *priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(4);
    pill_ = new CurrencyPill;
    // The input currency belongs to the section, so the pill on one card switches it there and not
    // for this row alone.
    connect(pill_, &QAbstractButton::clicked, section_, &VariantManagementSection::toggleInputCurrency);
    CFieldOptions priceOptions;
    priceOptions.label = i18n(QStringLiteral("product.edit.variants.field_price"));
    priceOptions.keyboard = CFieldKeyboard::decimal;
    priceOptions.prefixText = QStringLiteral("$");
    priceOptions.suffix = pill_;
    // Equal minimum and maximum hold the pill at the size it asks for, whatever width the field
    // gets.
    priceOptions.suffixMinimum = pill_->sizeHint();
    priceOptions.suffixMaximum = pill_->sizeHint();
    // A default rule to start with; refreshCurrency puts the current currency's rule in its place.
    priceOptions.number = TypedNumberRule{};
    price_ = new CField(std::move(priceOptions), QString(),
                        [this](const QString &text) { section_->priceEdited(this, text); }, this);
    price_->setObjectName(QStringLiteral("variantPrice"));
    // Found by the object name the field gives its prefix label, so the two names must stay the
    // same. A miss gives null, which refreshCurrency allows for.
    pricePrefix_ = price_->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"));
    connect(price_->lineEdit(), &QLineEdit::returnPressed, this, [this] { section_->priceCompleted(this); });
    priceColumn->addWidget(price_);
    coinBadge_ = new QFrame(this);
    coinBadge_->setObjectName(QStringLiteral("variantCoinBadge"));
    coinBadge_->setStyleSheet(QStringLiteral("QFrame#variantCoinBadge{background:#FFF8E1;border:1px solid #FFE082;"
                                             "border-radius:10px;}"));
    auto *coinLine = new QHBoxLayout(coinBadge_);
    coinLine->setContentsMargins(6, 2, 8, 2);
    coinLine->setSpacing(4);
    coinLine->addWidget(new CoinIcon(14, coinBadge_));
    coinAmount_ = plainLabel(QString(), QStringLiteral("variantCoinAmount"),
                             QStringLiteral("color:#8D6E00;font-size:12px;font-weight:600;"), coinBadge_);
    coinLine->addWidget(coinAmount_);
    priceColumn->addWidget(coinBadge_, 0, Qt::AlignLeft);
    second->addLayout(priceColumn, 1);

    CFieldOptions stockOptions;
    stockOptions.label = i18n(QStringLiteral("product.edit.variants.field_stock"));
    stockOptions.keyboard = CFieldKeyboard::integer;
    stockOptions.number = TypedNumberRule{.decimals = 3};  // stock may be counted in a unit with parts
    // The text is set once, at construction. refresh changes only whether the field can be edited,
    // so a redraw while the user types does not overwrite the input.
    stock_ = new CField(std::move(stockOptions), stockText(row.stock),
                        [this](const QString &text) { section_->stockEdited(this, text); }, this);
    stock_->setObjectName(QStringLiteral("variantStock"));
    stock_->lineEdit()->installEventFilter(this);
    second->addWidget(stock_, 1, Qt::AlignTop);
    column->addLayout(second);
}

bool VariantRowCard::eventFilter(QObject *watched, QEvent *event) {
    // The server keeps a saved variant's stock; the field says so when touched.
    if (watched == stock_->lineEdit() && event->type() == QEvent::MouseButtonPress && stock_->lineEdit()->isReadOnly())
        AppMessage::info(section_, i18n(QStringLiteral("product.edit.variants.stock_managed_info")));
    // The press is passed on, not swallowed, so the text of the read-only field can still be
    // selected and copied.
    return QFrame::eventFilter(watched, event);
}

// Redraws everything that depends on the row, its flags or the selection, and may be called any
// number of times. Price and stock text are left alone, so a refresh in the middle of typing loses
// nothing.
void VariantRowCard::refresh(const VariantEditModel &row, const RowFlags &flags) {
    const bool selected = section_->selected_.contains(localId_);
    // Setting a style sheet makes Qt style the card and its children again, so it is done only
    // when the selection changed. firstRefresh_ forces the first pass, where an unselected row
    // would otherwise match the initial state and get no frame.
    if (selected != selected_ || firstRefresh_) {
        selected_ = selected;
        const QColor border = selected ? look::colors().primary : look::colors().outlineVariant;
        // Style sheets draw whole pixels: the selected border is 2 wide, and the plain one keeps
        // the other pixel as padding, so selecting a row changes no row's size.
        setStyleSheet(QStringLiteral("QFrame#variantRow{border:%1px solid %2;padding:%3px;border-radius:12px;background:%4;}")
                          .arg(selected ? 2 : 1)
                          .arg(look::css(border))
                          .arg(selected ? 0 : 1)
                          .arg(look::css(look::colors().surface)));
    }
    firstRefresh_ = false;
    select_->setChecked(selected);
    thumb_->display(thumbSource(row, section_->inputs_.draftProduct), flags);
    // Work on this row blocks its edit button, and so does an operation of the whole section.
    edit_->setEnabled(!flags.busy && !section_->busy_);
    // Both conditions are needed: a row with no server id yet still takes typed stock, even when
    // the section writes through the API.
    stock_->setReadOnly(section_->apiMode() && !backendId(row).isEmpty());

    // The texts are few: drawn anew.
    auto *texts = static_cast<QVBoxLayout *>(texts_->layout());
    // takeAt hands over the layout item but not its widget, so each is deleted by itself. The
    // closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = texts->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    texts->setSpacing(4);
    const auto pairs = attributePairs(row);
    if (pairs.isEmpty()) {
        texts->addWidget(plainLabel(QStringLiteral("No attributes"), QStringLiteral("variantNoAttributes"),
                                    mutedCss(13) + QStringLiteral("font-style:italic;"), texts_));
    } else {
        auto *chips = new QWidget(texts_);
        chips->setObjectName(QStringLiteral("variantChips"));
        auto *line = new QHBoxLayout(chips);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        for (const auto &[name, value] : pairs) {
            auto *chip = plainLabel(name + QStringLiteral(": ") + value, QStringLiteral("variantAttributeChip"),
                                    QString(), chips);
            // Replaces the style plainLabel has just set, whose transparent background would hide
            // the chip's tint.
            chip->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;padding:2px 8px;"
                                               "font-size:12px;}")
                                    .arg(look::css(look::tint(look::colors().primary, 0.1)),
                                         look::css(look::colors().primary)));
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            line->addWidget(chip);
        }
        line->addStretch(1);
        texts->addWidget(chips);
    }
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString sku = row.sku.value_or(QString());
    // Three cases: a SKU is shown as it is, a row not yet on the server gets a note that one will
    // be made, and a saved row without a SKU shows nothing.
    if (!sku.isEmpty()) {
        auto *skuLine = new QWidget(texts_);
        auto *line = new QHBoxLayout(skuLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *code = plainLabel(sku, QStringLiteral("variantSku"), QStringLiteral("font-size:12px;"), skuLine);
        // The style sheet fixes only the size, so the fixed-width family set here still applies.
        code->setFont(mono);
        line->addWidget(code);
        // Only a SKU the server made is marked; one the seller gave or set from a prefix is not.
        if (row.skuGenerated)
            line->addWidget(plainLabel(QStringLiteral("AUTO"), QStringLiteral("variantSkuAuto"),
                                       mutedCss(10) + QStringLiteral("font-weight:600;"), skuLine));
        line->addStretch(1);
        texts->addWidget(skuLine);
    } else if (backendId(row).isEmpty()) {
        texts->addWidget(plainLabel(QStringLiteral("SKU auto-generated on save"), QStringLiteral("variantSkuNote"),
                                    mutedCss(12) + QStringLiteral("font-style:italic;"), texts_));
    }
    if (const QString barcode = row.barcode.value_or(QString()); !barcode.isEmpty()) {
        auto *code = plainLabel(barcode, QStringLiteral("variantBarcode"), mutedCss(12), texts_);
        code->setFont(mono);
        // Lets the layout squeeze the label below its text width, so a long barcode cannot force
        // the card wider. The text is also cut to 220 pixels, with the full code in the tooltip.
        code->setMinimumWidth(1);
        code->setText(code->fontMetrics().elidedText(barcode, Qt::ElideRight, 220));
        code->setToolTip(barcode);
        texts->addWidget(code);
    }
    if (flags.busy) {
        auto *progress = new QProgressBar(texts_);
        progress->setObjectName(QStringLiteral("variantUploadProgress"));
        progress->setRange(0, 100);
        // The fraction is clamped before it becomes a percentage: 0.456 gives 46 and 1.2 gives
        // 100. The busy mark also covers price saves and deletions, so the bar can stand at 0 with
        // no upload running.
        progress->setValue(int(std::lround(std::clamp(flags.progress, 0.0, 1.0) * 100)));
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        texts->addWidget(progress);
    } else if (flags.failed) {
        texts->addWidget(plainLabel(QStringLiteral("Image upload failed — tap image to retry"),
                                    QStringLiteral("variantUploadFailed"),
                                    QStringLiteral("color:%1;font-size:12px;").arg(look::css(look::colors().error)),
                                    texts_));
    }
    // Takes up the spare height so that the texts stay at the top beside the thumbnail.
    texts->addStretch(1);
    refreshCoins(row);
}

// Touches the badge alone, so it can follow a changed price without rebuilding the texts. Zero and
// negative amounts hide the badge.
void VariantRowCard::refreshCoins(const VariantEditModel &row) {
    const qint64 coins = rowCoins(row, section_->inputs_.draftProduct);
    coinBadge_->setVisible(coins > 0);
    coinAmount_->setText(QString::number(coins));
}

// Switches the symbol, the typing rule and the pill to the given currency. It has no row to read
// an amount from, so a converted price must be written separately through setPriceText.
void VariantRowCard::refreshCurrency(const PriceInputRule &rule, bool canToggle) {
    if (pricePrefix_) pricePrefix_->setText(rule.symbol());
    price_->number()->setRule(rule.numberRule());
    pill_->setCurrency(rule, canToggle);
}

} // namespace product::variant_section_detail
