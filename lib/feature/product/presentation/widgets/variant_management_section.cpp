#include "feature/product/presentation/widgets/variant_management_section.h"

#include "shared/coin_icon.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/glyph_button.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

namespace product {

namespace variant_section_detail {

namespace look = create_look;

constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kRowDeleteGlyph{0xE872};
constexpr QChar kImageGlyph{0xE3F4};
constexpr QChar kCameraGlyph{0xE412};
constexpr QChar kRetryGlyph{0xE5D5};
constexpr QChar kLayersGlyph{0xE53B};
constexpr int kThumbSize = 52;

QString backendId(const VariantEditModel &row) { return row.id.value_or(QString()).trimmed(); }

QString attributeValueText(const Json &value) {
    if (auto text = json::scalarText(value)) return *text;
    return value.is_null() ? QString() : QString::fromUtf8(json::dump(value));
}

QList<QPair<QString, QString>> attributePairs(const VariantEditModel &row) {
    QList<QPair<QString, QString>> pairs;
    if (!row.attributes || !row.attributes->get().is_object()) return pairs;
    for (const auto &[name, value] : row.attributes->get().items())
        pairs.append({QString::fromStdString(name), attributeValueText(value)});
    return pairs;
}

QString attributeLine(const VariantEditModel &row) {
    QStringList parts;
    for (const auto &[name, value] : attributePairs(row)) parts << name + QStringLiteral(": ") + value;
    return parts.isEmpty() ? QStringLiteral("No attributes") : parts.join(QStringLiteral("  ·  "));
}

QString failureText(const std::exception_ptr &failure) {
    QString text = errorMessage(failure);
    const QString prefix = QStringLiteral("Exception: ");
    if (const auto at = text.indexOf(prefix); at >= 0) text.remove(at, prefix.size());
    return text;
}

QString priceText(const PriceInputRule &rule, double usd) {
    const QString text = rule.format(usd);
    if (!text.isEmpty()) return text;
    return rule.inRiel() ? QStringLiteral("0") : QStringLiteral("0.00");
}

QString stockText(double stock) {
    return std::isfinite(stock) ? QString::number(std::trunc(stock), 'f', 0) : QStringLiteral("0");
}

// The coins a row's price is worth, 0 when no badge shows.
qint64 rowCoins(const VariantEditModel &row, const std::optional<Product> &product) {
    const ProductCoinConfig *config = product && product->coinConfig ? product->coinConfig.get() : nullptr;
    const bool productOffersCoins = config && config->coinEnabled && config->coinPrice > 0;
    if (!row.coinEnabled.value_or(productOffersCoins)) return 0;
    if (row.coinPrice) return std::isfinite(*row.coinPrice) ? static_cast<qint64>(std::trunc(*row.coinPrice)) : 0;
    if (!config) return static_cast<qint64>(MoneyFormatter::roundTo(row.price * 100.0, 0));
    return coinForPrice(*config, row.price);
}

// What the thumbnail draws: a picked file, else the row's first stored image (a product image's
// address when the product has it), else nothing.
struct ThumbSource {
    QString localPath;
    QString url;
};

ThumbSource thumbSource(const VariantEditModel &row, const std::optional<Product> &product) {
    if (row.imageFile)
        if (auto file = pickedFileFromJson(row.imageFile->get())) return {file->path, {}};
    QString reference;
    if (row.imageIds)
        for (const QString &id : *row.imageIds)
            if (!id.trimmed().isEmpty()) {
                reference = id.trimmed();
                break;
            }
    if (reference.isEmpty() && row.image) reference = attributeValueText(row.image->get()).trimmed();
    if (reference.isEmpty()) return {};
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
    return {{}, reference};
}

struct RowFlags {
    bool busy = false;
    bool failed = false;
    double progress = 0.0;
    bool operator==(const RowFlags &) const = default;
};

QLabel *plainLabel(const QString &text, const QString &name, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    return label;
}

QString mutedCss(int px) {
    return QStringLiteral("color:%1;font-size:%2px;").arg(look::css(look::colors().onSurfaceVariant)).arg(px);
}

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
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(failed ? QStringLiteral("variantThumbRetry") : QStringLiteral("variantThumbBusy"));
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
        const QRectF ring = QRectF(rect()).adjusted(15, 15, -15, -15);
        if (failed_) {
            const QIcon retry = materialGlyphIcon(kRetryGlyph, Qt::white, 22);
            if (!retry.isNull()) retry.paint(&painter, ring.toRect().adjusted(-2, -2, 2, 2));
            return;
        }
        if (!(progress_ > 0)) return;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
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

