/*
 * Builds a card per product and packs the cards by hand into two to four columns, putting the next
 * card in whichever column is shortest so far. setProducts reuses a card whose product and shown
 * count are unchanged, retires the rest and then calls relayout, which sizes and places the
 * result. relayout also runs from the event filter when the viewport or the window is resized, and
 * returns early when neither the column count nor the width has moved. Cards keep their own copy
 * of the product and report taps and long presses through callbacks that lead back to the grid.
 */
#include "feature/pos/presentation/selling/product_grid.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/retranslate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <limits>

namespace pos {

namespace {

// How long the left button must stay down before the press counts as a long press and no longer as
// a tap.
constexpr int kLongPressMs = 500;

// The object name matters beyond styling: SquareImage finds the badge by it and leaves that child
// at its own size.
QLabel *pill(const QString &text, const QString &background, const QString &colour, const char *name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;padding:1px 6px;"
                                        "font-size:9px;font-weight:600;}")
                             .arg(background, colour));
    return label;
}

// Square, whatever the width: the image of the card.
class SquareImage final : public QWidget {
public:
    explicit SquareImage(QWidget *parent) : QWidget(parent) {
        // The height follows the width, so the card's layout has to be asked for its height at a
        // given width; see heightAt.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void resizeEvent(QResizeEvent *) override {
        // There is no layout inside the image, so the children are placed here. Picture,
        // placeholder and tint fill the square, while the badge keeps its natural size in the top
        // left corner. Direct children only, so that widgets inside the picture are not stretched
        // too.
        for (auto *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->objectName() == QLatin1String("productBadge")) {
                child->adjustSize();
                child->move(7, 7);
            } else {
                child->setGeometry(rect());
            }
        }
    }
};

} // namespace

// One card of the grid.
class PosProductCard final : public QWidget {
public:
    // The content is fixed at construction: nothing here updates a label later. A change of
    // product or cart count therefore needs a new card, which is what ProductGrid::cardFor
    // decides. Only the two callbacks are replaced on a living card.
    PosProductCard(const PosProductEntity &product, qint64 cartQty, bool outOfStock, QWidget *parent)
        : QWidget(parent), product(product), cartQty(cartQty), outOfStock(outOfStock) {
        setObjectName(QStringLiteral("productCard"));
        setProperty("productId", product.id);
        // A plain QWidget subclass paints its style sheet's border and background only with this
        // attribute.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(cartQty > 0 ? QStringLiteral("#productCard{border:1.5px solid palette(highlight);border-radius:12px;}")
                                  : QStringLiteral("#productCard{border:1px solid palette(mid);border-radius:12px;}"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(4);

        // Children of the image stack in the order they are created: the picture or placeholder,
        // then the tint, then the badge on top.
        auto *image = new SquareImage(this);
        if (product.imageUrl && !product.imageUrl->isEmpty()) {
            new AppNetworkImage(*product.imageUrl, {.fit = ImageFit::cover}, image);
        } else {
            auto *placeholder = new QLabel(QStringLiteral("📦"), image);
            placeholder->setObjectName(QStringLiteral("productPlaceholder"));
            placeholder->setAlignment(Qt::AlignCenter);
            placeholder->setStyleSheet(QStringLiteral("QLabel{background:palette(window);font-size:36px;}"));
        }
        if (cartQty > 0) {
            auto *tint = new QWidget(image);
            tint->setObjectName(QStringLiteral("productTint"));
            // Lets presses on the picture through, so the tint does not stand in the way of the
            // card's tap and long press.
            tint->setAttribute(Qt::WA_TransparentForMouseEvents);
            tint->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 transparent,"
                                               "stop:1 rgba(25,118,210,0.18));"));
        }
        if (const auto badge = ProductGrid::badgeKey(product, outOfStock)) {
            const bool out = outOfStock;
            pill(i18n(*badge), out ? QStringLiteral("#FFDAD6") : QStringLiteral("#FFE0B2"),
                 out ? QStringLiteral("#B3261E") : QStringLiteral("#8A4B00"), "productBadge", image);
        }
        column->addWidget(image);

        auto *name = new QLabel(product.name, this);
        name->setObjectName(QStringLiteral("productName"));
        name->setWordWrap(true);
        // Room for two lines of text and 2 px to spare: with a line spacing of 16 that is 34.
        // Longer names are cut off, which keeps one long name from stretching the card.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        if (outOfStock) name->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.4);"));
        column->addWidget(name);

