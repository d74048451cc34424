/*
 * Draws the wizard's last look at a new product: a strip of image tiles above boxes of labelled
 * values, all read from the create state. On each render the state is first reduced to plain data,
 * a filtered image list and a list of groups, and only then turned into widgets. Each of these two
 * results is kept and compared with the next one, so an unchanged part keeps its widgets. Rows
 * without text are dropped between the two stages, which lets the group builder list a field
 * without checking that it was filled in.
 */
#include "feature/product/presentation/create/review_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "feature/product/presentation/create/create_look.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace review_step_detail {

// Empty when the data is no object, the key is not found or the value has no text form. Callers
// rely on that to tell a missing field from one that has text, and to put in their own fallback.
std::optional<QString> reviewTextOf(const Json &data, const char *key) {
    const Json *value = data.is_object() ? wire::find(data, key) : nullptr;
    return value ? wire::textForm(*value) : std::nullopt;
}

QString reviewYesNo(bool on) { return i18n(on ? QStringLiteral("common.yes") : QStringLiteral("common.no")); }

// Dollars through the one money formatter; a text that is no number is shown after "$" as it is.
std::optional<QString> reviewDollars(const Json &data, const char *key) {
    const Json *value = data.is_object() ? wire::find(data, key) : nullptr;
    if (!value) return std::nullopt;
    // A stored number goes straight to the formatter; only other kinds of value take the way
    // through text below, where a typed " 12.5 " is trimmed and parsed to 12.5.
    if (value->is_number()) return MoneyFormatter::formatUsd(value->get<double>());
    const QString text = wire::textForm(*value).value_or(QString());
    bool ok = false;
    const double amount = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(amount)) return MoneyFormatter::formatUsd(amount);
    return QStringLiteral("$") + text;
}

// The label stays a translation key until the row is drawn, while the value is already display
// text. An absent value is allowed here; ReviewGroup::shownItems() leaves such a row out.
ReviewItem reviewItem(const char *labelKey, std::optional<QString> value) {
    return {QString::fromLatin1(labelKey), std::move(value)};
}

// The caller must pass an object, since the keys are looked up without a check. The first and last
// rows are present in both states, reading as disabled when off; the coin price row appears only
// while coin payment is on, with "0" when no price is found.
QList<ReviewItem> reviewCoinItems(const Json &coins) {
    QList<ReviewItem> items;
    const bool coinEnabled = storedFlag(coins, "coin_enabled", false);
    items << reviewItem("product.edit.pricing.coin_payment_title",
                  i18n(coinEnabled ? QStringLiteral("common.enabled") : QStringLiteral("common.disabled")));
    if (coinEnabled)
        items << reviewItem("product.edit.pricing.coin_price_label",
                      QStringLiteral("\U0001FA99 ") + reviewTextOf(coins, "coin_price").value_or(QStringLiteral("0")));
    const Json *earnOnCash = wire::find(coins, "earn_coins_on_cash");
    // Earning is on by default: when the key is not found the row shows the rate, itself "10" when
    // not found. A value that is found but is not the boolean true reads as disabled.
    const bool earning = !earnOnCash || (earnOnCash->is_boolean() && earnOnCash->get<bool>());
    items << reviewItem("product.create.review.earn_coins",
                  earning ? i18n(QStringLiteral("product.create.review.earn_rate_value"),
                                 {{QStringLiteral("rate"), reviewTextOf(coins, "earn_rate").value_or(QStringLiteral("10"))}})
                          : i18n(QStringLiteral("common.disabled")));
    return items;
}

// An image tile's picture: the picked file decoded once at the tile's size, cropped to fill it.
class ReviewPickedImage final : public QWidget {
public:
    ReviewPickedImage(const QString &path, int side, QWidget *parent) : QWidget(parent) {
        setFixedSize(side, side);
        const qreal ratio = devicePixelRatioF();
        // The target is in device pixels, so the picture stays sharp on a scaled screen: a side of
        // 80 at a ratio of 1.5 decodes to 120 × 120.
        const QSize target(qRound(side * ratio), qRound(side * ratio));
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo taken sideways is shown upright.
        // The reader turns the picture after scaling it; as the target is square, the scaled size
        // covers it either way round.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Scaling inside the reader avoids holding the full-size picture where the format supports
        // it. When the size can't be told up front, the whole picture is read and scaled below
        // instead.
        if (size.isValid() && !size.isEmpty()) reader.setScaledSize(size.scaled(target, Qt::KeepAspectRatioByExpanding));
        QImage image = reader.read();
        // A file that is gone or does not decode leaves the picture null, and paintEvent() then
        // fills the tile with a plain colour.
        if (image.isNull()) return;
        // Cuts the overhang evenly from both sides. With a target of 120 × 120, a 400 × 300 photo
        // arrives as 160 × 120, and the copy starts at x = (160 - 120) / 2 = 20, y = 0.
        if (image.size() != target) {
            image = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            image = image.copy(QRect(QPoint((image.width() - target.width()) / 2, (image.height() - target.height()) / 2),
                                     target));
        }
        image.setDevicePixelRatio(ratio);
        picture_ = std::move(image);
    }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (picture_.isNull())
            painter.fillRect(rect(), create_look::colors().surfaceContainerHigh);
        else
            painter.drawImage(rect(), picture_);
    }