    void display(const ThumbSource &source, const RowFlags &flags) {
        if (source.localPath == shown_.localPath && source.url == shown_.url && flags == flags_ && picture_) return;
        shown_ = source;
        flags_ = flags;
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete child;
        picture_ = nullptr;
        if (!source.localPath.isEmpty()) {
            auto *picture = new QLabel(this);
            picture->setObjectName(QStringLiteral("variantThumbFile"));
            const QPixmap file(source.localPath);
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
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_->setGeometry(rect());
        if (flags.busy || flags.failed) {
            (new ThumbVeil(flags.progress, !flags.busy && flags.failed, this))->setGeometry(rect());
        } else {
            auto *badge = look::glyphLabel(kCameraGlyph, 12, Qt::white, this);
            badge->setObjectName(QStringLiteral("variantThumbCamera"));
            badge->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;color:white;")
                                     .arg(look::css(look::colors().primary)));
            badge->setGeometry(kThumbSize - 20, kThumbSize - 20, 18, 18);
        }
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->QWidget::show();
    }

private:
    ThumbSource shown_;
    RowFlags flags_;
    QWidget *picture_ = nullptr;
};

// One variant's card. Its price and stock fields live as long as the row does, so their texts
// survive every redraw.
class VariantRowCard final : public QFrame {
public:
    VariantRowCard(VariantManagementSection *section, const VariantEditModel &row);

    QString localId() const { return localId_; }
    CField *priceField() const { return price_; }
    CField *stockField() const { return stock_; }
    bool priceEdited() const { return priceEdited_; }
    void setPriceText(const QString &text) {
        priceEdited_ = false;
        price_->number()->setText(text);
    }
    void markPriceEdited() { priceEdited_ = true; }

