/*
 * Draws the image parts of a store settings page, a branding header and a banner card, and
 * supplies the text and colour of a store status. Both widgets are fed through setData, which
 * keeps the saving and editable flags, rebuilds the children that depend on the images and ends in
 * place(), where the children are positioned by hand; resizeEvent runs place() again. In both, a
 * picked file wins over a remote address. A click reaches a stored callback only while the widget
 * is editable and not saving, and the children lying over a click area let the mouse through to
 * it.
 */
#include "feature/store/presentation/store_settings_parts.h"

#include "core/i18n/i18n.h"
#include "core/widgets/retranslate.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace store {

namespace store_settings_parts_detail {

// These are private-use code points, readable only in the icon font, so they have to go through
// materialGlyphIcon or a span set in that font family.
constexpr QChar kPanorama{0xE40B};
constexpr QChar kStoreIcon{0xE8D1};
constexpr QChar kCamera{0xE412};
constexpr QChar kAddPhoto{0xE439};
constexpr QChar kEdit{0xE3C9};
// Diameter of the round logo in pixels. The logo area is 4 larger, 80 by 80, so the 76-pixel logo
// sits at offset 2 with a margin of 2 on each side.
constexpr int kLogoSize = 76;

// A dark top-to-bottom shade over the banner, for the white texts on it.
class HeaderShade final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient shade(0, 0, 0, height());
        // The alpha grows from 60 to 170, strongest at the bottom, where place() puts the name and
        // the status.
        shade.setColorAt(0, QColor(0, 0, 0, 60));
        shade.setColorAt(1, QColor(0, 0, 0, 170));
        p.fillRect(rect(), shade);
    }
};

// Returns a hidden-until-shown label owned by the parent. Its visible text is markup, so the plain
// text is kept in the "chipText" property, which StoreBrandingHeader::chipText() reads back.
QLabel *editChip(QChar glyph, const QString &text, QWidget *parent) {
    auto *chip = new QLabel(parent);
    chip->setObjectName(QStringLiteral("imageEditChip"));
    chip->setTextFormat(Qt::RichText);
    chip->setStyleSheet(QStringLiteral("QLabel#imageEditChip { background: rgba(0,0,0,150); color: white; border-radius: 12px;"
                                       " padding: 4px 10px; font-size: 12px; }"));
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    chip->setProperty("chipText", text);
    // Escaping keeps a "<" or "&" in the translated text from being read as markup. The three
    // values go in with one arg() call, so a "%1" inside the text is not replaced in turn.
    chip->setText(QStringLiteral("<span style=\"font-family:'%1'\">%2</span>&nbsp;%3")
                      .arg(materialIconFontFamily(), QString(glyph), text.toHtmlEscaped()));
    chip->adjustSize();
    return chip;
}

// Scales the source until it covers the square, centres it and clips it to the inscribed circle. A
// 200x100 source at size 76 becomes 152x76 and is drawn at x = -38, so its middle shows.
QPixmap circular(const QPixmap &source, int size) {
    QPixmap out(size, size);
    // A new QPixmap has undefined contents; without the fill the corners outside the circle could
    // show leftovers.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, size, size);
    p.setClipPath(clip);
    const QPixmap scaled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return out;
}

// The image covers a click area, so it is made transparent for the mouse. The parent owns it, and
// callers set its geometry and show it.
AppNetworkImage *remoteImage(const QString &url, QWidget *parent) {
    auto *image = new AppNetworkImage(url, {.fit = ImageFit::cover}, parent);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

} // namespace store_settings_parts_detail

// Pending leaves the switch and shares the last return with any value outside the enum. Leaving
// out a default label lets the compiler warn when a new status is not handled.
QString storeStatusText(Status status) {
    switch (status) {
    case Status::active: return i18n(QStringLiteral("common.status.active"));
    case Status::inactive: return i18n(QStringLiteral("common.status.inactive"));
    case Status::pending: break;
    }
    return i18n(QStringLiteral("common.status.pending"));
}

// Used as the chip's background under white text, so a new colour must be dark enough to read on.
// Pending again takes the last return.
QColor storeStatusColour(Status status) {
    switch (status) {
    case Status::active: return QColor(0x2E, 0x7D, 0x32);
    case Status::inactive: return QColor(0x75, 0x75, 0x75);
    case Status::pending: break;
    }
    return QColor(0xE6, 0x51, 0x00);
}

// ---- the header