        auto *priceLine = new QHBoxLayout;
        auto *price = new QLabel(ProductGrid::priceDisplay(product), this);
        price->setObjectName(QStringLiteral("productPrice"));
        price->setStyleSheet(outOfStock ? QStringLiteral("font-weight:bold;color:rgba(25,118,210,0.3);")
                                        : QStringLiteral("font-weight:bold;color:palette(highlight);"));
        priceLine->addWidget(price, 1);
        if (!outOfStock) {
            const qint64 stock = product.stockQty;
            // An in-stock card can still get here with 0, because isInStock looks at the variants
            // when there are some. A product with stockQty 0 and one variant at 3 is sellable, yet
            // its pill shows 0 in the red colours. From 1 to 4 the pill is orange, from 5 on grey.
            const bool none = stock <= 0;
            const bool low = stock >= 1 && stock <= 4;
            priceLine->addWidget(pill(i18n(QStringLiteral("pos.products.stock"), {{QStringLiteral("stockQty"), QString::number(stock)}}),
                                      none ? QStringLiteral("#FFDAD6") : low ? QStringLiteral("#FFE0B2") : QStringLiteral("#ECEFF1"),
                                      none ? QStringLiteral("#B3261E") : low ? QStringLiteral("#8A4B00") : QStringLiteral("#37474F"),
                                      "stockPill", this));
        }
        column->addLayout(priceLine);

        if (product.hasVariants && !outOfStock) {
            // The product can be flagged as having variants while its list is empty; the hint then
            // goes without a count.
            const QString hint = product.variants.isEmpty()
                                     ? i18n(QStringLiteral("pos.products.variants"))
                                     : i18n(QStringLiteral("pos.products.variants_count"),
                                            {{QStringLiteral("count"), qint64(product.variants.size())}});
            auto *label = new QLabel(QStringLiteral("⚙ ") + hint, this);
            label->setObjectName(QStringLiteral("variantHint"));
            label->setProperty("textRole", QStringLiteral("bodySmall"));
            column->addWidget(label);
        }
        if (!outOfStock) {
            auto *add = new QPushButton(this);
            add->setObjectName(QStringLiteral("addToCart"));
            // The theme's button padding would leave no room for the label at this height.
            add->setFixedHeight(28);
            if (cartQty > 0) {
                add->setText(QStringLiteral("+ ") + i18n(QStringLiteral("pos.products.add_more")));
                auto *badge = new QLabel(QString::number(cartQty), add);
                badge->setObjectName(QStringLiteral("cartBadge"));
                badge->setAlignment(Qt::AlignCenter);
                // The badge sits at x 4 and is at least 20 wide, so it reaches to 24; the button's
                // left padding of 26 keeps the label clear of it.
                badge->setMinimumSize(20, 20);
                badge->setStyleSheet(QStringLiteral("QLabel{background:palette(highlight);color:white;font-weight:bold;"
                                                    "font-size:10px;border-radius:10px;padding:0 4px;}"));
                badge->move(4, 4);
                add->setStyleSheet(QStringLiteral("QPushButton{border:1px solid palette(highlight);border-radius:8px;"
                                                  "padding:0 8px 0 26px;}"));
            } else {
                add->setText(QStringLiteral("🛒 ") + i18n(QStringLiteral("pos.products.add_to_cart")));
                add->setStyleSheet(
                    QStringLiteral("QPushButton{background:palette(highlight);color:white;border-radius:8px;padding:0 8px;}"));
            }
            // The button takes its own mouse events, so a click on it does not reach the card's
            // release handler and needs this separate route to the same callback.
            QObject::connect(add, &QPushButton::clicked, this, [this] {
                if (onTap) onTap(this->product);
            });
            column->addWidget(add);
        }
    }

    PosProductEntity product;
    qint64 cartQty;
    bool outOfStock;
    ProductGrid::ProductAction onTap;
    ProductGrid::ProductAction onLongPress;
    // Heights by width: a column change moves between a few widths, each measured once.
    QHash<int, int> heights;

    // Layout height of the card at this width, from the cache when it was measured before. The
    // cached values hold because the content never changes after construction. A fifth width
    // empties the cache first, so a window dragged through many widths does not make it grow.
    int heightAt(int width) {
        const auto found = heights.constFind(width);
        if (found != heights.cend()) return *found;
        if (heights.size() >= 4) heights.clear();
        // The square image and the wrapping name make the height depend on the width; the size
        // hint is only for a layout without that dependency.
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
        heights.insert(width, height);
        return height;
    }

protected:
    // Press, timer and release together tell a tap from a long press. The press starts the timer;
    // if it fires first, longPressed_ is set and the later release does nothing more. If the
    // release comes first, it stops the timer and counts as a tap.
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        longPressed_ = false;
        press_.start(kLongPressMs, this);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        press_.stop();
        // The widget that took the press also gets the release when the pointer has left it, so
        // letting go outside the card cancels the tap. An out-of-stock card ignores taps but still
        // answers a long press.
        if (!longPressed_ && !outOfStock && onTap && rect().contains(event->position().toPoint())) onTap(product);
    }
    void timerEvent(QTimerEvent *event) override {
        if (event->timerId() != press_.timerId()) return;
        // A basic timer repeats until stopped; without this, holding the button would report a
        // long press again and again.
        press_.stop();
        longPressed_ = true;
        if (onLongPress) onLongPress(product);
    }

