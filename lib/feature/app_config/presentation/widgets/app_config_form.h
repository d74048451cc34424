#pragma once

#include "core/utils/json_value.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QLabel;

namespace app_config {

class ColorPickerField;
class SegmentedChoice;

// The app bar as the app would draw it from the four colour fields.
class AppBarPreview final : public QWidget {
    Q_OBJECT
public:
    AppBarPreview(ColorPickerField *bar, ColorPickerField *gradientStart, ColorPickerField *gradientEnd,
                  ColorPickerField *text, QWidget *parent = nullptr);
    // "#RRGGBB" after trimming, else `fallback`.
    static QColor parse(const QString &text, const QColor &fallback);
    QColor baseColor() const;
    bool showsGradient() const;
    QColor foregroundColor() const;
    QSize sizeHint() const override { return {320, 52}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorPickerField *bar_;
    ColorPickerField *start_;
    ColorPickerField *end_;
    ColorPickerField *text_;
};

// The form of one app type's configuration document.
class AppConfigForm final : public QWidget {
    Q_OBJECT
public:
    AppConfigForm(const JsonValue &config, QString appType, QWidget *parent = nullptr);

    QString appType() const { return appType_; }
    // Fills every field from `config`; absent or null values give the defaults.
    void fill(const Json &config);
    // Validates; the document to save, or none when a field refused its value.
    std::optional<Json> submit();
    // The document of the fields as they stand, without validating.
    Json buildDocument() const;

    // Blank or one to three dot-separated runs of digits; else the message to show.
    static std::optional<QString> semverValidator(const QString &text);
    // Blank, or an http(s) address: the logo and the store links open where a link goes.
    static std::optional<QString> webAddressValidator(const QString &text);
    // Versions compared part by part as numbers ("1.10" is above "1.9"), a missing part as 0:
    // below 0, 0 or above 0 as `a` is below, equal to or above `b`.
    static int compareVersions(const QString &a, const QString &b);
    // What the server holds a colour field to: "#RRGGBB", or blank when the field is optional.
    static bool colourAccepted(const QString &text, bool optional);

    PrimaryElevatedButton *saveButton() const { return save_; }
    ColorPickerField *primaryColorField() const { return primary_; }
    ColorPickerField *appBarColorField() const { return appBar_; }
    ColorPickerField *textColorField() const { return textColor_; }
    ColorPickerField *gradientStartField() const { return gradientStart_; }
    ColorPickerField *gradientEndField() const { return gradientEnd_; }
    CustomTextField *logoUrlField() const { return logoUrl_; }
    CustomTextField *locationDefaultField() const { return locationDefault_; }
    CustomTextField *campaignNameField() const { return campaignName_; }
    CustomTextField *campaignBadgeField() const { return campaignBadge_; }
    CustomTextField *latestVersionField() const { return latestVersion_; }
    CustomTextField *minSupportedVersionField() const { return minSupportedVersion_; }
    CustomTextField *releaseNotesField() const { return releaseNotes_; }
    CustomTextField *androidStoreUrlField() const { return androidStoreUrl_; }
    CustomTextField *iosStoreUrlField() const { return iosStoreUrl_; }
    SegmentedChoice *themeChoice() const { return theme_; }
    SegmentedChoice *otpChoice() const { return otp_; }  // null for the seller app
    QLabel *otpNote() const { return otpNote_; }
    QCheckBox *forceUpdateSwitch() const { return forceUpdate_; }
    AppBarPreview *preview() const { return preview_; }
    // The message line under a colour field.
    QLabel *colourMessage(const ColorPickerField *field) const { return colourMessages_.value(field); }
    QString themeMode() const { return themeMode_; }
    QString otpProvider() const { return otpProvider_; }

Q_SIGNALS:
    void saveRequested();

private:
    void showOtpNote();
    // Places `field` with its message line; the line is named after the document's key.
    QWidget *withMessage(ColorPickerField *field, const char *key);
    // Says under each colour that the server would refuse it; true when none would be.
    bool checkColours();
    // The minimum above the latest version, once both read as versions.
    std::optional<QString> minimumVersionProblem(const QString &minimum) const;
    void recheckShownMessages();

    QString appType_;
    QString themeMode_ = QStringLiteral("light");
    QString otpProvider_ = QStringLiteral("firebase");
    ColorPickerField *primary_ = nullptr;
    ColorPickerField *appBar_ = nullptr;
    ColorPickerField *textColor_ = nullptr;
    ColorPickerField *gradientStart_ = nullptr;
    ColorPickerField *gradientEnd_ = nullptr;
    CustomTextField *logoUrl_ = nullptr;
    CustomTextField *locationDefault_ = nullptr;
    CustomTextField *campaignName_ = nullptr;
    CustomTextField *campaignBadge_ = nullptr;
    CustomTextField *latestVersion_ = nullptr;
    CustomTextField *minSupportedVersion_ = nullptr;
    CustomTextField *releaseNotes_ = nullptr;
    CustomTextField *androidStoreUrl_ = nullptr;
    CustomTextField *iosStoreUrl_ = nullptr;
    SegmentedChoice *theme_ = nullptr;
    SegmentedChoice *otp_ = nullptr;
    QLabel *otpNote_ = nullptr;
    QCheckBox *forceUpdate_ = nullptr;
    AppBarPreview *preview_ = nullptr;
    PrimaryElevatedButton *save_ = nullptr;
    QHash<const ColorPickerField *, QLabel *> colourMessages_;
    bool coloursChecked_ = false;  // a save was tried: the colour lines follow every change
};

} // namespace app_config