    void refresh(const VariantEditModel &row, const RowFlags &flags);
    void refreshCoins(const VariantEditModel &row);
    void refreshCurrency(const PriceInputRule &rule, bool canToggle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VariantManagementSection *section_;
    QString localId_;
    QCheckBox *select_ = nullptr;
    VariantThumb *thumb_ = nullptr;
    QWidget *texts_ = nullptr;
    QPushButton *edit_ = nullptr;
    CField *price_ = nullptr;
    CurrencyPill *pill_ = nullptr;
    QLabel *pricePrefix_ = nullptr;
    QWidget *coinBadge_ = nullptr;
    QLabel *coinAmount_ = nullptr;
    CField *stock_ = nullptr;
    bool priceEdited_ = false;
    bool selected_ = false;
    bool firstRefresh_ = true;
};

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
    connect(select_, &QCheckBox::clicked, this, [this] {
        section_->toggleSelected(localId_);
        select_->setChecked(section_->selected_.contains(localId_));  // a row without an id is never selected
    });
    first->addWidget(select_, 0, Qt::AlignTop);
    thumb_ = new VariantThumb(this);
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
    connect(pill_, &QAbstractButton::clicked, section_, &VariantManagementSection::toggleInputCurrency);
    CFieldOptions priceOptions;
    priceOptions.label = i18n(QStringLiteral("product.edit.variants.field_price"));
    priceOptions.keyboard = CFieldKeyboard::decimal;
    priceOptions.prefixText = QStringLiteral("$");
    priceOptions.suffix = pill_;
    priceOptions.suffixMinimum = pill_->sizeHint();
    priceOptions.suffixMaximum = pill_->sizeHint();
    priceOptions.number = TypedNumberRule{};
    price_ = new CField(std::move(priceOptions), QString(),
                        [this](const QString &text) { section_->priceEdited(this, text); }, this);
    price_->setObjectName(QStringLiteral("variantPrice"));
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
    return QFrame::eventFilter(watched, event);
}

void VariantRowCard::refresh(const VariantEditModel &row, const RowFlags &flags) {
    const bool selected = section_->selected_.contains(localId_);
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
    edit_->setEnabled(!flags.busy && !section_->busy_);
    stock_->setReadOnly(section_->apiMode() && !backendId(row).isEmpty());

    // The texts are few: drawn anew.
    auto *texts = static_cast<QVBoxLayout *>(texts_->layout());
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
    if (!sku.isEmpty()) {
        auto *skuLine = new QWidget(texts_);
        auto *line = new QHBoxLayout(skuLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *code = plainLabel(sku, QStringLiteral("variantSku"), QStringLiteral("font-size:12px;"), skuLine);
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
        code->setMinimumWidth(1);
        code->setText(code->fontMetrics().elidedText(barcode, Qt::ElideRight, 220));
        code->setToolTip(barcode);
        texts->addWidget(code);
    }
    if (flags.busy) {
        auto *progress = new QProgressBar(texts_);
        progress->setObjectName(QStringLiteral("variantUploadProgress"));
        progress->setRange(0, 100);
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
    texts->addStretch(1);
    refreshCoins(row);
}

void VariantRowCard::refreshCoins(const VariantEditModel &row) {
    const qint64 coins = rowCoins(row, section_->inputs_.draftProduct);
    coinBadge_->setVisible(coins > 0);
    coinAmount_->setText(QString::number(coins));
}

void VariantRowCard::refreshCurrency(const PriceInputRule &rule, bool canToggle) {
    if (pricePrefix_) pricePrefix_->setText(rule.symbol());
    price_->number()->setRule(rule.numberRule());
    pill_->setCurrency(rule, canToggle);
}

QCoro::Task<bool> askToDelete(QWidget *context, DeleteQuestion question) {
    const auto label = [](QString text, bool title) {
        return [text, title](QWidget *parent) {
            auto *l = new QLabel(text, parent);
            l->setWordWrap(true);
            if (title) l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
            return l;
        };
    };
    QPointer<ModalSheet> sheet = showConfirmDialog(context, {.objectName = question.dialogName,
                                                             .title = label(question.title, true),
                                                             .message = label(question.message, false),
                                                             .cancelText = i18n(QStringLiteral("common.cancel")),
                                                             .confirmText = question.confirmText,
                                                             .cancelName = question.cancelName,
                                                             .confirmName = question.confirmName,
                                                             .confirmColor = look::colors().error,
                                                             .onConfirmColor = look::colors().onError});
    if (!sheet) co_return false;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace variant_section_detail

using namespace variant_section_detail;

VariantManagementSection::VariantManagementSection(VariantManagementInputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), rows_(inputs_.rows),
      services_(std::make_unique<VariantSheetServices>()) {
    setObjectName(QStringLiteral("VariantManagementSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = plainLabel(QString(), QStringLiteral("variantsTitle"), QStringLiteral("font-size:15px;font-weight:600;"), this);
    header->addWidget(title_, 1);
    generate_ = textButton(i18n(QStringLiteral("product.edit.variants.generate")), QStringLiteral("variantsGenerate"),
                           false, this);
    connect(generate_, &QPushButton::clicked, this, [this] { detached(openAxisSheet(), "[VariantSection]"); });
    header->addWidget(generate_);
    add_ = textButton(i18n(QStringLiteral("common.add")), QStringLiteral("variantsAdd"), true, this);
    connect(add_, &QPushButton::clicked, this, [this] { detached(openAddSheet(), "[VariantSection]"); });
    header->addWidget(add_);
    column->addLayout(header);

    selectionBar_ = new QFrame(this);
    selectionBar_->setObjectName(QStringLiteral("variantsSelectionBar"));
    selectionBar_->setStyleSheet(QStringLiteral("QFrame#variantsSelectionBar{background:%1;border-radius:10px;}")
                                     .arg(look::css(look::tint(look::colors().primary, 0.08))));
    auto *bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(12, 4, 4, 4);
    bar->setSpacing(6);
    selectionSpinner_ = new BusySpinner(16, look::colors().primary, selectionBar_);
    bar->addWidget(selectionSpinner_);
    selectedCount_ = plainLabel(QString(), QStringLiteral("variantsSelectedCount"), QStringLiteral("font-weight:600;"),
                                selectionBar_);
    bar->addWidget(selectedCount_, 1);
    const QColor primary = look::colors().primary;
    for (const auto &[key, name, run] :
         {std::tuple{"product.edit.variants.bulk_action_price", "variantsBulkPrice", &VariantManagementSection::bulkEditPrice},
          std::tuple{"product.edit.variants.bulk_action_sku", "variantsBulkSku", &VariantManagementSection::bulkEditSku}}) {
        auto *button = textButton(i18n(QLatin1String(key)), QLatin1String(name), false, selectionBar_);
        connect(button, &QPushButton::clicked, this, [this, run = run] { detached((this->*run)(), "[VariantSection]"); });
        bar->addWidget(button);
        bulkButtons_ << button;
    }
    auto *bulkDelete = glyphButton(kRowDeleteGlyph, QStringLiteral("variantsBulkDelete"),
                                   i18n(QStringLiteral("product.edit.variants.delete_selected_tooltip")),
                                   look::colors().error, selectionBar_);
    connect(bulkDelete, &QPushButton::clicked, this, [this] { detached(bulkDeleteSelected(), "[VariantSection]"); });
    bar->addWidget(bulkDelete);
    bulkButtons_ << bulkDelete;
    auto *clear = glyphButton(icon_glyph::close, QStringLiteral("variantsClearSelection"),
                              i18n(QStringLiteral("product.edit.variants.clear_selection_tooltip")), primary,
                              selectionBar_);
    connect(clear, &QPushButton::clicked, this, [this] {
        selected_.clear();
        refreshHeader();
        refreshCards();
    });
    bar->addWidget(clear);
    bulkButtons_ << clear;
    // Styled before it is first shown, so the place kept for it is the size it shows at.
    selectionBar_->ensurePolished();
    column->addWidget(selectionBar_);

    selectAll_ = new QCheckBox(i18n(QStringLiteral("product.edit.variants.select_all")), this);
    selectAll_->setObjectName(QStringLiteral("variantsSelectAll"));
    connect(selectAll_, &QCheckBox::clicked, this, &VariantManagementSection::toggleSelectAll);
    column->addWidget(selectAll_, 0, Qt::AlignLeft);

    empty_ = new QFrame(this);
    empty_->setObjectName(QStringLiteral("variantsEmpty"));
    empty_->setStyleSheet(QStringLiteral("QFrame#variantsEmpty{border:1px dashed %1;border-radius:12px;}")
                              .arg(look::css(look::colors().outlineVariant)));
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(16, 20, 16, 20);
    emptyColumn->setSpacing(6);
    emptyColumn->addWidget(look::glyphLabel(kLayersGlyph, 32, look::colors().onSurfaceVariant, empty_));
    for (const auto &[key, style] :
         {std::pair{"product.edit.variants.empty_title", QStringLiteral("font-weight:600;font-size:14px;")},
          std::pair{"product.edit.variants.empty_subtitle", mutedCss(12)}}) {
        auto *label = plainLabel(i18n(QLatin1String(key)), QString(), style, empty_);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        emptyColumn->addWidget(label);
    }
    column->addWidget(empty_);

    list_ = new QVBoxLayout;
    list_->setSpacing(10);
    column->addLayout(list_);
    column->addStretch(1);  // cards keep their own height in a taller host

    // Until the stored settings arrive, prices show in dollars and the currency cannot switch.
    currency_ = new PriceInputCurrency(sl.maybeGet<pos::CurrencyRepository>(), this);
    connect(currency_, &PriceInputCurrency::changed, this, &VariantManagementSection::currencyChanged);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });

    syncCards();
    currencyChanged();
}

VariantManagementSection::~VariantManagementSection() = default;

bool VariantManagementSection::apiMode() const { return !inputs_.productId.isEmpty(); }

int VariantManagementSection::indexOf(const QString &localId) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].localId == localId) return i;
    return -1;
}

int VariantManagementSection::cardIndex(const VariantRowCard *card) const {
    return int(cards_.indexOf(const_cast<VariantRowCard *>(card)));
}

bool VariantManagementSection::rowBusy(const QString &localId) const {
    return inputs_.uploading.value(localId) || ownBusy_.value(localId);
}

// The host's upload state and the section's own together: either may be running for a row.
RowFlags VariantManagementSection::flagsFor(const QString &localId) const {
    RowFlags flags;
    flags.busy = rowBusy(localId);
    flags.failed = inputs_.uploadFailed.value(localId) || ownFailed_.value(localId);
    flags.progress = inputs_.uploadProgress.contains(localId) ? inputs_.uploadProgress.value(localId)
                                                              : ownProgress_.value(localId);
    return flags;
}

void VariantManagementSection::setInputs(VariantManagementInputs inputs) {
    // The section's own rows win: the host's copy may lag behind a change made here.
    // Rows compared last: a list of hundreds costs more than the rest of this together.
    const bool takeOver = rows_.isEmpty() && !inputs.rows.isEmpty() && inputs.rows != inputs_.rows;
    const auto productLook = [](const VariantManagementInputs &in) {
        Json drawn = Json::array();
        if (in.draftProduct) {
            if (const auto &coins = in.draftProduct->coinConfig)
                drawn.push_back({coins->coinEnabled, coins->cashPrice, coins->coinPrice});
            for (const auto &image : in.draftProduct->images)
                drawn.push_back({json::str(image.imageId.value_or(QString())), json::str(image.url)});
        }
        return drawn;
    };
    const bool redraw = inputs.productId != inputs_.productId || inputs.uploadProgress != inputs_.uploadProgress ||
                        inputs.uploading != inputs_.uploading || inputs.uploadFailed != inputs_.uploadFailed ||
                        inputs.draftProduct.has_value() != inputs_.draftProduct.has_value() ||
                        productLook(inputs) != productLook(inputs_);
    inputs_ = std::move(inputs);
    if (takeOver) {
        rows_ = inputs_.rows;
        syncCards();
    } else if (redraw) {
        refreshCards();
    }
}

void VariantManagementSection::syncCards() {
    // A card stays with its row, so a field being typed in keeps its text and focus.
    QList<VariantRowCard *> spare = cards_;
    QList<VariantRowCard *> next;
    for (const auto &row : rows_) {
        auto found = std::find_if(spare.begin(), spare.end(),
                                  [&](const VariantRowCard *card) { return card->localId() == row.localId; });
        if (found != spare.end()) {
            next << *found;
            spare.erase(found);
            continue;
        }
        auto *card = new VariantRowCard(this, row);
        card->setPriceText(priceText(currency_ ? currency_->rule() : PriceInputRule(), row.price));
        if (currency_) card->refreshCurrency(currency_->rule(), currency_->canToggle());
        next << card;
    }
    for (VariantRowCard *card : spare) delete card;
    cards_ = next;
    for (VariantRowCard *card : cards_) list_->removeWidget(card);
    for (VariantRowCard *card : cards_) list_->addWidget(card);
    refreshHeader();
    refreshCards();
}

void VariantManagementSection::refreshHeader() {
    title_->setText(i18n(QStringLiteral("product.detail.inventory.variants_title"),
                         {{QStringLiteral("count"), QString::number(rows_.size())}}));
    generate_->setEnabled(!busy_ && !adding_);
    add_->setEnabled(!busy_ && !adding_);
    // A selected id whose row has gone no longer counts.
    selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                   [this](const QString &id) { return indexOf(id) < 0; }),
                    selected_.end());
    // While there are rows to pick the bar keeps its place: ticking one moves nothing under the pointer.
    QSizePolicy barPolicy = selectionBar_->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(!rows_.isEmpty());
    selectionBar_->setSizePolicy(barPolicy);
    selectionBar_->setVisible(!selected_.isEmpty());
    selectionSpinner_->setVisible(busy_);
    selectedCount_->setText(i18n(QStringLiteral("product.edit.variants.selected_count"),
                                 {{QStringLiteral("count"), QString::number(selected_.size())}}));
    for (QPushButton *button : bulkButtons_) button->setEnabled(!busy_);
    selectAll_->setVisible(!rows_.isEmpty());
    selectAll_->setChecked(!rows_.isEmpty() && std::all_of(rows_.begin(), rows_.end(), [this](const auto &row) {
        return selected_.contains(row.localId);
    }));
    empty_->setVisible(rows_.isEmpty());
}

