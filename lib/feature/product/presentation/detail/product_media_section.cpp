/*
 * Shows the pictures and the video of a product, and opens the video over the whole window.
 * render() builds the card from product_, selected_ and accessToken_, while smaller changes take
 * shorter paths: selectImage() swaps only the large picture and restyles the strip. Thumbnails
 * begin as empty frames, and buildVisibleThumbnails() fills them once they come into view. Clicks
 * on them and size changes of the strip arrive through eventFilter(). The full-screen viewer is a
 * child of the window, not of the card, so it stays when the card is rebuilt.
 */
#include "feature/product/presentation/detail/product_media_section.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/icon_font.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace product {

namespace {

// A 16:9 box with rounded corners around the selected picture.
class WidePicture final : public QWidget {
public:
    // The picture is placed by resizeEvent() and not by a layout. The height-for-width flag in the
    // size policy makes the surrounding layout ask heightForWidth().
    explicit WidePicture(const QString &url, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("mediaSelectedImage"));
        setProperty("url", url);
        picture_ = new AppNetworkImage(url, {.fit = ImageFit::cover}, this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer arithmetic that rounds down: a width of 480 gives 270, a width of 100 gives 56.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {480, 270}; }
    QSize minimumSizeHint() const override { return {160, 90}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        picture_->setGeometry(rect());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // The mask clips the child picture as well, which a border radius in a style sheet would
        // not do. It is fixed to one size, so it is made anew on each resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    AppNetworkImage *picture_ = nullptr;
};

} // namespace

ProductMediaSection::ProductMediaSection(const Product &product, std::optional<QString> accessToken, QWidget *parent)
    : ProductDetailCard(i18n(QStringLiteral("product.detail.sections.media")), detail_icon::media, parent),
      product_(product), accessToken_(std::move(accessToken)) {
    setObjectName(QStringLiteral("ProductMediaSection"));
    render();
}

void ProductMediaSection::setProduct(const Product &product) {
    // Other changes of the product leave the pictures and a playing video alone.
    const bool sameMedia = product.images == product_.images && trimmedVideoUrl(product) == trimmedVideoUrl(product_) &&
                           product.videoFileName == product_.videoFileName;
    // Stored even when nothing is redrawn, so later renders and selections use the current
    // product. The comparison above needs the old value and has to come first.
    product_ = product;
    if (!sameMedia) render();
}

// The video tile receives the token only when it is built, so a new token means a full render. An
// equal token returns early and leaves a playing video alone.
void ProductMediaSection::setAccessToken(std::optional<QString> accessToken) {
    if (accessToken == accessToken_) return;
    accessToken_ = std::move(accessToken);
    render();
}

// An index outside the list, or the one already selected, is ignored without a signal. A valid
// index implies that there are pictures, so wide_ was created by render() and is not null here.
// The strip keeps its scroll position and its built thumbnails.
void ProductMediaSection::selectImage(int index) {
    if (index < 0 || index >= product_.images.size() || index == selected_) return;
    selected_ = index;
    auto *picture = new WidePicture(product_.images.at(selected_).url, this);
    // replaceWidget() hands back the layout item of the old widget, which the caller then owns. It
    // does not delete the widget itself, hence the separate delete of wide_.
    if (auto *old = content()->replaceWidget(wide_, picture)) delete old;
    delete wide_;
    wide_ = picture;
    styleThumbnails();
    Q_EMIT selectedIndexChanged(selected_);
}

// Counts the frames that buildVisibleThumbnails() has marked with the "built" property. A full
// render starts again with new, unmarked frames.
int ProductMediaSection::builtThumbnails() const {
    int built = 0;
    for (const auto *thumb : thumbs_)
        if (thumb->property("built").toBool()) ++built;
    return built;
}

void ProductMediaSection::render() {
    // The pointers are cleared before the widgets go, so an event that arrives during clearing
    // finds no strip and no thumbnails to work on.
    strip_ = nullptr;
    wide_ = nullptr;
    thumbs_.clear();
    clearContent();
    auto *rows = content();
    const auto &images = product_.images;
    // The list may have become shorter, so the selection is fitted to the new count before it
    // serves as an index below. A change made here does not emit selectedIndexChanged().
    selected_ = selectedImageIndex(selected_, int(images.size()));

    if (!images.isEmpty()) {
        wide_ = new WidePicture(images.at(selected_).url, this);
        rows->addWidget(wide_);

        strip_ = new QScrollArea(this);
        strip_->setObjectName(QStringLiteral("mediaThumbnailStrip"));
        strip_->setFixedHeight(kThumb);
        strip_->setFrameShape(QFrame::NoFrame);
        strip_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"));
        strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget(strip_);
        auto *line = new QHBoxLayout(inner);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        for (int i = 0; i < images.size(); ++i) {
            auto *thumb = new QFrame(inner);
            thumb->setObjectName(QStringLiteral("mediaThumbnail%1").arg(i));
            thumb->setFixedSize(kThumb, kThumb);
            thumb->setCursor(Qt::PointingHandCursor);
            // A plain QFrame has no click signal, so eventFilter() watches for the mouse release.
            thumb->installEventFilter(this);
            line->addWidget(thumb);
            thumbs_.append(thumb);
        }
        // The inner widget grows with the strip, and the stretch takes up the spare width so that
        // a few thumbnails stay at the left.
        line->addStretch();
        strip_->setWidget(inner);
        strip_->setWidgetResizable(true);
        // Both a wider viewport and a scrolled one can uncover frames that are still empty, so
        // each of them leads to buildVisibleThumbnails().
        strip_->viewport()->installEventFilter(this);
        connect(strip_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &ProductMediaSection::buildVisibleThumbnails);
        rows->addWidget(strip_);
        // Also fills the first thumbnails, as styleThumbnails() ends with a call to
        // buildVisibleThumbnails().
        styleThumbnails();

        auto *count = new QLabel(imagesCountText(int(images.size())), this);
        count->setObjectName(QStringLiteral("mediaImagesCount"));
        count->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(mutedTextColor().name()));
        rows->addWidget(count);
    }

