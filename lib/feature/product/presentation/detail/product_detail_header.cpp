/*
 * Draws the top of the product detail: a picture band with badges, name and category over it, and
 * a row of figures. The band stacks pictures, shade, page dots and texts as sibling widgets, which
 * placeLayers positions by hand. A new product goes through setProduct, which refreshes only the
 * texts when the pictures are unchanged and otherwise has rebuild replace the picture layer. Drags
 * and arrow keys both end in showPage, which moves index_, fills the page on demand, updates the
 * dots and emits currentIndexChanged. The figures row keeps no copy of the product and recreates
 * its tiles on each update.
 */
#include "feature/product/presentation/detail/product_detail_header.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/no_image.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace product {

namespace {

// The vertical shade over the pictures: dark at the top, clear at 35 %, darker at the bottom.
class HeaderShade final : public QWidget {
public:
    // The shade covers the whole band, so it must let the mouse through or drags would never reach
    // the pictures below.
    explicit HeaderShade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        // Alpha runs to 255, so 89 is about 35 % black and 166 about 65 %, darkest behind the
        // white name at the bottom.
        gradient.setColorAt(0.0, QColor(0, 0, 0, 89));
        gradient.setColorAt(0.35, QColor(0, 0, 0, 0));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 166));
        painter.fillRect(rect(), gradient);
    }
};

QWidget *headerPicture(const QString &url, QWidget *parent) {
    auto *picture = new AppNetworkImage(url, {.fit = ImageFit::cover}, parent);
    picture->setObjectName(QStringLiteral("productHeaderImage"));
    return picture;
}

} // namespace

// The shade and the text widgets are created before rebuild runs, because placeLayers and
// renderTexts use them without a null check.
ProductImageHeader::ProductImageHeader(const Product &product, std::optional<QString> transitionTag, QWidget *parent)
    : QWidget(parent), product_(product), transitionTag_(std::move(transitionTag)) {
    setObjectName(QStringLiteral("ProductImageHeader"));
    // Lets the header take keyboard focus by click or Tab, which the arrow keys need.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(180);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ProductImageHeader{background:#EEEEEE;}"));

    shade_ = new HeaderShade(this);
    info_ = new QWidget(this);
    info_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(info_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    badges_ = new QVBoxLayout;
    badges_->setSpacing(6);
    column->addLayout(badges_);
    name_ = new QLabel(info_);
    name_->setObjectName(QStringLiteral("productHeaderName"));
    name_->setWordWrap(true);
    name_->setStyleSheet(QStringLiteral("color:white;font-size:22px;font-weight:700;background:transparent;"));
    auto *shadow = new QGraphicsDropShadowEffect(name_);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 140));
    name_->setGraphicsEffect(shadow);
    column->addWidget(name_);
    category_ = new QLabel(info_);
    category_->setObjectName(QStringLiteral("productHeaderCategory"));
    category_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.7);font-size:13px;background:transparent;"));
    column->addWidget(category_);
    rebuild();
}

void ProductImageHeader::setProduct(const Product &product) {
    // Compared before product_ is overwritten; afterwards the two lists would always match.
    // Keeping the same pictures keeps their widgets and the current page.
    const bool samePictures = product.images == product_.images;
    product_ = product;
    if (samePictures && images_) {
        renderTexts();
        return;
    }
    rebuild();
}