void VariantManagementSection::refreshCards() {
    for (int i = 0; i < cards_.size() && i < rows_.size(); ++i) cards_[i]->refresh(rows_[i], flagsFor(rows_[i].localId));
}

void VariantManagementSection::refreshCard(const QString &localId) {
    // Only the one card: a large list redraws nothing else.
    const int index = indexOf(localId);
    if (index < 0 || index >= cards_.size()) return;
    cards_[index]->refresh(rows_[index], flagsFor(localId));
}

void VariantManagementSection::propagate() {
    if (inputs_.onChanged) inputs_.onChanged(rows_);
}

void VariantManagementSection::setServices(VariantSheetServices services) {
    *services_ = std::move(services);
}

void VariantManagementSection::rewriteFields(const QString &localId, bool price, bool stock) {
    const int index = indexOf(localId);
    if (index < 0 || index >= cards_.size()) return;
    if (price) cards_[index]->setPriceText(priceText(currency_->rule(), rows_[index].price));
    if (stock) {
        QLineEdit *edit = cards_[index]->stockField()->lineEdit();
        const QString text = stockText(rows_[index].stock);
        if (edit->text() != text) {
            const QSignalBlocker quiet(edit);  // a rewrite is not the seller's edit
            edit->setText(text);
        }
    }
    cards_[index]->refreshCoins(rows_[index]);
}