    if (const auto url = trimmedVideoUrl(product_)) {
        if (!images.isEmpty()) rows->addWidget(detailDivider(this));
        const QString address = *url;
        AppVideoTile::Options options;
        options.url = address;
        options.label = uploadedVideoName(product_);
        options.borderRadius = 12;
        options.accessToken = accessToken_;
        // The address is captured by value because the action runs long after render() has
        // returned.
        options.onFullscreen = [this, address] { openFullScreen(address); };
        auto *tile = new AppVideoTile(std::move(options), this);
        tile->setObjectName(QStringLiteral("mediaVideoTile"));
        tile->setProperty("videoUrl", address);
        rows->addWidget(tile);
    }
}

void ProductMediaSection::styleThumbnails() {
    for (int i = 0; i < thumbs_.size(); ++i) {
        auto *thumb = thumbs_.at(i);
        const bool selected = i == selected_;
        thumb->setProperty("selected", selected);
        // The selector names the one frame. QLabel is a QFrame too, so a bare QFrame rule would
        // also put the border around the cover badge inside.
        thumb->setStyleSheet(QStringLiteral("QFrame#%1{border:%2px solid %3;border-radius:8px;background:#F5F5F5;}")
                                 .arg(thumb->objectName())
                                 .arg(selected ? 2 : 1)
                                 .arg(selected ? primaryColor().name() : QStringLiteral("#E0E0E0")));
    }
    buildVisibleThumbnails();
}