// Replaces the picture layer and the dots from product_, choosing between the placeholder, a
// single picture and a paged stack. The shade and text widgets survive and are only placed and
// filled again.
void ProductImageHeader::rebuild() {
    // With several pictures images_ and pages_ point to the same stack, so one delete frees both,
    // together with the pages inside. Both pointers are cleared to leave nothing dangling.
    delete images_;
    images_ = nullptr;
    pages_ = nullptr;
    delete dots_;
    dots_ = nullptr;
    // The dots were children of dots_ and went with it, so the list holds stale pointers until it
    // is cleared.
    dotWidgets_.clear();

    const auto &images = product_.images;
    const int previous = index_;
    // Keeps the reader's place when the new list is long enough, otherwise goes back to the first
    // picture: index 4 with 3 new pictures becomes 0.
    index_ = selectedImageIndex(index_, int(images.size()));
    if (images.isEmpty()) {
        auto *none = new NoImage(0, 120, this);
        // Lifting the size limits lets placeLayers stretch the placeholder over the whole band.
        none->setMinimumSize(0, 0);
        none->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        none->setObjectName(QStringLiteral("productHeaderNoImage"));
        images_ = none;
    } else if (images.size() == 1) {
        images_ = headerPicture(images.first().url, this);
        if (transitionTag_) images_->setProperty("transitionTag", *transitionTag_);
    } else {
        pages_ = new QStackedWidget(this);
        pages_->setObjectName(QStringLiteral("productHeaderPageView"));
        pages_->installEventFilter(this);
        // Pages start empty and get their picture only when first shown, so a long gallery does
        // not create all its pictures at once.
        for (int i = 0; i < images.size(); ++i) pages_->addWidget(new QWidget(pages_));
        images_ = pages_;
        buildPage(index_);
        pages_->setCurrentIndex(index_);

        dots_ = new QWidget(this);
        dots_->setObjectName(QStringLiteral("productHeaderDots"));
        dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(dots_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2 * kDotGap);
        for (int i = 0; i < images.size(); ++i) {
            auto *dot = new QWidget(dots_);
            dot->setObjectName(QStringLiteral("productHeaderDot%1").arg(i));
            dot->setAttribute(Qt::WA_StyledBackground);
            dot->setFixedSize(i == index_ ? kWideDot : kNarrowDot, 6);
            row->addWidget(dot);
            dotWidgets_.append(dot);
        }
        // The dots are new, so they take their final widths at once without an animation.
        updateDots(false);
    }
    images_->lower();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    images_->show();
    if (dots_) dots_->show();
    placeLayers();
    renderTexts();
    // Emitted last, when the new widgets are in place, and only if the index really moved.
    if (previous != index_) Q_EMIT currentIndexChanged(index_);
}

void ProductImageHeader::buildPage(int index) {
    auto *page = pages_->widget(index);
    // A layout on the page marks it as already filled, so coming back to a page does not build a
    // second picture.
    if (!page || page->layout()) return;
    auto *fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    auto *picture = headerPicture(product_.images.at(index).url, page);
    if (index == 0 && transitionTag_) picture->setProperty("transitionTag", *transitionTag_);
    fill->addWidget(picture);
}

void ProductImageHeader::showPage(int index) {
    if (!pages_) return;
    // Paging stops at both ends instead of wrapping around: a step left from page 0 clamps to 0
    // and returns below without a signal.
    index = std::clamp(index, 0, pages_->count() - 1);
    if (index == index_) return;
    index_ = index;
    // The page is filled before the stack switches to it, so it never comes up empty.
    buildPage(index_);
    pages_->setCurrentIndex(index_);
    updateDots(true);
    Q_EMIT currentIndexChanged(index_);
}