void VariantManagementSection::setRowBusy(const QString &localId, bool busy) {
    if (busy) ownBusy_[localId] = true;
    else ownBusy_.remove(localId);
    refreshCard(localId);
}

void VariantManagementSection::setBusy(bool busy) {
    busy_ = busy;
    refreshHeader();
    refreshCards();
}

void VariantManagementSection::setAdding(bool adding) {
    adding_ = adding;
    refreshHeader();
}

void VariantManagementSection::appendRows(const QList<VariantEditModel> &rows) {
    rows_ += rows;
    syncCards();
}

void VariantManagementSection::removeRows(const QStringList &localIds) {
    if (localIds.isEmpty()) return;
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const auto &row) { return localIds.contains(row.localId); }),
                rows_.end());
    for (const QString &id : localIds) {
        selected_.removeAll(id);
        ownBusy_.remove(id);
        ownProgress_.remove(id);
        ownFailed_.remove(id);
    }
    syncCards();
}

void VariantManagementSection::toggleSelected(const QString &localId) {
    if (localId.isEmpty()) return;
    if (!selected_.removeOne(localId)) selected_ << localId;
    refreshHeader();
    refreshCard(localId);
}

void VariantManagementSection::toggleSelectAll() {
    const bool all = std::all_of(rows_.begin(), rows_.end(), [this](const auto &row) { return selected_.contains(row.localId); });
    if (all) {
        selected_.clear();
    } else {
        for (const auto &row : rows_)
            if (!row.localId.trimmed().isEmpty() && !selected_.contains(row.localId)) selected_ << row.localId;
    }
    refreshHeader();
    refreshCards();
}