StoreBrandingHeader::StoreBrandingHeader(std::function<void()> pickBanner, std::function<void()> pickLogo, QWidget *parent)
    : QWidget(parent), pickBanner_(std::move(pickBanner)), pickLogo_(std::move(pickLogo)) {
    namespace d = store_settings_parts_detail;
    // Only the children that exist for every store are made here. The chip, the remote banner and
    // the remote logo depend on the images, so setData makes them, and place() gives all of them
    // their position.
    setObjectName(QStringLiteral("StoreBrandingHeader"));
    setCursor(Qt::PointingHandCursor);
    shade_ = new d::HeaderShade(this);
    shade_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logoArea_ = new QWidget(this);
    logoArea_->setObjectName(QStringLiteral("storeLogoArea"));
    logoArea_->setFixedSize(d::kLogoSize + 4, d::kLogoSize + 4);
    // Clicks on the logo are handled in eventFilter, which tells them apart from clicks on the
    // banner around it.
    logoArea_->installEventFilter(this);
    logoLocal_ = new QLabel(logoArea_);
    logoLocal_->setGeometry(2, 2, d::kLogoSize, d::kLogoSize);
    logoLocal_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *badge = new QLabel(logoArea_);
    badge->setPixmap(materialGlyphIcon(d::kCamera, Qt::white, 14).pixmap(14, 14));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: #1565C0; border-radius: 11px;"));
    // The badge starts at 56 and is 22 wide, so it ends at 78, inside the 80-pixel area and over
    // the logo's lower right edge. Its radius of 11 is half its size, which makes it round.
    badge->setGeometry(d::kLogoSize - 20, d::kLogoSize - 20, 22, 22);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setObjectName(QStringLiteral("logoBadge"));
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("headerStoreName"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 700;"));
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("headerStatusChip"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Can be called again for each change. The chip and the remote logo are rebuilt every time, while
// the remote banner is kept as long as its address stays the same, so a call that only flips
// `saving` does not recreate it.
void StoreBrandingHeader::setData(const StoreModel &store, const StoreImages &images, bool saving, bool editable) {
    namespace d = store_settings_parts_detail;
    saving_ = saving;
    editable_ = editable;
    setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (auto *badge = logoArea_->findChild<QLabel *>(QStringLiteral("logoBadge"))) badge->setVisible(editable);
    // A file that cannot be read gives a null pixmap, and paintEvent then draws the plain fill
    // with the glyph.
    localBanner_ = images.pickedBanner ? QPixmap(*images.pickedBanner) : QPixmap();
    // A picked file leaves this empty, which removes the remote image below.
    const QString url = !images.pickedBanner && images.bannerUrl ? *images.bannerUrl : QString();
    if (url != remoteBannerUrl_ || (url.isEmpty() && remoteBanner_)) {
        delete remoteBanner_;
        remoteBanner_ = nullptr;
        remoteBannerUrl_ = url;
        if (!url.isEmpty()) {
            remoteBanner_ = d::remoteImage(url, this);
            remoteBanner_->setObjectName(QStringLiteral("headerBannerImage"));
            // A new child is stacked on top of its siblings, so it is lowered to lie behind the
            // shade and the texts. It also needs show(), because a child added to a visible parent
            // starts hidden.
            remoteBanner_->lower();
            remoteBanner_->show();
        }
    }
    // Rebuilt on each call because its text depends on whether there is a banner and on the
    // current language. A header that is not editable has no chip, and chipText() is then empty.
    delete chip_;
    chip_ = nullptr;
    if (editable) {
        chip_ = d::editChip(d::kPanorama, i18n(images.hasBanner() ? QStringLiteral("store.banner_change") : QStringLiteral("store.banner_add")), this);
        chip_->show();
    }

    delete logoRemote_;
    logoRemote_ = nullptr;
    // Three sources in order: the picked file, drawn round into logoLocal_; the remote address, in
    // a widget of its own; else a white disc with the store glyph.
    if (images.pickedLogo) {
        logoLocal_->setPixmap(d::circular(QPixmap(*images.pickedLogo), d::kLogoSize));
    } else if (images.logoUrl && !images.logoUrl->isEmpty()) {
        // The remote image lies beneath this label, so an earlier picked logo or disc must be
        // cleared or it would cover it. The label still draws the white ring.
        logoLocal_->setPixmap(QPixmap());
        logoRemote_ = d::remoteImage(*images.logoUrl, logoArea_);
        logoRemote_->setObjectName(QStringLiteral("headerLogoImage"));
        logoRemote_->setGeometry(2, 2, d::kLogoSize, d::kLogoSize);
        // circular() needs a pixmap, and here there is only a widget, so a mask cuts the widget
        // itself to a circle.
        logoRemote_->setMask(QRegion(0, 0, d::kLogoSize, d::kLogoSize, QRegion::Ellipse));
        logoRemote_->lower();
        logoRemote_->show();
    } else {
        QPixmap plain(d::kLogoSize, d::kLogoSize);
        plain.fill(Qt::transparent);
        QPainter p(&plain);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, d::kLogoSize, d::kLogoSize);
        p.drawPixmap((d::kLogoSize - 36) / 2, (d::kLogoSize - 36) / 2,
                     materialGlyphIcon(d::kStoreIcon, palette().color(QPalette::Highlight), 36).pixmap(36, 36));
        // Painting has to end before the pixmap is handed to the label; the painter's destructor
        // runs only at the end of the block.
        p.end();
        logoLocal_->setPixmap(plain);
    }
    logoLocal_->setStyleSheet(QStringLiteral("border: 2px solid white; border-radius: %1px;").arg(d::kLogoSize / 2));
    // Kept in full because place() writes a shortened form into the label; nameText() returns this
    // one.
    fullName_ = store.name;
    const QColor colour = storeStatusColour(store.status);
    status_->setText(storeStatusText(store.status));
    status_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 2px 10px; font-size: 12px;")
                               .arg(colour.name()));
    place();
    // Moving the children does not repaint the header itself, and a picked banner is drawn by
    // paintEvent.
    update();
}

QString StoreBrandingHeader::bannerUrlShown() const { return remoteBanner_ ? remoteBannerUrl_ : QString(); }
QString StoreBrandingHeader::chipText() const { return chip_ ? chip_->property("chipText").toString() : QString(); }
QString StoreBrandingHeader::nameText() const { return fullName_; }
QString StoreBrandingHeader::statusText() const { return status_->text(); }

// Works from the current size and drops parts as the height shrinks: the logo below 170, the chip
// below 120, the status below 110. At 150 the chip, name and status show; at 100 only the name
// does.
void StoreBrandingHeader::place() {
    if (remoteBanner_) remoteBanner_->setGeometry(rect());
    shade_->setGeometry(rect());
    shade_->raise();
    if (chip_) {
        chip_->adjustSize();
        chip_->move(width() - chip_->width() - 16, 16);
        chip_->raise();
    }
    // Collapsed, the bar keeps the name alone; the chip and the logo give way first.
    const bool roomy = height() >= 170;
    const bool withStatus = height() >= 110;
    logoArea_->setVisible(roomy);
    status_->setVisible(withStatus);
    if (chip_) chip_->setVisible(height() >= 120);
    status_->adjustSize();
    // With x = 16 the width leaves 16 pixels on both sides, and the text is cut 16 pixels shorter
    // still. The max() calls keep a very narrow header from giving a negative width.
    name_->setFixedWidth(std::max(0, width() - 32));
    name_->setText(name_->fontMetrics().elidedText(fullName_, Qt::ElideRight, std::max(0, width() - 48)));
    name_->adjustSize();
    // Bottom centre: logo, name, status, packed upward from the bottom edge.
    for (QWidget *w : {static_cast<QWidget *>(logoArea_), static_cast<QWidget *>(name_), static_cast<QWidget *>(status_)}) w->raise();
    int bottom = height() - 14;
    // The logo and the status are hidden at this height, so returning before they are placed has
    // no visible effect.
    if (!withStatus) {
        name_->move(16, (height() - name_->height()) / 2);
        return;
    }
    // At height 200 with a status 20 high and a name 26 high, the status goes to y = 166, the name
    // to 136 and the 80-pixel logo to 50.
    status_->move((width() - status_->width()) / 2, bottom - status_->height());
    bottom -= status_->height() + 4;
    name_->move(16, bottom - name_->height());
    bottom -= name_->height() + 6;
    logoArea_->move((width() - logoArea_->width()) / 2, std::max(8, bottom - logoArea_->height()));
    for (QWidget *w : {static_cast<QWidget *>(logoArea_), static_cast<QWidget *>(name_), static_cast<QWidget *>(status_)}) w->raise();
}

void StoreBrandingHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// Paints only what lies behind the children. A picked banner is scaled to cover and centred: in a
// 400x200 header a 1000x1000 picture becomes 400x400, drawn at y = -100.
void StoreBrandingHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!localBanner_.isNull()) {
        const QPixmap scaled = localBanner_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        return;
    }
    p.fillRect(rect(), palette().color(QPalette::Highlight));
    if (!remoteBanner_) {
        const int size = 56;
        p.drawPixmap((width() - size) / 2, 24, materialGlyphIcon(store_settings_parts_detail::kPanorama, QColor(255, 255, 255, 140), size).pixmap(size, size));
    }
}