private:
    QBasicTimer press_;
    bool longPressed_ = false;
};

// Takes the width of the window, not of the grid, so a side panel that narrows the grid does not
// change the column count. Both limits are inclusive.
int ProductGrid::columnsFor(int windowWidth) {
    if (windowWidth >= breakpoints::desktop) return 4;
    if (windowWidth >= breakpoints::tablet) return 3;
    return 2;
}

// With variants, the product's own stockQty is ignored and one variant above 0 is enough: variants
// at 0, 0 and 3 count as in stock. Without variants, stockQty alone decides.
bool ProductGrid::isInStock(const PosProductEntity &product) {
    if (product.variants.isEmpty()) return product.stockQty > 0;
    return std::any_of(product.variants.begin(), product.variants.end(),
                       [](const PosVariantEntity &v) { return v.stockQty > 0; });
}

// Variants replace the product's own price. Variants at 3, 2 and 5 give the formatted 2 and the
// formatted 5 joined by a dash; if they all cost the same, a single price is shown.
QString ProductGrid::priceDisplay(const PosProductEntity &product) {
    if (product.variants.isEmpty()) return MoneyFormatter::formatUsd(product.price);
    // Starting from the infinities makes the first variant set both ends; the list is known not to
    // be empty here.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const auto &variant : product.variants) {
        low = std::min(low, variant.price);
        high = std::max(high, variant.price);
    }
    if (low == high) return MoneyFormatter::formatUsd(low);
    return MoneyFormatter::formatUsd(low) + QStringLiteral(" - ") + MoneyFormatter::formatUsd(high);
}

// Out of stock wins over low stock. The low range is 1 to 4, the same as the stock pill's, so a
// product at 0 that is sellable through a variant gets no badge.
std::optional<QString> ProductGrid::badgeKey(const PosProductEntity &product, bool outOfStock) {
    if (outOfStock) return QStringLiteral("pos.products.out_of_stock_badge");
    if (product.stockQty >= 1 && product.stockQty <= 4) return QStringLiteral("pos.products.low_stock_badge");
    return std::nullopt;
}

ProductGrid::ProductGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductGrid"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // relayout gives the area its size itself; a resizable scroll area would override it.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // always scrollable
    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("productGridArea"));
    scroll_->setWidget(area_);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_);
    onLanguageChange(this, [this] { retranslate(); });
}

ProductGrid::~ProductGrid() = default;

void ProductGrid::retranslate() {
    // Every card anew, in the new language. Taken out of the grid first: hiding one shortens the
    // scroll range, which may load the next page and set the grid's cards meanwhile.
    const QList<PosProductCard *> old = std::exchange(cards_, {});
    for (auto *card : old) {
        if (!card) continue;
        card->hide();
        card->deleteLater();
    }
    // The empty view's text was fixed when it was built, and setProducts makes a new one only
    // while this pointer is null.
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    // setProducts takes references and writes these same two members, so it is handed copies that
    // stay unchanged while it runs.
    setProducts(QList<PosProductEntity>(shown_), QHash<QString, qint64>(shownCounts_));
}

void ProductGrid::setRefresh(EasyRefreshController *controller, std::function<void()> onRefresh,
                             std::function<void()> onLoadMore) {
    // Works once: later calls, and calls without a controller, change nothing.
    if (!controller || refresher_) return;
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // The scroll area leaves the grid's own layout before the refresher wraps it, and the
    // refresher then takes its place there.
    outer->removeWidget(scroll_);
    // hasMore is read from onLoadMore here, before the move below empties it.
    refresher_ = new EasyRefresher(controller, scroll_, {.enableRefresh = true, .hasMore = bool(onLoadMore)}, this);
    refresher_->setOnRefresh(std::move(onRefresh));
    if (onLoadMore) refresher_->setOnLoad(std::move(onLoadMore));
    outer->addWidget(refresher_);
}

void ProductGrid::setWindowWidthForLayout(int width) { windowWidth_ = width; }

// Handed out as plain widgets, since the card type is defined only in this source file.
QList<QWidget *> ProductGrid::cards() const {
    QList<QWidget *> out;
    for (auto *card : cards_) out.append(card);
    return out;
}