void VariantManagementSection::toggleInputCurrency() {
    // The field being typed in takes its text in the new currency like the others.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    currency_->toggle();
}

void VariantManagementSection::currencyChanged() {
    // Texts follow the settings once they are read and once a new input currency is stored; in
    // between the seller's text stays as typed.
    const bool justLoaded = currency_->isLoaded() && !currencyLoaded_;
    const bool justStored = currencySaving_ && !currency_->isSaving();
    currencyLoaded_ = currency_->isLoaded();
    currencySaving_ = currency_->isSaving();
    const PriceInputRule &rule = currency_->rule();
    const bool canToggle = currency_->canToggle();
    for (int i = 0; i < cards_.size() && i < rows_.size(); ++i) {
        if (justLoaded || justStored) cards_[i]->setPriceText(priceText(rule, rows_[i].price));
        cards_[i]->refreshCurrency(rule, canToggle);
    }
}

void VariantManagementSection::priceEdited(VariantRowCard *card, const QString &text) {
    const int index = cardIndex(card);
    if (index < 0 || index >= rows_.size()) return;
    card->markPriceEdited();
    const auto usd = currency_->rule().parse(text);
    if (!usd) return;
    rows_[index].price = *usd;
    card->refreshCoins(rows_[index]);
    propagate();
}

