/*
 * Lays out the banner form from a bundle of values, callbacks and text fields supplied by the
 * caller. The constructor builds the sections in one or two columns, and each control passes its
 * changes to a callback instead of storing them in the bundle. Chosen files and dates come back
 * through showImages and showDates, which update the stored bundle and swap the affected widget
 * for a new one built from it. The link type, placement, platform and active flag are read from
 * the bundle only while building.
 */
#include "feature/banner/presentation/widgets/banner_form_body.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_text_field.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace banner {

namespace {

constexpr int kGroupGap = 12;
constexpr int kColumnGap = 16;

// Gives -1 when the value is not among the choices; the platform list relies on that below.
template <class E>
int indexIn(const QList<E> &choices, E value) {
    return int(choices.indexOf(value));
}

// Puts `replacement` where `current` sits and deletes `current`.
void swapWidget(QWidget *current, QWidget *replacement) {
    if (!current) return;
    QWidget *holder = current->parentWidget();
    if (holder && holder->layout()) {
        // The new widget takes the old one's place and parent. The search is recursive because the
        // old widget may sit in a layout nested inside the holder's own. replaceWidget hands back
        // the old layout item, which the caller must delete; it is null when nothing was found,
        // and deleting null is harmless.
        QLayoutItem *item = holder->layout()->replaceWidget(current, replacement, Qt::FindChildrenRecursively);
        delete item;
    }
    // Deletion waits for the event loop because a swap can follow from a tap on this very widget.
    // Hiding it keeps the old and new widgets from showing together until then.
    current->hide();
    current->deleteLater();
}

} // namespace

// The sections read parts_, so it is filled before any of them is built. In one column
// thumbnailCard_ stays null, which showImages checks for.
BannerFormBody::BannerFormBody(BannerFormBodyParts parts, bool twoColumns, QWidget *parent)
    : QWidget(parent), parts_(std::move(parts)), twoColumns_(twoColumns) {
    setObjectName(twoColumns_ ? QStringLiteral("TwoColumnFormBody") : QStringLiteral("FormBody"));
    if (!twoColumns_) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kGroupGap);
        imageCard_ = makeImageCard();
        column->addWidget(imageCard_);
        column->addWidget(titleSection());
        column->addWidget(linkSection());
        column->addWidget(placementSection());
        column->addWidget(scheduleSection());
        column->addStretch(1);
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnGap);
    auto *left = new QWidget(this);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(kGroupGap);
    imageCard_ = makeImageCard();
    leftColumn->addWidget(imageCard_);
    thumbnailCard_ = makeThumbnailCard();
    leftColumn->addWidget(thumbnailCard_);
    leftColumn->addWidget(titleSection());
    leftColumn->addStretch(1);
    auto *right = new QWidget(this);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(kColumnGap);
    rightColumn->addWidget(linkSection());
    rightColumn->addWidget(placementSection());
    rightColumn->addWidget(scheduleSection());
    rightColumn->addStretch(1);
    // Both columns take their share of the width whatever their content asks for.
    for (QWidget *side : {left, right}) {
        QSizePolicy policy = side->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        side->setSizePolicy(policy);
    }
    // Stretches of 3 and 2 split what is left after the gap: a row 1016 wide gives 1000 to share,
    // so 600 on the left and 400 on the right.
    row->addWidget(left, 3, Qt::AlignTop);
    row->addWidget(right, 2, Qt::AlignTop);
}

// Builds a card from the present parts_ and without a parent; the layout that takes it provides
// one. showImages calls this again after each change of file.
ImagePickerCard *BannerFormBody::makeImageCard() const {
    ImagePickerCard::Options options;
    options.label = i18n(QStringLiteral("banner.field.image"));
    options.file = parts_.image;
    options.imageUrl = parts_.imageUrl;
    // A picture is required only when the banner has no stored one, so an edit can keep its
    // existing image. Choosing a file does not change this flag.
    options.required = !parts_.imageUrl || parts_.imageUrl->isEmpty();
    options.aspectRatio = 3.2;
    options.onTap = parts_.onPickImage;
    auto *card = new ImagePickerCard(std::move(options));
    card->setObjectName(QStringLiteral("bannerImageCard"));
    return card;
}

