#pragma once

// The banner form's fields in one column (no thumbnail) or in two columns of three fifths and two
// fifths (with the thumbnail). The values live in the form page; the body shows what it is given
// and reports every change through the callbacks.

#include "core/enums/shared_enums.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CustomTextField;
class QCheckBox;
class QVBoxLayout;

namespace banner {

class DateField;
class EnumDropdown;
class ImagePickerCard;

struct BannerFormBodyParts {
    // Owned by the page; the body only places them.
    CustomTextField *title = nullptr;
    CustomTextField *subtitle = nullptr;
    CustomTextField *linkRef = nullptr;

    std::optional<QString> image;         // the chosen file
    std::optional<QString> imageUrl;      // the edited banner's picture
    std::optional<QString> thumbnail;
    std::optional<QString> thumbnailUrl;
    BannerLinkType linkType = BannerLinkType::url;
    BannerPlacement placement = BannerPlacement::homepageHero;
    std::optional<BannerPlatform> platform;
    bool isActive = true;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;

    std::function<void()> onPickImage;
    std::function<void()> onPickThumbnail;  // two columns only
    std::function<void(BannerLinkType)> onLinkType;
    std::function<void(BannerPlacement)> onPlacement;
    std::function<void(std::optional<BannerPlatform>)> onPlatform;
    std::function<void(bool)> onActive;
    std::function<void()> onPickStart;
    std::function<void()> onPickEnd;
};

class BannerFormBody final : public QWidget {
    Q_OBJECT
public:
    BannerFormBody(BannerFormBodyParts parts, bool twoColumns, QWidget *parent = nullptr);

    bool isTwoColumns() const { return twoColumns_; }
    ImagePickerCard *imageCard() const { return imageCard_; }
    ImagePickerCard *thumbnailCard() const { return thumbnailCard_; }  // null in one column
    EnumDropdown *linkTypeList() const { return linkType_; }
    EnumDropdown *placementList() const { return placement_; }
    EnumDropdown *platformList() const { return platform_; }
    QCheckBox *activeSwitch() const { return active_; }
    DateField *startField() const { return start_; }
    DateField *endField() const { return end_; }

    // Shows new chosen files or dates in place.
    void showImages(std::optional<QString> image, std::optional<QString> thumbnail);
    void showDates(std::optional<QDateTime> startsAt, std::optional<QDateTime> endsAt);

private:
    ImagePickerCard *makeImageCard() const;
    ImagePickerCard *makeThumbnailCard() const;
    QWidget *titleSection();
    QWidget *linkSection();
    QWidget *placementSection();
    QWidget *scheduleSection();

    BannerFormBodyParts parts_;
    bool twoColumns_;
    QPointer<ImagePickerCard> imageCard_;
    QPointer<ImagePickerCard> thumbnailCard_;
    EnumDropdown *linkType_ = nullptr;
    EnumDropdown *placement_ = nullptr;
    EnumDropdown *platform_ = nullptr;
    QCheckBox *active_ = nullptr;
    QPointer<DateField> start_;
    QPointer<DateField> end_;
};

} // namespace banner
