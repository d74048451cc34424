/*
 * Lets an administrator edit one app type's configuration document, taking JSON in and giving JSON
 * back. The form's constructor builds the sections and then calls fill(), which spreads the
 * document over the fields. The save button only emits saveRequested; a listener is expected to
 * call submit(), which checks the fields that have rules and passes on what buildDocument()
 * gathers. The theme and OTP choices are held in themeMode_ and otpProvider_, which fill() and the
 * choice callbacks both write and buildDocument() reads. Colour messages stay silent until the
 * first submit() sets coloursChecked_.
 */
#include "feature/app_config/presentation/widgets/app_config_form.h"
#include "core/theme/app_theme.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/reserved_line.h"
#include "core/widgets/retranslate.h"
#include "feature/app_config/presentation/widgets/color_math.h"
#include "feature/app_config/presentation/widgets/color_picker_field.h"
#include "feature/app_config/presentation/widgets/segmented_choice.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app_config {

namespace app_config_form_detail {

namespace glyph {
constexpr QChar palette{0xE40A};
constexpr QChar watermark{0xE06B};
constexpr QChar brightness{0xE1AE};
constexpr QChar sms{0xE625};
constexpr QChar campaign{0xE89A};
constexpr QChar systemUpdate{0xE62A};
constexpr QChar sun{0xE430};
constexpr QChar moon{0xE1AF};
constexpr QChar autoBrightness{0xE1AB};
constexpr QChar back{0xE5C4};
constexpr QChar bell{0xE7F4};
constexpr QChar cart{0xE8CC};
} // namespace glyph

// The two notes for showOtpNote(), which swaps them as the provider changes.
const QString kFirebaseNote =
    QStringLiteral("Firebase: SMS is sent and verified by Google Firebase on the device (billed by Firebase).");
const QString kMekongNote = QStringLiteral(
    "MekongSMS: the backend sends a 6-digit code via MekongSMS (requires MEKONGSMS_* credentials on the server).");

// One card: icon and bold title in a row, the content under it.
QVBoxLayout *sectionCard(QVBoxLayout *into, QWidget *parent, QChar icon, const QString &title) {
    // The card goes into `into`, but the returned layout is the card's inner column: callers add
    // their fields to that, so they land under the title.
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("appConfigSection"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border around the icon and the title as well.
    card->setStyleSheet(QStringLiteral("QFrame#appConfigSection { background: palette(base); border: 1px solid palette(midlight);"
                                       " border-radius: 16px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *mark = new QLabel(card);
    mark->setPixmap(materialGlyphIcon(icon, parent->palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    head->addWidget(mark);
    auto *caption = new QLabel(title, card);
    caption->setObjectName(QStringLiteral("sectionTitle"));
    QFont bold = caption->font();
    bold.setBold(true);
    bold = scaledFont(bold, 1.1);
    caption->setFont(bold);
    head->addWidget(caption, 1);
    column->addLayout(head);
    into->addWidget(card);
    return column;
}

// Secondary text: the colour is the parent's placeholder colour, so it follows the theme in force
// when the label is made instead of a fixed grey.
QLabel *wrappedText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, parent->palette().color(QPalette::PlaceholderText));
    label->setPalette(muted);
    return label;
}

// A rule with a caption in its middle.
QWidget *gradientDivider(QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    // Makes a new line on each call, since one widget cannot stand in two places of a layout.
    const auto rule = [row] {
        auto *line = new QFrame(row);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setStyleSheet(QStringLiteral("color: palette(midlight);"));
        return line;
    };
    // Both lines have stretch 1 and the caption none, so they share the spare width equally and
    // the caption stays centred.
    layout->addWidget(rule(), 1);
    layout->addWidget(wrappedText(QStringLiteral("Gradient (optional)"), row));
    layout->addWidget(rule(), 1);
    return row;
}

// A missing key and an explicit null both give `fallback`, while an empty string is returned as it
// is. A number 12 comes back as "12" and a boolean as "true", so a document with unexpected types
// still loads without throwing.
QString textAt(const Json &object, const char *key, const QString &fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());  // another type cannot fill a text field: shown as written
}

CustomTextField *textField(QVBoxLayout *into, QWidget *parent, const QString &label, std::optional<QString> hint,
                           int lines = 1, std::function<std::optional<QString>(const QString &)> validator = {}) {
    // An empty `validator` means the field has no rule of its own; submit() does not visit such
    // fields.
    CustomTextFieldOptions options;
    options.label = label;
    options.hint = std::move(hint);
    options.maxLines = lines;
    options.validator = std::move(validator);
    auto *field = new CustomTextField(std::move(options), parent);
    into->addWidget(field);
    return field;
}

} // namespace app_config_form_detail

using namespace app_config_form_detail;

// ---- AppBarPreview

AppBarPreview::AppBarPreview(ColorPickerField *bar, ColorPickerField *gradientStart, ColorPickerField *gradientEnd,
                             ColorPickerField *text, QWidget *parent)
    : QWidget(parent), bar_(bar), start_(gradientStart), end_(gradientEnd), text_(text) {
    // The preview keeps plain pointers and does not own the fields, which must exist before it and
    // outlive its last paint. Here the form is the parent of them all.
    setObjectName(QStringLiteral("appBarPreview"));
    setFixedHeight(52);
    // Each of the four fields can change the picture. update() only schedules a repaint, so
    // several changes in a row, as during fill(), can end in one paint.
    for (auto *field : {bar_, start_, end_, text_})
        connect(field, &ColorPickerField::textChanged, this, [this] { update(); });
}

QColor AppBarPreview::parse(const QString &text, const QColor &fallback) { return parseHexColor(text).value_or(fallback); }

// The fallback is the same amber that fill() uses when the document has no app bar colour, so a
// half-typed value previews as the default.
QColor AppBarPreview::baseColor() const { return parse(bar_->text(), QColor(0xFFB300)); }

// Asks only whether both ends are filled in, not whether they are valid colours. With one end
// blank the bar is painted in its plain base colour.
bool AppBarPreview::showsGradient() const {
    return !start_->text().trimmed().isEmpty() && !end_->text().trimmed().isEmpty();
}

QColor AppBarPreview::foregroundColor() const { return parse(text_->text(), QColor(Qt::white)); }

void AppBarPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = baseColor();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    if (showsGradient()) {
        QLinearGradient across(0, 0, width(), 0);
        // An end that does not parse takes the base colour. With "#FF" half typed as the start,
        // the gradient runs from the base colour to the end colour instead of vanishing.
        across.setColorAt(0, parse(start_->text(), base));
        across.setColorAt(1, parse(end_->text(), base));
        p.fillPath(shape, across);
    } else {
        p.fillPath(shape, base);
    }
    const QColor fg = foregroundColor();
    // Icons are 22 high, so starting 11 above the middle centres them: at the fixed height of 52
    // the middle is 26 and they span 15 to 37.
    const int mid = height() / 2;
    p.drawPixmap(14, mid - 11, materialGlyphIcon(glyph::back, fg, 22).pixmap(22, 22));
    // The right-hand icons are placed from the right edge. At a width of 320 the cart spans 284 to
    // 306 and the bell 252 to 274.
    p.drawPixmap(width() - 36, mid - 11, materialGlyphIcon(glyph::cart, fg, 22).pixmap(22, 22));
    p.drawPixmap(width() - 68, mid - 11, materialGlyphIcon(glyph::bell, fg, 22).pixmap(22, 22));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(fg);
    // The title starts after the back icon, which ends at 36, and stops short of the bell: at a
    // width of 320 it gets 320 - 48 - 76 = 196 and ends at 244. The lower limit of 0 keeps a very
    // narrow widget from producing a negative width.
    p.drawText(QRect(48, 0, std::max(0, width() - 48 - 76), height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("App Bar Preview"));
}

// ---- AppConfigForm

AppConfigForm::AppConfigForm(const JsonValue &config, QString appType, QWidget *parent)
    : QWidget(parent), appType_(std::move(appType)) {
    setObjectName(QStringLiteral("appConfigForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *colors = sectionCard(column, this, glyph::palette, QStringLiteral("Colors"));
    primary_ = new ColorPickerField(QStringLiteral("Primary Color"), false, this);
    appBar_ = new ColorPickerField(QStringLiteral("App Bar Color"), false, this);
    textColor_ = new ColorPickerField(QStringLiteral("App Bar Text Color"), false, this);
    gradientStart_ = new ColorPickerField(QStringLiteral("Gradient Start"), true, this);
    gradientEnd_ = new ColorPickerField(QStringLiteral("Gradient End"), true, this);
    colors->addWidget(wrappedText(QStringLiteral("Preview"), this));
    // Created after the colour fields because it connects to four of them at once; they are still
    // null before the lines above. The primary colour plays no part in the preview.
    preview_ = new AppBarPreview(appBar_, gradientStart_, gradientEnd_, textColor_, this);
    colors->addWidget(preview_);
    colors->addWidget(withMessage(primary_, "primary_color"));
    colors->addWidget(withMessage(appBar_, "appbar_color"));
    colors->addWidget(withMessage(textColor_, "appbar_text_color"));
    colors->addWidget(gradientDivider(this));
    colors->addWidget(withMessage(gradientStart_, "appbar_gradient_start"));
    colors->addWidget(withMessage(gradientEnd_, "appbar_gradient_end"));

    auto *branding = sectionCard(column, this, glyph::watermark, QStringLiteral("Branding"));
    logoUrl_ = textField(branding, this, QStringLiteral("Logo URL (optional)"), QStringLiteral("https://example.com/logo.png"), 1,
                         webAddressValidator);
    locationDefault_ = textField(branding, this, QStringLiteral("Default Location"), std::nullopt, 1,
                                 [](const QString &text) -> std::optional<QString> {
                                     // The one text field that may not be blank: buildDocument()
                                     // writes its key in every case, while other blank text fields
                                     // are left out.
                                     if (text.trimmed().isEmpty()) return QStringLiteral("Required");
                                     return std::nullopt;
                                 });

    auto *theme = sectionCard(column, this, glyph::brightness, QStringLiteral("Theme"));
    theme->addWidget(new QLabel(QStringLiteral("Theme Mode"), this));
    const QColor ink = palette().color(QPalette::WindowText);
    // The first string of each option is the value stored in the document, the second is what the
    // user reads. The callback keeps themeMode_ current, and buildDocument() reads that member and
    // not the widget.
    theme_ = new SegmentedChoice({{QStringLiteral("light"), QStringLiteral("Light"), materialGlyphIcon(glyph::sun, ink, 18)},
                                  {QStringLiteral("dark"), QStringLiteral("Dark"), materialGlyphIcon(glyph::moon, ink, 18)},
                                  {QStringLiteral("system"), QStringLiteral("System"),
                                   materialGlyphIcon(glyph::autoBrightness, ink, 18)}},
                                 [this](const QString &value) { themeMode_ = value; }, this);
    theme->addWidget(theme_);

    // For another app type otp_ and otpNote_ stay null, which is why fill() and showOtpNote() test
    // them. buildDocument() makes the same comparison before it writes the provider, so the two
    // conditions must change together.
    if (appType_ == QStringLiteral("customer")) {
        auto *otp = sectionCard(column, this, glyph::sms, QStringLiteral("Phone Login OTP"));
        otp->addWidget(wrappedText(QStringLiteral("Which service sends the verification SMS for phone login, registration and "
                                                  "password reset in the customer app. Apps pick up a change on their next launch."),
                                   this));
        otp_ = new SegmentedChoice({{QStringLiteral("firebase"), QStringLiteral("Firebase"), {}},
                                    {QStringLiteral("mekongsms"), QStringLiteral("MekongSMS"), {}}},
                                   [this](const QString &value) {
                                       otpProvider_ = value;
                                       showOtpNote();
                                   },
                                   this);
        otp->addWidget(otp_);
        // Left empty here; fill() at the end of the constructor puts in the note that matches the
        // loaded provider.
        otpNote_ = wrappedText(QString(), this);
        otpNote_->setObjectName(QStringLiteral("otpNote"));
        QFont italic = otpNote_->font();
        italic.setItalic(true);
        otpNote_->setFont(italic);
        otp->addWidget(otpNote_);
    }

    auto *campaign = sectionCard(column, this, glyph::campaign, QStringLiteral("Campaign (optional)"));
    campaignName_ = textField(campaign, this, QStringLiteral("Campaign Name"), QStringLiteral("e.g. Khmer New Year Sale"));
    campaignBadge_ = textField(campaign, this, QStringLiteral("Campaign Badge Text"), QStringLiteral("e.g. SALE"));

    auto *version = sectionCard(column, this, glyph::systemUpdate, QStringLiteral("App Version"));
    version->addWidget(wrappedText(QStringLiteral("Controls the \"Update available\" prompt in the customer app. Leave the "
                                                  "latest version blank to disable the prompt."),
                                   this));
    // Must be created before the minimum version's field, whose validator reads this one.
    latestVersion_ = textField(version, this, QStringLiteral("Latest Version"), QStringLiteral("e.g. 1.2.0"), 1, semverValidator);
    minSupportedVersion_ = textField(version, this, QStringLiteral("Minimum Supported Version"),
                                     QStringLiteral("e.g. 1.0.0 — older versions are forced to update"), 1,
                                     [this](const QString &text) { return minimumVersionProblem(text); });
    // The minimum is held to the latest version: a shown message follows it too, whenever the
    // latest reads as a version (not while one is half typed).
    connect(latestVersion_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &latest) {
        // With a minimum of 2.0 refused against a latest of 1.0, changing the latest to 2.1 checks
        // the minimum again and it passes. At the intermediate "2." nothing is rechecked. A blank
        // latest counts as readable, so clearing it also lifts the complaint.
        if (minSupportedVersion_->errorText() && !semverValidator(latest)) minSupportedVersion_->validate();
    });
    // Three lines and no validator: any text is accepted, and a blank one is left out of the
    // document.
    releaseNotes_ = textField(version, this, QStringLiteral("What's New (optional)"), QStringLiteral("Shown in the update dialog body"), 3);
    androidStoreUrl_ = textField(version, this, QStringLiteral("Play Store URL (Android)"),
                                 QStringLiteral("https://play.google.com/store/apps/details?id=..."), 1, webAddressValidator);
    iosStoreUrl_ = textField(version, this, QStringLiteral("App Store URL (iOS)"), QStringLiteral("https://apps.apple.com/app/id..."), 1,
                             webAddressValidator);
    auto *forceRow = new QHBoxLayout;
    auto *forceTexts = new QVBoxLayout;
    forceTexts->setSpacing(2);
    auto *forceTitle = new QLabel(QStringLiteral("Force update"), this);
    forceTexts->addWidget(forceTitle);
    forceTexts->addWidget(wrappedText(QStringLiteral("Block the app until users update, regardless of version."), this));
    forceRow->addLayout(forceTexts, 1);
    forceUpdate_ = new QCheckBox(this);
    forceUpdate_->setObjectName(QStringLiteral("forceUpdateSwitch"));
    // The box carries no text, since its title is a separate label, so a screen reader needs the
    // name given here.
    forceUpdate_->setAccessibleName(QStringLiteral("Force update"));
    forceRow->addWidget(forceUpdate_, 0, Qt::AlignVCenter);
    version->addLayout(forceRow);

    // Nothing is validated or written here. The form knows no storage, and whoever listens to the
    // signal decides what happens with the result of submit().
    save_ = CustomButtons::primaryElevatedButton(QStringLiteral("Save Configuration"), [this] { Q_EMIT saveRequested(); });
    save_->setParent(this);
    save_->setObjectName(QStringLiteral("saveConfiguration"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(save_);

    // A message on screen holds text that was translated when it was set, so a change of language
    // has to produce it again.
    onLanguageChange(this, [this] { recheckShownMessages(); });
    // Comes last because it writes to all the fields and choices created above.
    fill(*config);
}

QWidget *AppConfigForm::withMessage(ColorPickerField *field, const char *key) {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(field);
    auto *message = new QLabel(box);
    message->setObjectName(QStringLiteral("colorMessage_") + QLatin1String(key));
    message->setProperty("textRole", QStringLiteral("fieldError"));
    message->setWordWrap(true);
    reserveMessageLine(message);
    column->addWidget(message);
    // checkColours() walks this map, so a colour field is validated only if it was placed through
    // this function. colourMessage() looks up its label here too.
    colourMessages_.insert(field, message);
    // Before the first submit() typing raises no message. Afterwards every edit checks all the
    // colours again, so a corrected one loses its message at once.
    connect(field, &ColorPickerField::textChanged, this, [this] {
        if (coloursChecked_) checkColours();
    });
    return box;
}

bool AppConfigForm::colourAccepted(const QString &text, bool optional) {
    // Only an optional field gets past this with blank text. For a required one the blank goes on
    // to the parser, which refuses it.
    if (optional && text.trimmed().isEmpty()) return true;
    return parseHexColor(text).has_value();
}

bool AppConfigForm::checkColours() {
    bool valid = true;
    // Does not stop at the first refusal: each label must be brought up to date, and an accepted
    // colour has its old message cleared. The order of the hash does not matter.
    for (auto it = colourMessages_.cbegin(); it != colourMessages_.cend(); ++it) {
        const bool accepted = colourAccepted(it.key()->text(), it.key()->isOptional());
        it.value()->setText(accepted ? QString() : i18n(QStringLiteral("app_config.validation.colour")));
        valid = valid && accepted;
    }
    return valid;
}

int AppConfigForm::compareVersions(const QString &a, const QString &b) {
    // Splitting and comparing numerically avoids the text order, in which "1.10" would come before
    // "1.9".
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The shorter version is padded with zeros. "1.2" against "1.2.0" compares 1, 2 and 0 and
        // gives 0; "1.2" against "1.2.1" differs in the third part, 0 below 1, and gives -1.
        const qlonglong x = i < left.size() ? left.at(i).toLongLong() : 0;
        const qlonglong y = i < right.size() ? right.at(i).toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<QString> AppConfigForm::minimumVersionProblem(const QString &minimum) const {
    // A malformed minimum is reported as such first; the comparison makes sense only for text that
    // reads as a version.
    if (const auto own = semverValidator(minimum)) return own;
    const QString latest = latestVersion_->text();
    // With either side blank there is nothing to compare, and a malformed latest version is
    // reported by its own field, so the minimum is not blamed for it.
    if (minimum.trimmed().isEmpty() || latest.trimmed().isEmpty() || semverValidator(latest)) return std::nullopt;
    // Equal versions are allowed. A minimum of "2.0" with a latest of "1.9.5" is refused, because
    // 2 is above 1 in the first part.
    if (compareVersions(minimum, latest) <= 0) return std::nullopt;
    return i18n(QStringLiteral("app_config.validation.min_above_latest"));
}

void AppConfigForm::recheckShownMessages() {
    // Only fields already showing an error are validated, so a change of language does not raise
    // messages on fields the user has not been told about. The list holds the text fields that
    // have a validator; a new one belongs here and in submit().
    for (CustomTextField *field : {locationDefault_, latestVersion_, minSupportedVersion_, logoUrl_, androidStoreUrl_, iosStoreUrl_})
        if (field->errorText()) field->validate();
    if (coloursChecked_) checkColours();
}

std::optional<QString> AppConfigForm::webAddressValidator(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Strict mode makes QUrl reject malformed input, where its default mode would try to repair it
    // and accept the result.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty())
        return std::nullopt;
    return i18n(QStringLiteral("app_config.validation.web_address"));
}

std::optional<QString> AppConfigForm::semverValidator(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d+){0,2}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch()) return std::nullopt;
    return QStringLiteral("Use a version like 1.2.0");
}

void AppConfigForm::fill(const Json &source) {
    // Anything but an object, null included, is treated as an empty document, so the form then
    // shows its defaults.
    const Json config = source.is_object() ? source : Json::object();
    primary_->setText(textAt(config, "primary_color", QStringLiteral("#FFB300")));
    appBar_->setText(textAt(config, "appbar_color", QStringLiteral("#FFB300")));
    textColor_->setText(textAt(config, "appbar_text_color", QStringLiteral("#FFFFFF")));
    gradientStart_->setText(textAt(config, "appbar_gradient_start", QString()));
    gradientEnd_->setText(textAt(config, "appbar_gradient_end", QString()));
    logoUrl_->setText(textAt(config, "logo_url", QString()));
    locationDefault_->setText(textAt(config, "location_default", QStringLiteral("Phnom Penh")));
    campaignName_->setText(textAt(config, "campaign_name", QString()));
    campaignBadge_->setText(textAt(config, "campaign_badge", QString()));
    // The stored mode is taken without comparing it to the three offered; only a missing or null
    // one becomes "light".
    themeMode_ = textAt(config, "theme_mode", QStringLiteral("light"));
    theme_->setValue(themeMode_);
    const QString otp = textAt(config, "otp_provider", QString());
    // Only the exact text "mekongsms" selects that provider; a missing or unknown value becomes
    // "firebase". This runs for every app type, though only the customer form shows and saves the
    // result.
    otpProvider_ = otp == QStringLiteral("mekongsms") ? otp : QStringLiteral("firebase");
    if (otp_) {
        otp_->setValue(otpProvider_);
        showOtpNote();
    }
    const auto versionIt = config.find("version_config");
    // When the nested object is missing or of another type, the version fields are still set, to
    // blank, so a second fill() leaves nothing over from the earlier document.
    const Json version = versionIt != config.end() && versionIt->is_object() ? *versionIt : Json::object();
    latestVersion_->setText(textAt(version, "latest_version", QString()));
    minSupportedVersion_->setText(textAt(version, "min_supported_version", QString()));
    releaseNotes_->setText(textAt(version, "release_notes", QString()));
    androidStoreUrl_->setText(textAt(version, "android_store_url", QString()));
    iosStoreUrl_->setText(textAt(version, "ios_store_url", QString()));
    const auto force = version.find("force_update");
    // Only a JSON true ticks the box; a string "true" or a number 1 leaves it clear. The type is
    // tested first because get<bool>() throws on a value that is not a boolean.
    forceUpdate_->setChecked(force != version.end() && force->is_boolean() && force->get<bool>());
}

void AppConfigForm::showOtpNote() {
    if (otpNote_) otpNote_->setText(otpProvider_ == QStringLiteral("firebase") ? kFirebaseNote : kMekongNote);
}

std::optional<Json> AppConfigForm::submit() {
    bool valid = locationDefault_->validate();
    // validate() stands to the left of && so that it runs even after an earlier field failed. The
    // other way round, the first failure would skip the rest and the user would see one problem at
    // a time.
    valid = latestVersion_->validate() && valid;
    valid = minSupportedVersion_->validate() && valid;
    for (CustomTextField *field : {logoUrl_, androidStoreUrl_, iosStoreUrl_}) valid = field->validate() && valid;
    // From the first attempt on, successful or not, the colour messages follow each edit. Nothing
    // in this class sets the flag back, not even fill().
    coloursChecked_ = true;
    valid = checkColours() && valid;
    if (!valid) return std::nullopt;
    return buildDocument();
}

Json AppConfigForm::buildDocument() const {
    // Writes the key in every case, trimmed; validators also judge the trimmed text, so what is
    // stored is what was checked.
    const auto put = [](Json &into, const char *key, const QString &text) { into[key] = text.trimmed().toStdString(); };
    const auto putUnlessBlank = [&put](Json &into, const char *key, const QString &text) {
        // A blank optional value leaves its key out instead of storing an empty string, so a
        // cleared gradient end or logo is simply absent from the document.
        if (!text.trimmed().isEmpty()) put(into, key, text);
    };
    // Starts from nothing, not from the document given to fill(): a key that has no field in this
    // form is not carried over.
    Json doc = Json::object();
    doc["platform"] = "mobile";
    doc["country"] = "KH";
    put(doc, "app_type", appType_);
    put(doc, "primary_color", primary_->text());
    put(doc, "appbar_color", appBar_->text());
    putUnlessBlank(doc, "appbar_gradient_start", gradientStart_->text());
    putUnlessBlank(doc, "appbar_gradient_end", gradientEnd_->text());
    put(doc, "appbar_text_color", textColor_->text());
    putUnlessBlank(doc, "logo_url", logoUrl_->text());
    put(doc, "theme_mode", themeMode_);
    putUnlessBlank(doc, "campaign_name", campaignName_->text());
    putUnlessBlank(doc, "campaign_badge", campaignBadge_->text());
    put(doc, "location_default", locationDefault_->text());
    if (appType_ == QStringLiteral("customer")) put(doc, "otp_provider", otpProvider_);
    Json version = Json::object();
    // Written even when false, so version_config holds at least this key when all the version
    // texts are blank.
    version["force_update"] = forceUpdate_->isChecked();
    putUnlessBlank(version, "latest_version", latestVersion_->text());
    putUnlessBlank(version, "min_supported_version", minSupportedVersion_->text());
    putUnlessBlank(version, "release_notes", releaseNotes_->text());
    putUnlessBlank(version, "android_store_url", androidStoreUrl_->text());
    putUnlessBlank(version, "ios_store_url", iosStoreUrl_->text());
    doc["version_config"] = std::move(version);
    return doc;
}

} // namespace app_config