void VariantManagementSection::priceCompleted(VariantRowCard *card) {
    card->priceField()->lineEdit()->clearFocus();
    const int index = cardIndex(card);
    // A text shown as it was written keeps its dollars: riel shown rounded must not move them.
    if (index < 0 || index >= rows_.size() || !card->priceEdited()) return;
    const auto usd = currency_->rule().parse(card->priceField()->text().trimmed());
    if (!usd) return;
    VariantEditModel &row = rows_[index];
    row.price = *usd;
    card->setPriceText(priceText(currency_->rule(), row.price));
    card->refreshCoins(row);
    propagate();
    const QString serverId = backendId(row);
    if (!serverId.isEmpty() && apiMode() && inputs_.repository)
        detached(savePrice(row.localId, serverId, row.price, attributeLine(row)), "[VariantSection]");
}

void VariantManagementSection::stockEdited(VariantRowCard *card, const QString &) {
    const int index = cardIndex(card);
    if (index < 0 || index >= rows_.size() || card->stockField()->lineEdit()->isReadOnly()) return;
    // Text the field cannot take keeps its message and the row its stock.
    const auto stock = card->stockField()->number()->reading().value;
    if (!stock) return;
    rows_[index].stock = *stock;
    propagate();
}

QCoro::Task<> VariantManagementSection::savePrice(QString localId, QString serverId, double amount, QString name) {
    QPointer<VariantManagementSection> self(this);
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    ownBusy_[localId] = true;
    refreshCard(localId);
    std::exception_ptr failure;
    try {
        VariantChanges changes;
        changes.price = amount;
        auto task = repository->updateVariant(productId, serverId, std::move(changes));
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    ownBusy_.remove(localId);
    refreshCard(localId);
    // The row keeps the typed price; the seller learns which one the server did not take.
    if (failure) {
        qWarning().noquote() << "[VariantSection] a variant price was not saved:" << failureText(failure);
        AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.price_update_failed"),
                                     {{QStringLiteral("name"), name}, {QStringLiteral("error"), failureText(failure)}}));
    }
}

// A variant that holds stock says how much goes with it: the stock is written off.
static QString deleteMessage(const VariantEditModel &row) {
    const double held = std::isfinite(row.stock) ? std::trunc(row.stock) : 0.0;
    if (held <= 0) return i18n(QStringLiteral("product.edit.variants.delete_variant_message"), {{QStringLiteral("name"), attributeLine(row)}});
    return i18n(QStringLiteral("product.edit.variants.delete_variant_stock_message"),
                {{QStringLiteral("name"), attributeLine(row)}, {QStringLiteral("stock"), stockText(held)}});
}

QCoro::Task<> VariantManagementSection::confirmDelete(QString localId) {
    QPointer<VariantManagementSection> self(this);
    const int index = indexOf(localId);
    if (index < 0) co_return;
    auto asking = askToDelete(
        this, {.dialogName = QStringLiteral("VariantDeleteDialog"),
               .title = i18n(QStringLiteral("product.edit.variants.delete_variant_title")),
               .message = deleteMessage(rows_[index]),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("variant_delete_cancel"),
               .confirmName = QStringLiteral("variant_delete_confirm")});
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) co_return;
    auto task = deleteRow(localId);
    co_await std::move(task);
}

QCoro::Task<> VariantManagementSection::deleteRow(QString localId) {
    QPointer<VariantManagementSection> self(this);
    const int index = indexOf(localId);
    if (index < 0) co_return;
    const QString serverId = backendId(rows_[index]);
    // Without a product there is nothing on the server to delete it from.
    if (!serverId.isEmpty() && apiMode() && inputs_.repository) {
        auto repository = inputs_.repository;
        const QString productId = inputs_.productId;
        ownBusy_[localId] = true;
        refreshCard(localId);
        std::exception_ptr failure;
        try {
            auto task = repository->deleteVariant(productId, serverId);
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        ownBusy_.remove(localId);
        if (failure) {
            refreshCard(localId);
            AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.delete_failed"),
                                         {{QStringLiteral("error"), failureText(failure)}}));
            co_return;
        }
    }
    // Found again by its id: rows before it may have gone meanwhile.
    removeRows({localId});
    propagate();
}

} // namespace product

#include "moc_variant_management_section.cpp"