// Finds a card of the current grid that already shows this product and count, or builds one. A
// card that is found is taken out of its slot, so a product listed twice gets two cards and not
// the same one twice.
PosProductCard *ProductGrid::cardFor(const PosProductEntity &product, qint64 count) {
    const bool out = !isInStock(product);
    // An out-of-stock card shows no cart count. Matching on 0 lets such a card be reused when only
    // its count changes.
    const qint64 shownCount = out ? 0 : count;
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        PosProductCard *card = cards_.at(i);
        if (card && card->product == product && card->cartQty == shownCount) {
            cards_[i] = nullptr;
            return card;
        }
    }
    auto *card = new PosProductCard(product, shownCount, out, area_);
    return card;
}

void ProductGrid::setProducts(const QList<PosProductEntity> &products, const QHash<QString, qint64> &cartCounts) {
    shown_ = products;
    shownCounts_ = cartCounts;
    QList<PosProductCard *> next;
    next.reserve(products.size());
    for (const auto &product : products) {
        // cardFor searches cards_, so the old list must stay in place until this loop is done.
        PosProductCard *card = cardFor(product, cartCounts.value(product.id, 0));
        const bool out = card->outOfStock;
        // The lambdas read the grid's callback when they run, so an action set after the cards
        // were built still takes effect.
        card->onTap = out ? ProductAction{} : [this](const PosProductEntity &p) {
            if (onTap_) onTap_(p);
        };
        card->onLongPress = [this](const PosProductEntity &p) {
            if (onLongPress_) onLongPress_(p);
        };
        next.append(card);
    }
    const QList<PosProductCard *> stale = std::exchange(cards_, next);
    // The null slots are cards that cardFor moved into the new list; what remains has no product
    // any more.
    for (auto *card : stale) {
        if (!card) continue;
        card->hide();  // gone from the grid now, deleted once the event loop gets to it
        card->deleteLater();
    }
    if (products.isEmpty() && !empty_) {
        empty_ = new EmptyView(i18n(QStringLiteral("pos.products.empty")), 120, area_);
        empty_->setObjectName(QStringLiteral("productGridEmpty"));
    } else if (!products.isEmpty() && empty_) {
        empty_->deleteLater();
        // Cleared before relayout, which would otherwise place the empty view and return without
        // placing the cards.
        empty_ = nullptr;
    }
    // No viewport is -1 wide, so this gets past relayout's early return even when the size is
    // unchanged and only the cards differ.
    laidOutWidth_ = -1;
    relayout();
}

bool ProductGrid::eventFilter(QObject *watched, QEvent *event) {
    // The window is watched as well as the viewport because the column count follows the window's
    // width.
    if (event->type() == QEvent::Resize && (watched == scroll_->viewport() || watched == watchedWindow_.data()))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ProductGrid::relayout() {
    // The grid may be built before it is put into its window, or be moved to another one later, so
    // the filter follows the current window on each layout. The pointer turns null by itself if
    // the old window is destroyed.
    if (window() != watchedWindow_.data()) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
    }
    const int windowWidth = windowWidth_ > 0 ? windowWidth_ : window()->width();
    const int columns = columnsFor(windowWidth);
    const int width = scroll_->viewport()->width();
    if (columns == columns_ && width == laidOutWidth_) return;
    columns_ = columns;
    laidOutWidth_ = width;
    // Takes off the two outer margins and the gaps between columns. At a width of 400 with three
    // columns: 400 - 20 - 20 = 360, so 120 for each card, at x 10, 140 and 270. The floor of 40
    // keeps the width positive in a very narrow viewport.
    const int cardWidth = std::max(40, (width - 2 * kSpacing - (columns - 1) * kSpacing) / columns);
    if (empty_) {
        empty_->setGeometry(kSpacing, kSpacing, std::max(0, width - 2 * kSpacing), 320);
        empty_->show();
        area_->resize(width, 340);
        return;
    }
    // Holds the y where the next card of each column goes. With two columns and card heights 200,
    // 250 and 180: the first goes to column 0 at y 10, the second to column 1 at y 10, and the
    // third to column 0 at y 220, which leaves 410 and 270. On a tie the leftmost column wins.
    std::vector<int> heights(size_t(columns), kSpacing);
    for (auto *card : cards_) {
        if (!card) continue;
        const auto shortest = std::min_element(heights.begin(), heights.end());
        const int c = int(shortest - heights.begin());
        const int h = card->heightAt(cardWidth);
        card->setGeometry(kSpacing + c * (cardWidth + kSpacing), *shortest, cardWidth, h);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        if (!card->isVisible()) card->show();
        *shortest += h + kSpacing;
    }
    const int tallest = *std::max_element(heights.begin(), heights.end());
    // At least one pixel taller than the viewport, so there is a scroll range even when a few
    // cards fill only part of the height.
    area_->resize(width, std::max(tallest, scroll_->viewport()->height() + 1));
}

} // namespace pos

#include "moc_product_grid.cpp"