// Fills the frames that touch the visible part of the strip and are still empty; a filled one
// stays filled until the next render(). With a viewport 300 wide and no scrolling, thumbnail 4
// starts at 288 and is built, while thumbnail 5 starts at 360 and waits.
void ProductMediaSection::buildVisibleThumbnails() {
    if (!strip_) return;
    const int left = strip_->horizontalScrollBar()->value();
    // At least one thumbnail wide, so the first is built even if the strip has no width yet.
    const int viewWidth = std::max(strip_->viewport()->width(), kThumb);
    for (int i = 0; i < thumbs_.size(); ++i) {
        auto *thumb = thumbs_.at(i);
        if (thumb->property("built").toBool()) continue;
        // Worked out from the index, not read from the widget, whose position may not be laid out
        // yet. The 8 has to match the spacing of the strip, and its margins have to stay 0.
        const int x = i * (kThumb + 8);
        if (x + kThumb < left || x > left + viewWidth) continue;
        thumb->setProperty("built", true);
        auto *fill = new QVBoxLayout(thumb);
        // Leaves room for the border, which is 2 wide on the selected thumbnail. The picture gets
        // 60 of the 64.
        fill->setContentsMargins(2, 2, 2, 2);
        fill->setSpacing(0);
        auto *picture = new AppNetworkImage(product_.images.at(i).url,
                                            {.width = double(kThumb), .height = double(kThumb), .fit = ImageFit::cover},
                                            thumb);
        // Lets the mouse release through to the frame, which is the widget that eventFilter()
        // knows.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        fill->addWidget(picture);
        if (product_.images.at(i).isCover.value_or(false)) {
            auto *band = new QLabel(i18n(QStringLiteral("product.edit.media.cover_badge")), picture);
            band->setObjectName(QStringLiteral("mediaCoverBadge"));
            band->setAlignment(Qt::AlignCenter);
            band->setStyleSheet(QStringLiteral("color:white;font-size:10px;font-weight:700;background:%1;")
                                    .arg(cssColor(primaryColor(), 0.8)));
            // Set by hand along the lower edge of the picture: with kThumb 64 the band starts at
            // 44, is 60 wide and ends at 60.
            band->setGeometry(0, kThumb - 4 - 16, kThumb - 4, 16);
        }
    }
}

bool ProductMediaSection::eventFilter(QObject *watched, QEvent *event) {
    if (strip_ && watched == strip_->viewport() && event->type() == QEvent::Resize) buildVisibleThumbnails();
    if (event->type() == QEvent::MouseButtonRelease) {
        // A watched object that is not a QFrame casts to null, which is not in the list and gives
        // -1. The index found is also the picture index, because render() adds one frame per
        // picture in order.
        const int index = thumbs_.indexOf(qobject_cast<QFrame *>(watched));
        if (index >= 0) {
            selectImage(index);
            return true;
        }
    }
    return ProductDetailCard::eventFilter(watched, event);
}

// The signal goes out before the viewer exists. The viewer belongs to the window and deletes
// itself when closed, so the returned pointer must not be used after that. It takes the focus so
// that Escape reaches keyPressEvent().
QWidget *ProductMediaSection::openFullScreen(const QString &url) {
    Q_EMIT fullScreenRequested(url);
    auto *viewer = new ProductVideoViewer(url, accessToken_, window());
    viewer->setGeometry(window()->rect());
    viewer->show();
    viewer->raise();
    viewer->setFocus();
    return viewer;
}

ProductVideoViewer::ProductVideoViewer(const QString &url, std::optional<QString> accessToken, QWidget *parent,
                                       const QString &title)
    : QFrame(parent), url_(url) {
    setObjectName(QStringLiteral("ProductVideoViewer"));
    // Both ways out, the back button and Escape, go through close(), and this flag turns that into
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#ProductVideoViewer{background:black;}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 16, 4);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("videoViewerBack"));
    back->setText(QString(detail_icon::back));
    back->setStyleSheet(QStringLiteral("font-family:'%1';font-size:22px;color:white;border:none;padding:8px;")
                            .arg(materialIconFontFamily()));
    connect(back, &QToolButton::clicked, this, &QWidget::close);
    bar->addWidget(back);
    auto *heading = new QLabel(title.isEmpty() ? i18n(QStringLiteral("product.detail.media.product_video")) : title, this);
    heading->setStyleSheet(QStringLiteral("color:white;font-size:18px;font-weight:600;"));
    bar->addWidget(heading, 1);
    column->addLayout(bar);
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(16, 16, 16, 16);
    AppVideoTile::Options options;
    options.url = url;
    options.borderRadius = 0;
    options.accessToken = std::move(accessToken);
    auto *tile = new AppVideoTile(std::move(options), this);
    tile->setObjectName(QStringLiteral("videoViewerTile"));
    tile->setProperty("videoUrl", url);
    middle->addStretch();
    middle->addWidget(tile);
    middle->addStretch();
    column->addLayout(middle, 1);
    // The viewer is in no layout of its parent, so it has to watch the parent's resize events to
    // follow its size.
    if (parent) parent->installEventFilter(this);
}

// Keys other than Escape go on to the base class.
void ProductVideoViewer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) close();
    else QFrame::keyPressEvent(event);
}

bool ProductVideoViewer::eventFilter(QObject *watched, QEvent *event) {
    // Keeps filling the window when it is resized.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

} // namespace product

#include "moc_product_media_section.cpp"