// Like makeImageCard but optional in every case, with a hint and a lower width-to-height ratio.
ImagePickerCard *BannerFormBody::makeThumbnailCard() const {
    ImagePickerCard::Options options;
    options.label = i18n(QStringLiteral("banner.field.thumbnail"));
    options.file = parts_.thumbnail;
    options.imageUrl = parts_.thumbnailUrl;
    options.required = false;
    options.hint = i18n(QStringLiteral("banner.thumbnail_hint"));
    options.aspectRatio = 2.5;
    options.onTap = parts_.onPickThumbnail;
    auto *card = new ImagePickerCard(std::move(options));
    card->setObjectName(QStringLiteral("bannerThumbnailCard"));
    return card;
}

// Places text fields made elsewhere, so they must not be null when the form is built.
QWidget *BannerFormBody::titleSection() {
    auto *section = new SectionCard(this);
    section->fields()->addWidget(parts_.title);
    section->fields()->addWidget(parts_.subtitle);
    // Qt hides a widget when its parent changes, so fields moved here from another form body have
    // to be shown again.
    parts_.title->show();
    parts_.subtitle->show();
    return section;
}

QWidget *BannerFormBody::linkSection() {
    auto *section = new SectionCard(this);
    const QList<BannerLinkType> choices = linkTypeChoices();
    QStringList labels;
    for (BannerLinkType type : choices) labels << linkTypeLabel(type);
    auto report = parts_.onLinkType;
    // Labels and choices share one order, so an index from the list maps straight back to its
    // value. The lambda holds its own copies of the choices and the callback and does not depend
    // on this object.
    linkType_ = new EnumDropdown(i18n(QStringLiteral("banner.field.link_type")), labels, indexIn(choices, parts_.linkType),
                                 [report, choices](int index) {
                                     if (report) report(choices.at(index));
                                 },
                                 section);
    linkType_->setObjectName(QStringLiteral("bannerLinkTypeList"));
    section->fields()->addWidget(linkType_);
    section->fields()->addWidget(parts_.linkRef);
    parts_.linkRef->show();
    return section;
}

// Builds both lists in one card. Placement indexes match the choices directly, while platform
// indexes are shifted by one for the extra first entry.
QWidget *BannerFormBody::placementSection() {
    auto *section = new SectionCard(this);
    const QList<BannerPlacement> placements = placementChoices();
    QStringList placementLabels;
    for (BannerPlacement placement : placements) placementLabels << placementLabel(placement);
    auto reportPlacement = parts_.onPlacement;
    placement_ = new EnumDropdown(i18n(QStringLiteral("banner.field.placement")), placementLabels,
                                  indexIn(placements, parts_.placement),
                                  [reportPlacement, placements](int index) {
                                      if (reportPlacement) reportPlacement(placements.at(index));
                                  },
                                  section);
    placement_->setObjectName(QStringLiteral("bannerPlacementList"));
    section->fields()->addWidget(placement_);

    // The first entry is no platform at all; "all" is a platform word of its own.
    const QList<BannerPlatform> platforms = platformChoices();
    QStringList platformLabels{platformLabel(std::nullopt)};
    for (BannerPlatform platform : platforms) platformLabels << platformLabel(platform);
    auto reportPlatform = parts_.onPlatform;
    // Entry 0 is no platform, so the third platform (index 2) is shown as entry 3, and choosing
    // entry 3 reports platforms.at(2). A platform missing from the choices gives -1 + 1 = 0, the
    // no-platform entry.
    const int currentPlatform = parts_.platform ? indexIn(platforms, *parts_.platform) + 1 : 0;
    platform_ = new EnumDropdown(i18n(QStringLiteral("banner.field.platform")), platformLabels, currentPlatform,
                                 [reportPlatform, platforms](int index) {
                                     if (!reportPlatform) return;
                                     reportPlatform(index == 0 ? std::nullopt : std::optional<BannerPlatform>(platforms.at(index - 1)));
                                 },
                                 section);
    platform_->setObjectName(QStringLiteral("bannerPlatformList"));
    section->fields()->addWidget(platform_);
    return section;
}