private:
    QImage picture_;
};

// Picture and cover bar share one grid cell, so the bar lies over the picture's bottom edge
// instead of pushing it up. The bar is created after the picture because later siblings are
// stacked on top.
QWidget *reviewImageTile(const Json &entry, bool cover, QWidget *parent) {
    const int side = ReviewStep::kTileSide;
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("reviewImageTile"));
    tile->setFixedSize(side, side);
    auto *stack = new QGridLayout(tile);
    stack->setContentsMargins(0, 0, 0, 0);
    if (const auto file = pickedFileFromJson(entry)) {
        tile->setProperty("source", "file");
        stack->addWidget(new ReviewPickedImage(file->path, side, tile), 0, 0);
    } else if (entry.is_string()) {
        tile->setProperty("source", "url");
        AppNetworkImage::Options options;
        options.width = side;
        options.height = side;
        options.fit = ImageFit::cover;
        auto *picture = new AppNetworkImage(json::qstr(entry.get<std::string>()).trimmed(), options, tile);
        picture->setFixedSize(side, side);
        stack->addWidget(picture, 0, 0);
    }
    if (cover) {
        auto *bar = new QLabel(i18n(QStringLiteral("product.edit.media.cover_badge")), tile);
        bar->setObjectName(QStringLiteral("coverBadge"));
        bar->setAlignment(Qt::AlignCenter);
        bar->setStyleSheet(QStringLiteral("background:%1;color:white;font-size:10px;font-weight:700;padding:2px 0px;")
                               .arg(create_look::colors().primary.name()));
        stack->addWidget(bar, 0, 0, Qt::AlignBottom);
    }
    // The mask clips the child widgets as well, which a border radius in a style sheet would not
    // do, so the picture and the cover bar both follow the rounded corners.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side, side), 10, 10);
    tile->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    return tile;
}

} // namespace review_step_detail

using namespace review_step_detail;

// Builds one titled box. `shown` must come from ReviewGroup::shownItems(): every value is
// dereferenced below without a check. The group itself gives only the title, since its own item
// list may still hold absent values.
QWidget *reviewGroupBox(const ReviewGroup &group, const QList<ReviewItem> &shown, QWidget *parent) {
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("reviewGroup"));
    box->setProperty("titleKey", group.titleKey);
    // The selector names the box's object name because QLabel is a QFrame too; a bare QFrame rule
    // would give every label inside its own border and background.
    box->setStyleSheet(QStringLiteral("QFrame#reviewGroup{background:%1;border:1px solid %2;border-radius:12px;}")
                           .arg(create_look::colors().surface.name(), create_look::colors().outlineVariant.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *title = new QLabel(i18n(group.titleKey), box);
    title->setObjectName(QStringLiteral("reviewGroupTitle"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:700;font-size:12px;background:transparent;border:none;")
                             .arg(create_look::colors().primary.name()));
    column->addWidget(title);
    column->addWidget(detailDivider(box));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A faint line goes before each row except the first, which already has the divider under
        // the title; three rows get two lines.
        if (i > 0) {
            auto *faint = new QFrame(box);
            faint->setFixedHeight(1);
            faint->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(cssColor(create_look::colors().outlineVariant, 0.5)));
            column->addWidget(faint);
        }
        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("reviewRow"));
        row->setProperty("labelKey", shown.at(i).labelKey);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *label = new QLabel(i18n(shown.at(i).labelKey), row);
        label->setObjectName(QStringLiteral("reviewLabel"));
        label->setFixedWidth(120);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(mutedTextColor().name()));
        line->addWidget(label, 0, Qt::AlignTop);
        auto *value = new QLabel(*shown.at(i).value, row);
        value->setObjectName(QStringLiteral("reviewValue"));
        value->setWordWrap(true);
        value->setStyleSheet(QStringLiteral("font-weight:500;background:transparent;border:none;"));
        line->addWidget(value, 1);
        column->addWidget(row);
    }
    return box;
}