void ProductImageHeader::updateDots(bool animate) {
    for (int i = 0; i < dotWidgets_.size(); ++i) {
        auto *dot = dotWidgets_.at(i);
        const bool current = i == index_;
        // Only a property is stored here; the look comes from the style sheet and the width set
        // below.
        dot->setProperty("current", current);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;")
                               .arg(current ? QStringLiteral("white") : QStringLiteral("rgba(255,255,255,0.54)")));
        const int target = current ? kWideDot : kNarrowDot;
        if (!animate || dot->width() == target) {
            dot->setFixedWidth(target);
            continue;
        }
        // The animation belongs to its dot, so deleting the dots during a rebuild also ends a
        // running animation. One that finishes deletes itself.
        auto *grow = new QVariantAnimation(dot);
        grow->setDuration(kDotMs);
        grow->setStartValue(dot->width());
        grow->setEndValue(target);
        connect(grow, &QVariantAnimation::valueChanged, dot, [dot](const QVariant &v) { dot->setFixedWidth(v.toInt()); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ProductImageHeader::renderTexts() {
    // takeAt hands over the layout item but not its widget's lifetime, so both are deleted. The
    // badges are made anew because their texts are fixed when they are created.
    while (auto *item = badges_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    badges_->addWidget(statusBadge(product_.status, info_), 0, Qt::AlignLeft);
    // A draft hides its marketplace badge even when a marketplace status is set.
    if (product_.ecommerceStatus && product_.status != ProductStatus::draft)
        badges_->addWidget(ecommerceStatusBadge(*product_.ecommerceStatus, info_), 0, Qt::AlignLeft);
    // The label may hold a shortened name, so the full one is kept beside it as a property.
    name_->setProperty("fullText", product_.name);
    name_->setText(elideToLines(product_.name, name_->font(), width() - 32, 2));
    // A hidden label takes no space in the column, so without a category the name sits lower.
    category_->setVisible(product_.primaryCategory.has_value());
    category_->setText(product_.primaryCategory ? product_.primaryCategory->name : QString());
    placeLayers();
}

// Sets the geometry and stacking of the layers, each raise putting its widget above the previous
// one: pictures, shade, dots, texts. It must run again after a change of size or text, since the
// text block grows upward from the bottom.
void ProductImageHeader::placeLayers() {
    const QRect band = rect();
    if (images_) images_->setGeometry(band);
    shade_->setGeometry(band);
    shade_->raise();
    if (dots_) {
        const QSize size = dots_->sizeHint();
        // Centred, with the lower edge 48 pixels above the bottom: in a band 400 wide and 300
        // high, dots of 60 by 6 land at x 170 and y 246.
        dots_->setGeometry((width() - size.width()) / 2, height() - 48 - size.height(), size.width(), size.height());
        dots_->raise();
    }
    const int infoWidth = std::max(0, width() - 32);
    // The wrapped name makes the height depend on the width. heightForWidth gives -1 when the
    // layout has no such dependency, and then the size hint is used.
    const int infoHeight = info_->heightForWidth(infoWidth) > 0 ? info_->heightForWidth(infoWidth)
                                                                 : info_->sizeHint().height();
    info_->setGeometry(16, height() - 16 - infoHeight, infoWidth, infoHeight);
    info_->raise();
}

void ProductImageHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The name is cut again for the new width before placing, because its line count decides the
    // height of the text block. The 32 is the 16 pixel margin on both sides.
    name_->setText(elideToLines(product_.name, name_->font(), width() - 32, 2));
    placeLayers();
}

bool ProductImageHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == pages_) {
        // A horizontal drag of the pictures turns the page, like a swipe.
        if (event->type() == QEvent::MouseButtonPress) {
            pressX_ = static_cast<QMouseEvent *>(event)->position().toPoint().x();
        } else if (event->type() == QEvent::MouseButtonRelease && pressX_ >= 0) {
            const int delta = static_cast<QMouseEvent *>(event)->position().toPoint().x() - pressX_;
            // Back to -1, meaning no press is pending, so a release without a press of its own is
            // ignored.
            pressX_ = -1;
            // A press at 200 released at 150 gives -50 and shows the next picture; dragging right
            // shows the previous one. A movement of 40 pixels or less counts as a click and turns
            // nothing.
            if (std::abs(delta) > 40) showPage(index_ + (delta < 0 ? 1 : -1));
        }
    }
    // The drag is only observed: the event goes on to the stack as usual.
    return QWidget::eventFilter(watched, event);
}

void ProductImageHeader::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Right) showPage(index_ + 1);
    else if (event->key() == Qt::Key_Left) showPage(index_ - 1);
    else QWidget::keyPressEvent(event);
}

void ProductImageHeader::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Badge labels are translated when they are created, so a language change has to create them
    // again.
    if (event->type() == QEvent::LanguageChange) renderTexts();
}

ProductStatsRow::ProductStatsRow(const Product &product, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductStatsRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Called after the row layout is installed, because setProduct casts layout() to that row
    // without checking it.
    setProduct(product);
}

void ProductStatsRow::setProduct(const Product &product) {
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Old tiles are deleted at once, so nobody may keep a pointer to one across an update.
    while (auto *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qint64 stock = totalStock(product);
    // Missing counts and ratings show as zero, and the equal stretch of 1 gives the tiles equal
    // shares of the width.
    row->addWidget(statTile(detail_icon::sold, plainWholeNumber(product.soldCount.value_or(0)),
                            i18n(QStringLiteral("product.detail.stats.sold")), primaryColor(), this), 1);
    row->addWidget(statTile(detail_icon::rating, MoneyFormatter::formatNumber(product.ratingAvg.value_or(0.0), 1),
                            i18n(QStringLiteral("product.detail.stats.rating")), QColor(0xFFC107), this), 1);
    // Stock at or below zero turns the tile red, while the number itself is shown as it is, even
    // when negative.
    row->addWidget(statTile(detail_icon::stock, QString::number(stock), i18n(QStringLiteral("product.detail.stats.in_stock")),
                            stock > 0 ? QColor(0x2E7D32) : QColor(0xE53935), this), 1);
    row->addWidget(statTile(detail_icon::reviews, plainWholeNumber(product.ratingCount.value_or(0)),
                            i18n(QStringLiteral("product.detail.stats.reviews")), QColor(0x2196F3), this), 1);
}

} // namespace product

#include "moc_product_detail_header.cpp"