QWidget *BannerFormBody::scheduleSection() {
    auto *section = new SectionCard(this);
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(new QLabel(i18n(QStringLiteral("banner.field.is_active")), section), 1);
    active_ = new QCheckBox(section);
    active_->setObjectName(QStringLiteral("bannerActiveSwitch"));
    active_->setCursor(Qt::PointingHandCursor);
    // Set before the signal is connected, so showing the initial value is not reported as a change
    // by the user.
    active_->setChecked(parts_.isActive);
    auto report = parts_.onActive;
    connect(active_, &QCheckBox::toggled, this, [report](bool on) {
        if (report) report(on);
    });
    switchRow->addWidget(active_);
    section->fields()->addLayout(switchRow);
    auto *divider = new QFrame(section);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    section->fields()->addWidget(divider);
    // The field gets the date and the pick callback directly; a newly picked date reaches the
    // screen through showDates.
    start_ = new DateField(i18n(QStringLiteral("banner.field.starts_at")), parts_.startsAt, parts_.onPickStart, section);
    start_->setObjectName(QStringLiteral("bannerStartField"));
    section->fields()->addWidget(start_);
    end_ = new DateField(i18n(QStringLiteral("banner.field.ends_at")), parts_.endsAt, parts_.onPickEnd, section);
    end_->setObjectName(QStringLiteral("bannerEndField"));
    section->fields()->addWidget(end_);
    return section;
}

// Compares each file with the stored one and rebuilds only the card that differs; nullopt stands
// for no chosen file. The value is stored first because the make methods read it from parts_.
void BannerFormBody::showImages(std::optional<QString> image, std::optional<QString> thumbnail) {
    if (image != parts_.image) {
        parts_.image = std::move(image);
        ImagePickerCard *replacement = makeImageCard();
        swapWidget(imageCard_, replacement);
        imageCard_ = replacement;
    }
    if (thumbnail != parts_.thumbnail) {
        parts_.thumbnail = std::move(thumbnail);
        // The thumbnail is remembered in one column too, but there is no card to replace.
        if (thumbnailCard_) {
            ImagePickerCard *replacement = makeThumbnailCard();
            swapWidget(thumbnailCard_, replacement);
            thumbnailCard_ = replacement;
        }
    }
}

// Works like showImages: an unchanged date keeps its widget, and nullopt is passed on as no date.
// Each replacement gets the same callback and object name as the field built in scheduleSection,
// so tapping it and finding it by name still work.
void BannerFormBody::showDates(std::optional<QDateTime> startsAt, std::optional<QDateTime> endsAt) {
    if (startsAt != parts_.startsAt) {
        parts_.startsAt = std::move(startsAt);
        auto *replacement = new DateField(i18n(QStringLiteral("banner.field.starts_at")), parts_.startsAt, parts_.onPickStart);
        replacement->setObjectName(QStringLiteral("bannerStartField"));
        // Swapped before start_ is reassigned, since start_ is the only handle here to the old
        // field.
        swapWidget(start_, replacement);
        start_ = replacement;
    }
    if (endsAt != parts_.endsAt) {
        parts_.endsAt = std::move(endsAt);
        auto *replacement = new DateField(i18n(QStringLiteral("banner.field.ends_at")), parts_.endsAt, parts_.onPickEnd);
        replacement->setObjectName(QStringLiteral("bannerEndField"));
        swapWidget(end_, replacement);
        end_ = replacement;
    }
}

} // namespace banner

#include "moc_banner_form_body.cpp"