QList<ReviewItem> ReviewGroup::shownItems() const {
    QList<ReviewItem> shown;
    for (const auto &entry : items)
        if (entry.value && !entry.value->isEmpty()) shown << entry;
    return shown;
}

// Builds the groups in the order they are shown, from the data alone and without touching widgets,
// so two results can be compared. Values are translated and formatted here, so the comparison
// covers the text the user sees.
QList<ReviewGroup> reviewGroups(const Json &data) {
    QList<ReviewGroup> groups;

    ReviewGroup basic{QStringLiteral("product.edit.steps.basic_info"), {}};
    basic.items << reviewItem("product.edit.review.name", reviewTextOf(data, "name")) << reviewItem("product.edit.review.sku", reviewTextOf(data, "sku"))
                << reviewItem("product.create.review.unit", reviewTextOf(data, "unit_id"));
    for (const auto &[labelKey, key] : {std::pair{"product.edit.review.barcode", "barcode"}, std::pair{"product.edit.review.hs_code", "hs_code"}})
        if (const auto text = reviewTextOf(data, key); text && !text->isEmpty()) basic.items << reviewItem(labelKey, text);
    groups << basic;

    // A product with variants shows its type and the number of variants in place of the prices and
    // coin rows, which are left out even if the data still holds them. A "variants" value that is
    // no array counts as 0.
    if (storedFlag(data, "hasVariants", false)) {
        const Json *variants = wire::find(data, "variants");
        const int count = variants && variants->is_array() ? int(variants->size()) : 0;
        groups << ReviewGroup{QStringLiteral("product.create.pricing.title"),
                              {reviewItem("product.create.review.type", i18n(QStringLiteral("product.create.pricing.has_variants_title"))),
                               reviewItem("product.create.review.count",
                                    i18n(QStringLiteral("product.create.review.variants_count"), {{QStringLiteral("count"), count}}))}};
    } else {
        ReviewGroup pricing{QStringLiteral("product.edit.steps.pricing"),
                            {reviewItem("product.edit.review.selling_price", reviewDollars(data, "selling_price")),
                             reviewItem("product.edit.review.cost_price", reviewDollars(data, "cost_price")),
                             reviewItem("product.edit.review.compare_at", reviewDollars(data, "compare_at_price"))}};
        if (const Json *coins = wire::find(data, "coin_config"); coins && coins->is_object()) pricing.items << reviewCoinItems(*coins);
        groups << pricing;
    }

    ReviewGroup inventory{QStringLiteral("product.edit.steps.inventory"),
                          {reviewItem("product.create.review.track_stock", reviewYesNo(storedFlag(data, "trackStock", true))),
                           reviewItem("product.edit.inventory.allow_backorders_title", reviewYesNo(storedFlag(data, "allow_backorder", false)))}};
    // The row is added only when a threshold is found. The number is put into a translated
    // sentence, which would not be empty without it, so shownItems() could not drop the row
    // afterwards.
    if (const auto threshold = reviewTextOf(data, "low_stock_threshold"))
        inventory.items << reviewItem("product.create.review.low_stock_alert",
                                i18n(QStringLiteral("product.create.review.low_stock_value"), {{QStringLiteral("value"), *threshold}}));
    groups << inventory;

    const auto weight = reviewTextOf(data, "weight");
    groups << ReviewGroup{
        QStringLiteral("product.edit.steps.shipping"),
        {reviewItem("product.edit.review.weight",
              weight ? std::optional<QString>(*weight + QLatin1Char(' ') + reviewTextOf(data, "weight_unit").value_or(QStringLiteral("kg")))
                     : std::nullopt),
         reviewItem("product.edit.review.fragile", reviewYesNo(storedFlag(data, "is_fragile", false))),
         reviewItem("product.edit.review.signature_required", reviewYesNo(storedFlag(data, "requires_signature", false)))}};

    const auto title = reviewTextOf(data, "seo_title");
    const auto description = reviewTextOf(data, "seo_description");
    if ((title && !title->isEmpty()) || (description && !description->isEmpty()))
        groups << ReviewGroup{QStringLiteral("product.edit.additional.seo_section_title"),
                              {reviewItem("product.create.seo.meta_title_label", title),
                               reviewItem("product.create.seo.meta_description_label", description)}};
    return groups;
}