void StoreBrandingHeader::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    // The release may come after the pointer was dragged off the header; the rect test drops such
    // a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !saving_ && editable_ && pickBanner_) pickBanner_();
}

// Both press and release on the logo are consumed. An unhandled release would travel on to the
// header and open the banner picker as well.
bool StoreBrandingHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == logoArea_ && event->type() == QEvent::MouseButtonRelease) {
        if (!saving_ && editable_ && pickLogo_) pickLogo_();
        return true;
    }
    if (watched == logoArea_ && event->type() == QEvent::MouseButtonPress) return true;
    return QWidget::eventFilter(watched, event);
}

// ---- the banner card

StoreBannerUploadCard::StoreBannerUploadCard(std::function<void()> pickBanner, QWidget *parent)
    : QWidget(parent), pickBanner_(std::move(pickBanner)) {
    namespace d = store_settings_parts_detail;
    // The layout holds just the hint and the panel. Inside the panel the picture, the empty mark
    // and the chip overlap, so place() sets their geometry.
    setObjectName(QStringLiteral("StoreBannerUploadCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    hint_ = new QLabel(this);
    setTranslatedText(hint_, QStringLiteral("store.banner_hint"));
    hint_->setWordWrap(true);
    hint_->setObjectName(QStringLiteral("bannerHint"));
    column->addWidget(hint_);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("bannerPanel"));
    panel_->setCursor(Qt::PointingHandCursor);
    panel_->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the dashed border on the panel; without it the labels inside would
    // take the border too.
    panel_->setStyleSheet(QStringLiteral("#bannerPanel { background: palette(alternate-base); border: 1px dashed palette(mid); border-radius: 12px; }"));
    panel_->installEventFilter(this);
    column->addWidget(panel_);
    local_ = new QLabel(panel_);
    local_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_ = new QWidget(panel_);
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *emptyColumn = new QVBoxLayout(empty_);
    auto *icon = new QLabel(empty_);
    icon->setPixmap(materialGlyphIcon(d::kAddPhoto, palette().color(QPalette::Mid), 40).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    auto *addText = new QLabel(empty_);
    setTranslatedText(addText, QStringLiteral("store.banner_add"));
    addText->setAlignment(Qt::AlignCenter);
    addText->setObjectName(QStringLiteral("bannerAddText"));
    emptyColumn->addStretch();
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(addText);
    emptyColumn->addStretch();
}

// The 8 is the column's spacing and must change with it. At width 320 the panel part is 180.
int StoreBannerUploadCard::heightForWidth(int width) const {
    return hint_->heightForWidth(width) + 8 + width * 9 / 16;
}

void StoreBannerUploadCard::setData(const StoreImages &images, bool saving, bool editable) {
    namespace d = store_settings_parts_detail;
    saving_ = saving;
    editable_ = editable;
    hint_->setVisible(editable);
    panel_->setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    localPixmap_ = images.pickedBanner ? QPixmap(*images.pickedBanner) : QPixmap();
    const QString url = !images.pickedBanner && images.bannerUrl ? *images.bannerUrl : QString();
    if (url != remoteUrl_ || (url.isEmpty() && remote_)) {
        delete remote_;
        remote_ = nullptr;
        remoteUrl_ = url;
        if (!url.isEmpty()) {
            remote_ = d::remoteImage(url, panel_);
            remote_->setObjectName(QStringLiteral("bannerCardImage"));
            remote_->show();
        }
    }
    // The add mark invites a click, so without edit rights an absent banner leaves the bare panel.
    empty_->setVisible(!images.hasBanner() && editable);
    local_->setVisible(!localPixmap_.isNull());
    delete chip_;
    chip_ = nullptr;
    if (images.hasBanner() && editable) {
        chip_ = d::editChip(d::kEdit, i18n(QStringLiteral("store.banner_change")), panel_);
        chip_->show();
    }
    place();
}

QString StoreBannerUploadCard::bannerUrlShown() const { return remote_ ? remoteUrl_ : QString(); }

void StoreBannerUploadCard::place() {
    const int w = width();
    // The height depends on the width alone, so the new layout pass this causes arrives at the
    // same value and settles. A width of 480 gives 270.
    panel_->setFixedHeight(std::max(1, w * 9 / 16));
    const QRect area(0, 0, w, panel_->height());
    if (remote_) remote_->setGeometry(area);
    empty_->setGeometry(area);
    local_->setGeometry(area);
    // localPixmap_ stays at its original size so that each resize scales from full detail. In a
    // 480x270 area a 1000x1000 picture becomes 480x480, and the copy keeps its top 270 rows.
    if (!localPixmap_.isNull() && area.width() > 0)
        local_->setPixmap(localPixmap_.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                              .copy(QRect(QPoint(0, 0), area.size())));
    if (chip_) {
        chip_->adjustSize();
        chip_->move(area.width() - chip_->width() - 12, area.height() - chip_->height() - 12);
        chip_->raise();
    }
}

void StoreBannerUploadCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool StoreBannerUploadCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == panel_ && event->type() == QEvent::MouseButtonRelease) {
        if (!saving_ && editable_ && pickBanner_) pickBanner_();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace store
