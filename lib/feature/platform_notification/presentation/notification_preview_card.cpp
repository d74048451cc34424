/*
 * Draws a white card in the style of a phone notification and keeps it in step with a
 * PreviewContent. The constructor builds the fixed parts once, in one column: header, title and
 * message. The picture and the button row are optional, so they are discarded and built again as
 * needed, the picture right after the message and the row at the end. The helpers read content_
 * rather than take arguments, so it has to be set before they run.
 */
#include "feature/platform_notification/presentation/notification_preview_card.h"

#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "feature/platform_notification/presentation/notification_display.h"

#include <utility>

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace platform_notification {

namespace notification_preview_detail {

constexpr QChar kBrokenImage{0xE3AD};

// Built before it is known whether the picture will load, and returned without a parent;
// rebuildPicture passes it on as the error widget.
QWidget *brokenImage() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("previewBrokenImage"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#previewBrokenImage{background:#EEEEEE;}"));
    auto *column = new QVBoxLayout(box);
    auto *mark = new QLabel(box);
    mark->setPixmap(materialGlyphIcon(kBrokenImage, QColor(0x9E9E9E), 32).pixmap(32, 32));
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("background:transparent;"));
    column->addWidget(mark, 0, Qt::AlignCenter);
    return box;
}

} // namespace notification_preview_detail

namespace npd = notification_preview_detail;

