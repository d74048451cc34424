/*
 * Builds the grid tile and the list row for one product out of shared pieces. ProductCardBase
 * keeps its own copy of the product and the tap callback, and its make... helpers create the
 * badge, pills, rating and print button, storing the parts the accessors hand out. Each card's
 * constructor calls those helpers once and arranges the results, skipping the ones that come back
 * null. The cards have no update path, so a changed product needs a new card. Sizes that depend on
 * width flow from ElidedText and SquarePicture up through the layouts.
 */
#include "feature/product/presentation/widgets/product_cards.h"

#include "shared/coin_icon.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "feature/product/presentation/label/label_controls.h"
#include "feature/product/presentation/label/print_label_sheet.h"
#include "feature/product/presentation/widgets/product_card_values.h"
#include "feature/product/presentation/widgets/stock_badge.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace product {

namespace {

namespace card_glyph {
inline constexpr QChar star{0xE838};
inline constexpr QChar label{0xE892};
} // namespace card_glyph

// The cards take their colours from the light scheme. It is built on the first call and kept until
// the program ends, so the references the constructors hold stay valid.
const AppColorScheme &productCardColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Sizes are in pixels, not points. The weight comes in as an int and is cast because setWeight
// takes the enum.
QFont cardFont(int pixelSize, int weight = QFont::Normal) {
    QFont font(AppTheme::fontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The colour is written as #AARRGGBB so its alpha survives in the style sheet. The transparent
// background lets the card or pill behind show through. A caller that sets another sheet replaces
// this one whole and has to name the text colour again.
QLabel *cardText(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(cardFont(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// A small rounded box with contents in a row (the price, coin and picture-corner pills).
QWidget *pill(QWidget *parent, const QColor &background, const QList<QWidget *> &contents) {
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("product_pill"));
    box->setStyleSheet(QStringLiteral("QFrame#product_pill { background: %1; border-radius: 10px; }")
                           .arg(background.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    // Contents may arrive without a parent; the box adopts them here and deletes them with itself.
    for (QWidget *w : contents) {
        w->setParent(box);
        row->addWidget(w);
    }
    // Maximum stops the box from growing past its contents when the row around it has room to
    // spare.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// The label sheet opens on its own: the card does not wait for it.
// The row's picture: the thumbnail, else the cover the product names among its images, else its
// main image; a product whose server keeps no thumbnail still shows its cover.
QString listPictureUrl(const Product &product) {
    // A blank thumbnail or cover address counts as missing, so the search goes on. The main image
    // is returned unchecked and may be empty, in which case the picture stays on its placeholder.
    if (product.thumbnail && !product.thumbnail->trimmed().isEmpty()) return *product.thumbnail;
    for (const auto &image : product.images)
        if (image.isCover == true && !image.url.trimmed().isEmpty()) return image.url;
    return product.image.value_or(QString());
}

void openLabelSheet(QWidget *context, const Product &product) {
    detached(PrintLabelSheet::show(context, product), "[ProductCard]");
}

// The square picture of a tile with what sits on its corners.
class SquarePicture final : public QWidget {
public:
    explicit SquarePicture(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    // The card fills these in after construction. They are children of the square but in no
    // layout, so resizeEvent places them; a null one is skipped, as when the product has no coin
    // price or discount.
    AppNetworkImage *image = nullptr;
    QWidget *topLeft = nullptr;
    QWidget *topRight = nullptr;
    QWidget *bottomRight = nullptr;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {160, 160}; }

protected:
    void resizeEvent(QResizeEvent *) override {
        // The height is set first because the geometry below reads rect() and height(). This
        // triggers another resize, which settles as soon as the height equals the width. In a
        // square 180 wide, a top right badge 40 wide then starts at 180 - 40 - 6 = 134.
        setFixedHeight(width());
        if (image) image->setGeometry(rect());
        constexpr int m = 6;
        if (topLeft) topLeft->move(m, m);
        if (topRight) topRight->move(width() - topRight->sizeHint().width() - m, m);
        if (bottomRight)
            bottomRight->move(width() - bottomRight->sizeHint().width() - m, height() - bottomRight->sizeHint().height() - m);
    }
};

} // namespace

// --- StatusPill ---

StatusPill::StatusPill(const QString &label, const QColor &color, QWidget *parent) : QLabel(label, parent), color_(color) {
    setObjectName(QStringLiteral("status_pill"));
    setFont(cardFont(11, QFont::Bold));
    // Fill and border are the label colour with a lower alpha, so one colour defines the whole
    // pill. The names must be HexArgb, since the plain form would drop the alpha and paint both
    // solid.
    QColor fill = color;
    fill.setAlphaF(0.12f);
    QColor border = color;
    border.setAlphaF(0.40f);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; padding: 1px 8px; }")
                      .arg(color.name(QColor::HexArgb), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// --- ElidedText ---

ElidedText::ElidedText(QString text, QFont font, QColor color, int maxLines, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)), maxLines_(maxLines) {
    // The tooltip holds the whole text, so what the ellipsis cuts off can still be read.
    setToolTip(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into the lines that fit `width`. Measuring and painting both go through here,
// which keeps the reserved height and the drawn lines in step. A width of 0 or less gives no
// lines.
QStringList ElidedText::linesFor(int width) const {
    QStringList lines;
    if (width <= 0) return lines;
    const QFontMetrics metrics(font_);
    QTextLayout layout(text_, font_);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The line has no length until its width is set, so textLength() may be read only after
        // this. The next createLine() carries on where this line ends.
        line.setLineWidth(width);
        // With maxLines_ at 2, the first pass stores a wrapped line; the second finds one line
        // stored and hands all the remaining text to elidedText, which adds the ellipsis only if
        // that text is wider than `width`. simplified() turns line breaks in the remainder into
        // spaces, so it stays on one line.
        if (lines.size() == maxLines_ - 1) {
            // The last line takes all that is left, cut with an ellipsis.
            lines << metrics.elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Reserves at least one line, so an empty text or a width not yet known still has a height. The
// line spacing used here is also the step in paintEvent.
int ElidedText::heightForWidth(int width) const {
    const int count = std::max<qsizetype>(1, linesFor(width).size());
    return count * QFontMetrics(font_).lineSpacing();
}

// Asks for the text on one line plus 2 pixels, up to 320. A text 500 pixels long therefore asks
// for 320 and the height of its wrapped lines.
QSize ElidedText::sizeHint() const {
    const QFontMetrics metrics(font_);
    const int natural = std::min(metrics.horizontalAdvance(text_) + 2, 320);
    return {natural, heightForWidth(natural)};
}

QSize ElidedText::minimumSizeHint() const { return {40, QFontMetrics(font_).lineSpacing()}; }

void ElidedText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    const int spacing = QFontMetrics(font_).lineSpacing();
    int y = 0;
    // Lines are broken again for the current width on every paint, so a resize needs no cached
    // state to be refreshed.
    for (const QString &line : linesFor(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

// --- ProductCardBase ---

ProductCardBase::ProductCardBase(Product product, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), product_(std::move(product)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
}

// Only a left press arms the tap; pressing another button while the left one is held disarms it.
// Accepting the event keeps it from travelling on to the parent widget.
void ProductCardBase::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// A tap is a left press and a left release that both land on the card, so dragging off before
// letting go cancels it.
void ProductCardBase::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // The callback runs last, after the pressed state is cleared, so nothing here touches the card
    // once the callback has returned.
    if (tap && onTap_) onTap_();
}

QToolButton *ProductCardBase::makePrintLabelButton(QWidget *parent) {
    const auto &c = productCardColors();
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("print_label_button"));
    button->setToolTip(i18n(QStringLiteral("product.card.print_label")));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(28, 28);
    const QString family = materialIconFontFamily();
    // Without the icon font its code point would have no glyph to draw, so the button falls back
    // to an ordinary character in the default font.
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(16);
        button->setFont(font);
        button->setText(QString(card_glyph::label));
    } else {
        button->setText(QStringLiteral("⎙"));
    }
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px; }")
                              .arg(c.primary.name(), c.surface.name(), c.outlineVariant.name()));
    // The button handles its own click, so the card's tap does not run as well. With the card as
    // context, the connection ends when the card is destroyed, and product_ is read at the time of
    // the click.
    connect(button, &QToolButton::clicked, this, [this] { openLabelSheet(this, product_); });
    printLabel_ = button;
    return button;
}

QLabel *ProductCardBase::makeDiscountBadge(QWidget *parent) {
    const auto percent = card_values::discountPercent(product_);
    if (!percent) return nullptr;
    const auto &c = productCardColors();
    discount_ = cardText(card_values::discountBadgeText(*percent), 11, QFont::Bold, c.onError, parent);
    discount_->setObjectName(QStringLiteral("discount_badge"));
    // Replaces the transparent sheet that cardText set, so the text colour is given again.
    discount_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 6px; }")
                                 .arg(c.onError.name(), c.error.name()));
    // Both cards place the badge by hand over the picture, outside any layout, so it must get its
    // size here; the list row reads width() straight afterwards.
    discount_->adjustSize();
    return discount_;
}

QWidget *ProductCardBase::makeCoinPill(QWidget *parent) {
    const auto coin = card_values::coinPriceText(product_);
    if (!coin) return nullptr;
    const auto &c = productCardColors();
    // The icon and the amount are created without a parent because pill() adopts them.
    auto *icon = new CoinIcon(14);
    icon->setObjectName(QStringLiteral("coin_icon"));
    auto *amount = cardText(*coin, 12, QFont::Bold, c.onSurface, nullptr);
    amount->setObjectName(QStringLiteral("coin_price"));
    coin_ = pill(parent, c.surfaceContainerHighest, {icon, amount});
    coin_->setObjectName(QStringLiteral("coin_pill"));
    // On the grid tile the pill is in no layout and would otherwise keep its default size; in the
    // list row the layout sizes it.
    coin_->adjustSize();
    return coin_;
}

QLabel *ProductCardBase::makeStruckPrice(QWidget *parent) {
    // A discount exists only when there is a compare-at price, so this check also covers the
    // dereference below. It is the same test the badge uses, so the struck price and the badge
    // appear together.
    if (!card_values::discountPercent(product_)) return nullptr;
    struck_ = cardText(card_values::moneyText(*product_.compareAtPrice), 12, QFont::Normal, productCardColors().onSurfaceVariant, parent);
    struck_->setObjectName(QStringLiteral("struck_price"));
    QFont font = struck_->font();
    font.setStrikeOut(true);
    struck_->setFont(font);
    return struck_;
}

// Never null: a product without ratings shows a zero average and a zero count.
QWidget *ProductCardBase::makeRating(QWidget *parent) {
    const auto &c = productCardColors();
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(labelGlyph(card_glyph::star, QColor(0xFF, 0xB3, 0x00), 14, box));
    rating_ = cardText(card_values::ratingText(product_) + QLatin1Char(' ') + card_values::ratingCountText(product_), 12,
                       QFont::Normal, c.onSurfaceVariant, box);
    rating_->setObjectName(QStringLiteral("rating_text"));
    row->addWidget(rating_);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// --- ProductGridCard ---

ProductGridCard::ProductGridCard(Product product, std::function<void()> onTap, QWidget *parent)
    : ProductCardBase(std::move(product), std::move(onTap), parent) {
    setObjectName(QStringLiteral("product_grid_card"));
    const auto &c = productCardColors();
    // The selector names this card because a sheet also applies to child widgets, and labels are
    // QFrames too; a bare QFrame rule would draw the border around each of them. The name has to
    // match the object name set above.
    setStyleSheet(QStringLiteral("QFrame#product_grid_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surface.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(this);
    // The side margins are 0 so the picture reaches the card's edges; the text column below brings
    // its own 10 pixels.
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(6);

    auto *square = new SquarePicture(this);
    pictureUrl_ = product_.imageUrl();
    // Created before the pills and the button, since later siblings are stacked on top and the
    // picture would otherwise cover them.
    picture_ = new AppNetworkImage(pictureUrl_, {.fit = ImageFit::cover}, square);
    picture_->setObjectName(QStringLiteral("product_picture"));
    square->image = picture_;
    square->topLeft = makeCoinPill(square);
    square->topRight = makeDiscountBadge(square);
    square->bottomRight = makePrintLabelButton(square);
    column->addWidget(square);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(10, 0, 10, 0);
    text->setSpacing(4);
    auto *name = new ElidedText(product_.name, cardFont(14, QFont::DemiBold), c.onSurface, 2, this);
    name->setObjectName(QStringLiteral("product_name"));
    text->addWidget(name);

    auto *prices = new QHBoxLayout;
    prices->setSpacing(6);
    price_ = cardText(card_values::priceText(product_), 14, QFont::Bold, c.primary, this);
    price_->setObjectName(QStringLiteral("price_text"));
    prices->addWidget(price_);
    if (auto *struck = makeStruckPrice(this)) prices->addWidget(struck);
    prices->addStretch(1);
    text->addLayout(prices);

    if (const auto code = card_values::codeLine(product_)) {
        code_ = cardText(*code, 11, QFont::Medium, c.onSurfaceVariant, this);
        code_->setObjectName(QStringLiteral("code_chip"));
        code_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; }")
                                 .arg(c.onSurfaceVariant.name(), c.surfaceContainerHigh.name()));
        code_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        text->addWidget(code_);
    }

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    bottom->addWidget(makeRating(this));
    bottom->addStretch(1);
    const double stock = card_values::totalStock(product_);
    // A total of 0 or less, or one that is not a number, takes the error colour.
    stock_ = cardText(QStringLiteral("Stock: ") + QString::number(card_values::wholeStock(stock)), 12, QFont::Medium,
                      stock > 0 ? c.onSurface : c.error, this);
    stock_->setObjectName(QStringLiteral("stock_text"));
    bottom->addWidget(stock_);
    text->addLayout(bottom);
    column->addLayout(text);
}

// The height follows the width because the picture is square and the name may wrap, so the layout
// is asked to add up its parts for this width.
int ProductGridCard::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : width; }

// --- ProductListCard ---

QString ProductListCard::transitionTag(const QString &productId) { return QStringLiteral("product_image_") + productId; }

ProductListCard::ProductListCard(Product product, std::function<void()> onTap, QWidget *parent)
    : ProductCardBase(std::move(product), std::move(onTap), parent) {
    setObjectName(QStringLiteral("product_list_card"));
    const auto &c = productCardColors();
    setStyleSheet(QStringLiteral("QFrame#product_list_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surface.name(), c.outlineVariant.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    // The frame has no layout. It holds the picture and the badge so that one mask can round the
    // corners of both.
    auto *frame = new QWidget(this);
    frame->setFixedSize(kPictureSide, kPictureSide);
    pictureUrl_ = listPictureUrl(product_);
    picture_ = new AppNetworkImage(pictureUrl_,
                                   {.width = double(kPictureSide), .height = double(kPictureSide), .fit = ImageFit::cover},
                                   frame);
    picture_->setObjectName(QStringLiteral("product_picture"));
    // The tag is built from the product id, so rows of different products carry different tags,
    // and the static transitionTag gives the same value without a card at hand.
    picture_->setProperty("transitionTag", transitionTag(product_.id));
    picture_->setGeometry(0, 0, kPictureSide, kPictureSide);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kPictureSide, kPictureSide), 10, 10);
    frame->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    // The badge sits 2 pixels from the top and right edges: one 36 wide starts at 80 - 36 - 2 =
    // 42.
    if (auto *badge = makeDiscountBadge(frame)) badge->move(kPictureSide - badge->width() - 2, 2);
    row->addWidget(frame, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *name = new ElidedText(product_.name, cardFont(15, QFont::DemiBold), c.onSurface, 2, this);
    name->setObjectName(QStringLiteral("product_name"));
    // The name takes all the spare width, so a long one wraps or is cut while the status pills
    // keep their size.
    first->addWidget(name, 1);
    const auto statusLook = card_values::statusPill(product_.status);
    status_ = new StatusPill(statusLook.label, statusLook.color, this);
    first->addWidget(status_, 0, Qt::AlignTop);
    // marketplace_ stays null when no pill applies, which is how its accessor reports that.
    if (const auto listing = card_values::marketplacePill(product_)) {
        marketplace_ = new StatusPill(listing->label, listing->color, this);
        marketplace_->setObjectName(QStringLiteral("marketplace_pill"));
        first->addWidget(marketplace_, 0, Qt::AlignTop);
    }
    lines->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    if (const auto code = card_values::codeLine(product_)) {
        code_ = cardText(*code, 12, QFont::Normal, c.onSurfaceVariant, this);
        code_->setObjectName(QStringLiteral("code_chip"));
        second->addWidget(code_);
    }
    second->addWidget(makeRating(this));
    second->addStretch(1);
    lines->addLayout(second);

    auto *third = new QHBoxLayout;
    third->setSpacing(6);
    // Has no parent yet; the pill made below adopts it, so price_ points inside that pill.
    price_ = cardText(card_values::priceText(product_), 13, QFont::Bold, c.primary, nullptr);
    price_->setObjectName(QStringLiteral("price_text"));
    auto *pricePill = pill(this, c.primaryContainer, {price_});
    pricePill->setObjectName(QStringLiteral("price_pill"));
    third->addWidget(pricePill);
    if (auto *coin = makeCoinPill(this)) third->addWidget(coin);
    if (auto *struck = makeStruckPrice(this)) third->addWidget(struck);
    third->addStretch(1);
    // Stock is cut to a whole number after summing, while reserved counts are cut row by row.
    stockBadge_ = new StockBadge(card_values::wholeStock(card_values::totalStock(product_)),
                                 card_values::reservedStock(product_), this);
    third->addWidget(stockBadge_, 0, Qt::AlignVCenter);
    third->addWidget(makePrintLabelButton(this));
    lines->addLayout(third);
    row->addLayout(lines, 1);
}

} // namespace product

#include "moc_product_cards.cpp"