// Keeps picked files and non-blank texts in their order and drops everything else. The cover is
// chosen from this result, so for a blank text, a URL and a picked file there are two tiles and
// the URL's tile is the cover. Input that is no array gives an empty array.
Json reviewImages(const Json &imagesRaw) {
    Json shown = Json::array();
    if (!imagesRaw.is_array()) return shown;
    for (const auto &entry : imagesRaw)
        if (isPickedFile(entry) || (entry.is_string() && !json::qstr(entry.get<std::string>()).trimmed().isEmpty()))
            shown.push_back(entry);
    return shown;
}

ReviewStep::ReviewStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {
    setObjectName(QStringLiteral("create_step_4"));
    QVBoxLayout *column = createStepColumn(this);
    column->setSpacing(12);

    imagesHeading_ = new QLabel(this);
    imagesHeading_->setObjectName(QStringLiteral("reviewImagesHeading"));
    imagesHeading_->setProperty("textRole", AppTheme::textRoleName(TextRole::titleSmall));
    imagesHeading_->hide();
    column->addWidget(imagesHeading_);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reviewImageStrip"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(kTileSide);
    auto *strip = new QWidget(scroll);
    tiles_ = new QHBoxLayout(strip);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(8);
    // This stretch keeps the tiles to the left and must remain the last item of the strip:
    // renderImages() counts on it when it clears the tiles and inserts new ones before it.
    tiles_->addStretch(1);
    scroll->setWidget(strip);
    strip_ = scroll;
    strip_->hide();
    column->addWidget(strip_);

    auto *groupsBox = new QWidget(this);
    groups_ = new QVBoxLayout(groupsBox);
    groups_->setContentsMargins(0, 0, 0, 0);
    groups_->setSpacing(12);
    column->addWidget(groupsBox);
    column->addStretch(1);
}

// Safe to call for every state change, because both halves return early when their part is
// unchanged. The field errors are ignored, as this step has no input to mark.
void ReviewStep::render(const ProductCreateState &state, const CreateFieldErrors &) {
    renderImages(reviewImages(state.imagesRaw()));
    renderGroups(reviewGroups(state.data()));
}

void ReviewStep::renderImages(const Json &shown) {
    // Uploads publish many states; the tiles are made (and files decoded) only when the list changes.
    if (drawnImages_ && drawnImages_->get() == shown) return;
    // Kept before the widgets are built, as the filtered list and not the raw one, so a change
    // that only adds or removes a blank entry does not rebuild the tiles.
    drawnImages_ = JsonValue(shown);
    // Stops at one item to leave the trailing stretch in place. A taken item belongs to the
    // caller, and deleting it does not delete its widget, so the widget goes first while the item
    // can still name it.
    while (tiles_->count() > 1) {
        QLayoutItem *entry = tiles_->takeAt(0);
        delete entry->widget();
        delete entry;
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        tiles_->insertWidget(int(i), reviewImageTile(shown.at(i), i == 0, tiles_->parentWidget()));
    imagesHeading_->setText(i18n(QStringLiteral("product.create.review.images_label"), {{QStringLiteral("count"), int(shown.size())}}));
    imagesHeading_->setVisible(!shown.empty());
    strip_->setVisible(!shown.empty());
}

// Any difference rebuilds all boxes instead of patching single rows. The groups are compared
// before empty rows are dropped, so the kept list is the full one.
void ReviewStep::renderGroups(const QList<ReviewGroup> &groups) {
    if (drawnGroups_ == groups) return;
    drawnGroups_ = groups;
    while (QLayoutItem *entry = groups_->takeAt(0)) {
        delete entry->widget();
        delete entry;
    }
    QWidget *host = groups_->parentWidget();
    for (const ReviewGroup &group : groups) {
        const QList<ReviewItem> shown = group.shownItems();
        if (shown.isEmpty()) continue;  // takes no space
        groups_->addWidget(reviewGroupBox(group, shown, host));
    }
}

QList<QWidget *> ReviewStep::imageTiles() const {
    QList<QWidget *> tiles;
    // The trailing stretch is a layout item without a widget, so the null check leaves it out and
    // the result holds just the tiles, from left to right.
    for (int i = 0; i < tiles_->count(); ++i)
        if (QWidget *tile = tiles_->itemAt(i)->widget()) tiles << tile;
    return tiles;
}

} // namespace product

#include "moc_review_step.cpp"