NotificationPreviewCard::NotificationPreviewCard(PreviewContent content, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notificationPreviewCard"));
    auto *outer = new QVBoxLayout(this);
    // Room for the shadow below and around the card.
    outer->setContentsMargins(12, 6, 12, 22);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("previewCardFrame"));
    // QLabel is itself a QFrame, so the object name in the selector is what keeps the white
    // rounded background off the labels inside the card.
    card_->setStyleSheet(QStringLiteral("QFrame#previewCardFrame{background:#FFFFFF;border-radius:18px;}"
                                        "QFrame#previewCardFrame QLabel{background:transparent;}"));
    auto *shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(QColor(0, 0, 0, 31));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(18);
    card_->setGraphicsEffect(shadow);
    outer->addWidget(card_);

    column_ = new QVBoxLayout(card_);
    // No side margins here, so the picture and the button row reach the card's edges; the header,
    // title and message bring their own 14 px. Spacing is 0 as well, which leaves each vertical
    // gap to an explicit addSpacing or label margin.
    column_->setContentsMargins(0, 14, 0, 0);
    column_->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(8);
    badge_ = new QLabel(card_);
    badge_->setObjectName(QStringLiteral("previewBadge"));
    badge_->setFixedSize(26, 26);
    badge_->setAlignment(Qt::AlignCenter);
    header->addWidget(badge_);
    appName_ = new QLabel(card_);
    appName_->setObjectName(QStringLiteral("previewAppName"));
    QFont small = appName_->font();
    small.setPixelSize(11);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    appName_->setFont(small);
    appName_->setStyleSheet(QStringLiteral("color:#757575;background:transparent;"));
    header->addWidget(appName_);
    header->addStretch(1);
    auto *now = new QLabel(QStringLiteral("now"), card_);
    now->setObjectName(QStringLiteral("previewNow"));
    now->setStyleSheet(QStringLiteral("color:#9E9E9E;font-size:11px;background:transparent;"));
    header->addWidget(now);
    column_->addLayout(header);
    column_->addSpacing(10);

    title_ = new QLabel(card_);
    title_->setObjectName(QStringLiteral("previewTitle"));
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size:15px;font-weight:800;color:#212121;background:transparent;"));
    title_->setContentsMargins(14, 0, 14, 0);
    column_->addWidget(title_);
    column_->addSpacing(3);
    message_ = new QLabel(card_);
    message_->setObjectName(QStringLiteral("previewMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("font-size:13.5px;color:#424242;background:transparent;"));
    message_->setContentsMargins(14, 0, 14, 12);
    column_->addWidget(message_);

    // The helpers read content_, so it is filled first. On this first pass pictureFrame_ and
    // buttonRow_ are still null, and the rebuilds have nothing to remove.
    content_ = std::move(content);
    showTexts();
    rebuildPicture();
    rebuildButtons();
    applyCategory();
}

// Keeps the old content to compare against. A change of title alone leaves the picture widget and
// the button row in place, so typing does not make the picture start over.
void NotificationPreviewCard::setContent(const PreviewContent &content) {
    const PreviewContent before = std::exchange(content_, content);
    showTexts();
    if (before.imageUrl != content_.imageUrl) rebuildPicture();
    // The category counts too, because the button labels carry its colour in their style sheet.
    if (before.buttonLabels != content_.buttonLabels || before.category != content_.category) rebuildButtons();
    applyCategory();
}

void NotificationPreviewCard::showTexts() {
    appName_->setText(content_.appName.toUpper());
    title_->setText(content_.title.isEmpty() ? QStringLiteral("Notification title") : content_.title);
    message_->setText(content_.message.isEmpty() ? QStringLiteral("Notification message preview…") : content_.message);
}

void NotificationPreviewCard::rebuildPicture() {
    if (pictureFrame_) {
        // deleteLater leaves the old frame in the column until the event loop runs. Hiding it
        // frees its space at once, so old and new pictures are not shown together. picture_ is a
        // child of the frame and goes with it.
        pictureFrame_->hide();
        pictureFrame_->deleteLater();
        pictureFrame_ = nullptr;
        picture_ = nullptr;
    }
    if (!content_.imageUrl || content_.imageUrl->isEmpty()) return;
    pictureFrame_ = new HalfHeightFrame(card_);
    pictureFrame_->setObjectName(QStringLiteral("previewPicture"));
    auto *fill = new QVBoxLayout(pictureFrame_);
    fill->setContentsMargins(0, 0, 0, 0);
    // Nothing shows until the picture has come; a failure shows the broken-image area.
    picture_ = new AppNetworkImage(*content_.imageUrl,
                                   {.fit = ImageFit::cover, .placeholder = new QWidget, .errorWidget = npd::brokenImage()},
                                   pictureFrame_);
    fill->addWidget(picture_);
    // The place is found from the message, because the button row may already be at the end.
    // Header, gap, title, gap and message are items 0 to 4, so the picture goes in at 5, ahead of
    // the row.
    column_->insertWidget(column_->indexOf(message_) + 1, pictureFrame_);
}

void NotificationPreviewCard::rebuildButtons() {
    if (buttonRow_) {
        buttonRow_->hide();
        buttonRow_->deleteLater();
        buttonRow_ = nullptr;
    }
    // The labels are children of the discarded row, so the list must drop them before they are
    // deleted, or buttonLabels() would return dangling pointers.
    buttons_.clear();
    if (content_.buttonLabels.isEmpty()) {
        // Without a row, 6 px are kept free at the bottom; with one, the margin is 0 and the row
        // sits on the card's lower edge.
        column_->setContentsMargins(0, 14, 0, 6);
        return;
    }
    column_->setContentsMargins(0, 14, 0, 0);
    buttonRow_ = new QWidget(card_);
    buttonRow_->setObjectName(QStringLiteral("previewButtons"));
    auto *row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor accent = PlatformNotificationCategoryX::color(content_.category);
    // At most two labels are shown: given three, the loop stops after index 1 and the third is
    // left out. The equal stretch gives both the same share of the width, and a single one the
    // whole row.
    for (int i = 0; i < std::min<int>(2, int(content_.buttonLabels.size())); ++i) {
        auto *label = new QLabel(content_.buttonLabels.at(i), buttonRow_);
        label->setObjectName(QStringLiteral("previewButton"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel#previewButton{font-size:13px;font-weight:700;color:%1;padding:11px 4px;"
                                            "border-top:1px solid #E0E0E0;background:transparent;}")
                                 .arg(accent.name()));
        row->addWidget(label, 1);
        buttons_ << label;
    }
    column_->addWidget(buttonRow_);
}

// Runs on every setContent, since it only restyles the existing badge: the glyph in the full
// accent colour over a 15% tint of it.
void NotificationPreviewCard::applyCategory() {
    const QColor accent = PlatformNotificationCategoryX::color(content_.category);
    badge_->setPixmap(materialGlyphIcon(PlatformNotificationCategoryX::icon(content_.category), accent, 16).pixmap(16, 16));
    badge_->setStyleSheet(QStringLiteral("QLabel#previewBadge{background:%1;border-radius:7px;}").arg(tintCss(accent, 0.15)));
}

} // namespace platform_notification
