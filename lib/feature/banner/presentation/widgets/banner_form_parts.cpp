/*
 * Builds the input widgets of the banner form and turns enum values into translated labels. The
 * image card, the drop-down and the date field take what they show and a callback in their
 * constructors, lay out their children once, and report a tap or a choice through that callback.
 * The image card and the date field have no setter, so showing another picture or date takes a new
 * widget. The card first settles which of its three states applies; its outline, box content and
 * change badge all follow from that state.
 */
#include "feature/banner/presentation/widgets/banner_form_parts.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace banner {

namespace {

// Shared by the box's style sheet and the picture's clip path, whose corners have to curve
// together.
constexpr int kBoxRadius = 14;

// The marks are ordinary characters that take their shape from the icon font, so the font is set
// on the label itself. The style sheet gives just the colour and a clear background, which lets
// the parent show behind the mark.
QLabel *glyphLabel(QChar glyph, int pixelSize, const QString &color, QWidget *parent) {
    auto *label = new QLabel(QString(glyph), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

// The box keeps its width-to-height ratio and lays its one content over the whole of it, with
// an optional badge resting in its bottom right corner.
class AspectBox final : public QFrame {
public:
    AspectBox(double ratio, QWidget *parent) : QFrame(parent), ratio_(ratio) {
        // Layouts consult heightForWidth when the size policy carries this flag; without it the
        // box would not keep its ratio as the form is resized.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
    }
    // Keeps the pointer and does not place the widget. Content and badge get their geometry in
    // resizeEvent, so both are set while the card is still being built.
    void setContent(QWidget *content) { content_ = content; }
    void setBadge(QWidget *badge) { badge_ = badge; }
    bool hasHeightForWidth() const override { return true; }
    // The ratio is width over height and must be above zero, as it divides here: 320 wide at 3.2
    // gives a height of 100.
    int heightForWidth(int width) const override { return qRound(width / ratio_); }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    std::function<void()> onTap;

protected:
    void resizeEvent(QResizeEvent *) override {
        // The inset of 2 on each side keeps the content from covering the box's 1.5px outline.
        if (content_) content_->setGeometry(rect().adjusted(2, 2, -2, -2));
        if (badge_) {
            // The badge is in no layout, so it must take its natural size first: the move below
            // subtracts that size to leave 10 pixels to the right and bottom edges. Raising it
            // keeps it above the content.
            badge_->adjustSize();
            badge_->move(width() - badge_->width() - 10, height() - badge_->height() - 10);
            badge_->raise();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A press that is dragged off the box and released outside does not count as a tap. An
        // empty onTap is tested for, because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }

private:
    double ratio_;
    QWidget *content_ = nullptr;
    QWidget *badge_ = nullptr;
};

// A local picture covering its box with rounded corners.
class FilePicture final : public QWidget {
public:
    FilePicture(const QString &path, QWidget *parent) : QWidget(parent) {
        QImageReader reader(path);
        // Applies the orientation stored in the file's metadata, so a photo taken with a turned
        // camera appears upright. The file is read once, here; a failed read leaves a null image
        // and paintEvent then draws nothing, letting the box's background show.
        reader.setAutoTransform(true);
        image_ = reader.read();
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The picture sits 2 pixels inside the box, so its radius is 2 smaller (14 - 2 = 12) and
        // the two curves run parallel.
        clip.addRoundedRect(QRectF(rect()), kBoxRadius - 2, kBoxRadius - 2);
        painter.setClipPath(clip);
        // Scales until both sides are covered and centres the overflow, which the clip cuts off.
        // An 800x600 image in a 316x96 area becomes 316x237 and is drawn from y = (96 - 237) / 2 =
        // -70.
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()),
                          image_);
    }

private:
    QImage image_;
};

// Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole text is returned;
// "a/b.png" gives "b.png".
QString fileNameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

// The translation key is put together at run time from a prefix and the enum's code name, so a
// search for the full key will not lead here. The two labels below work the same way.
QString linkTypeLabel(BannerLinkType type) { return i18n(QStringLiteral("banner.link_type.") + codeName(type)); }

QString placementLabel(BannerPlacement placement) {
    return i18n(QStringLiteral("banner.placement.") + codeName(placement));
}

QString platformLabel(std::optional<BannerPlatform> platform) {
    // No platform has a key of its own, since there is no enum value to take a code name from.
    if (!platform) return i18n(QStringLiteral("banner.all_platforms"));
    return i18n(QStringLiteral("banner.platform.") + codeName(*platform));
}

// Order and membership come from the shared enum's value list. An index taken from a drop-down has
// meaning only against the same list that filled it.
QList<BannerLinkType> linkTypeChoices() { return values<BannerLinkType>(); }
QList<BannerPlacement> placementChoices() { return values<BannerPlacement>(); }
QList<BannerPlatform> platformChoices() { return values<BannerPlatform>(); }

// --- ImagePickerCard ---

ImagePickerCard::ImagePickerCard(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("ImagePickerCard"));
    // A chosen file wins over a stored address, and an empty address counts as none. This must
    // come before the box is built, because hasOutline, hasChangeBadge and the switch below read
    // shows_.
    if (options_.file) shows_ = Shows::file;
    else if (options_.imageUrl && !options_.imageUrl->isEmpty()) shows_ = Shows::address;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("imageCardHeader"));
    header_->setTextFormat(Qt::RichText);
    // The header is rich text, so the label is escaped; otherwise a "<" or "&" in it would be read
    // as markup.
    const QString label = options_.label.toHtmlEscaped();
    if (options_.required) {
        header_->setText(QStringLiteral("<b>%1 *</b>").arg(label));
    } else {
        const QString note = QStringLiteral("(%1 — %2)").arg(i18n(QStringLiteral("common.optional")),
                                                             i18n(QStringLiteral("banner.thumbnail_auto")));
        // Both values go into one arg call, which fills the markers in a single pass, so a "%2"
        // inside the label is not taken for a marker.
        header_->setText(QStringLiteral("<b>%1</b> <span style=\"color:#9E9E9E; font-size:11px;\">%2</span>")
                             .arg(label, note.toHtmlEscaped()));
    }
    column->addWidget(header_);

    auto *box = new AspectBox(options_.aspectRatio, this);
    box->setObjectName(QStringLiteral("imageCardBox"));
    box_ = box;
    const QString outline = hasOutline() ? QStringLiteral("border: 1.5px solid #BDBDBD;") : QStringLiteral("border: none;");
    // The id selector confines background and border to the box; a bare rule would also reach its
    // child widgets.
    box->setStyleSheet(QStringLiteral("#imageCardBox { background: #F5F5F5; border-radius: %1px; %2 }").arg(kBoxRadius).arg(outline));
    // The box holds this callback, so it refers to the card through a QPointer, which turns null
    // once the card is destroyed.
    QPointer<ImagePickerCard> self(this);
    box->onTap = [self] {
        if (self) self->tap();
    };

    switch (shows_) {
    // shows_ is file only when options_.file holds a value, and address only when imageUrl does,
    // so neither dereference needs a test.
    case Shows::file: box->setContent(new FilePicture(*options_.file, box)); break;
    case Shows::address: {
        AppNetworkImage::Options imageOptions;
        imageOptions.fit = ImageFit::cover;
        auto *picture = new AppNetworkImage(*options_.imageUrl, imageOptions, box);
        picture->setObjectName(QStringLiteral("imageCardPicture"));
        // Lets clicks fall through to the box, which handles the tap. The placeholder panel and
        // the change badge are transparent to the mouse for the same reason.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setContent(picture);
        break;
    }
    case Shows::placeholder: {
        auto *panel = new QWidget(box);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *panelColumn = new QVBoxLayout(panel);
        panelColumn->addStretch(1);
        panelColumn->addWidget(glyphLabel(glyph::addPhoto, 36, QStringLiteral("#9E9E9E"), panel));
        placeholder_ = new QLabel(panel);
        placeholder_->setObjectName(QStringLiteral("imageCardPlaceholder"));
        placeholder_->setAlignment(Qt::AlignCenter);
        placeholder_->setWordWrap(true);
        placeholder_->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
        // A required field shows its label even when a hint is given: "Image" becomes "Image *".
        // The hint counts for optional fields, and the label with the "optional" note is the last
        // resort.
        if (options_.required) placeholder_->setText(options_.label + QStringLiteral(" *"));
        else if (options_.hint) placeholder_->setText(*options_.hint);
        else placeholder_->setText(options_.label + QStringLiteral(" (") + i18n(QStringLiteral("common.optional")) + QLatin1Char(')'));
        panelColumn->addWidget(placeholder_);
        panelColumn->addStretch(1);
        box->setContent(panel);
        break;
    }
    }

    if (hasChangeBadge()) {
        auto *badge = new QFrame(box);
        badge->setObjectName(QStringLiteral("imageCardChange"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setStyleSheet(QStringLiteral("#imageCardChange { background: rgba(0,0,0,0.65); border-radius: 12px; }"));
        auto *row = new QHBoxLayout(badge);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(4);
        row->addWidget(glyphLabel(glyph::edit, 14, QStringLiteral("white"), badge));
        auto *text = new QLabel(i18n(QStringLiteral("common.change")), badge);
        text->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 12px;"));
        row->addWidget(text);
        box->setBadge(badge);
    }
    column->addWidget(box);

    if (options_.file) {
        fileName_ = new QLabel(this);
        fileName_->setObjectName(QStringLiteral("imageCardFileName"));
        fileName_->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
        const QString name = fileNameOf(*options_.file);
        fileName_->setToolTip(name);
        // The cut is made once at a fixed 420 pixels and does not follow later resizing; the tool
        // tip keeps the full name.
        fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideRight, 420));
        column->addWidget(fileName_);
    }
}

// Parsing the HTML drops the tags and turns escaped characters back into plain ones.
QString ImagePickerCard::headerText() const { return QTextDocumentFragment::fromHtml(header_->text()).toPlainText(); }

QString ImagePickerCard::placeholderText() const { return placeholder_ ? placeholder_->text() : QString(); }

void ImagePickerCard::tap() {
    if (options_.onTap) options_.onTap();
}

// --- SectionCard ---

SectionCard::SectionCard(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("SectionCard"));
    setStyleSheet(QStringLiteral("#SectionCard { border: 1px solid #E0E0E0; border-radius: 16px; background: palette(base); }"));
    // The card adds no fields itself; callers put theirs into this layout through fields().
    fields_ = new QVBoxLayout(this);
    fields_->setContentsMargins(16, 16, 16, 16);
    fields_->setSpacing(12);
}

CustomTextField *formTextField(const QString &label, bool required, QWidget *parent) {
    CustomTextFieldOptions options;
    options.label = required ? label + QStringLiteral(" *") : label;
    if (required)
        options.validator = [](const QString &text) -> std::optional<QString> {
            // The text is trimmed for the test, so spaces alone are refused. An empty optional
            // means the text is accepted.
            if (text.trimmed().isEmpty()) return i18n(QStringLiteral("common.required"));
            return std::nullopt;
        };
    return new CustomTextField(std::move(options), parent);
}

// --- EnumDropdown ---

EnumDropdown::EnumDropdown(const QString &label, const QStringList &entries, int current, std::function<void(int)> onChosen,
                           QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EnumDropdown"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    column->addWidget(caption);
    combo_ = new QComboBox(this);
    combo_->addItems(entries);
    // Setting the index from code does not emit activated, so the initial choice is not reported
    // to onChosen. An index of -1 leaves nothing selected.
    combo_->setCurrentIndex(current);
    combo_->setMinimumHeight(40);
    column->addWidget(combo_);
    // Every choice is reported, the one already shown included.
    connect(combo_, &QComboBox::activated, this, [onChosen = std::move(onChosen)](int index) {
        if (onChosen && index >= 0) onChosen(index);
    });
}

QStringList EnumDropdown::entries() const {
    QStringList out;
    for (int i = 0; i < combo_->count(); ++i) out << combo_->itemText(i);
    return out;
}

// --- DateField ---

DateField::DateField(const QString &label, std::optional<QDateTime> value, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("DateField"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#DateField { background: #FAFAFA; border: 1px solid #BDBDBD; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px; background: transparent; border: none;"));
    texts->addWidget(caption);
    text_ = new QLabel(formatDay(value), this);
    text_->setObjectName(QStringLiteral("dateFieldText"));
    text_->setStyleSheet(value ? QStringLiteral("background: transparent; border: none;")
                               : QStringLiteral("color: #9E9E9E; background: transparent; border: none;"));
    texts->addWidget(text_);
    row->addLayout(texts, 1);
    row->addWidget(glyphLabel(glyph::calendar, 20, QStringLiteral("#616161"), this));
}

QString DateField::formatDay(const std::optional<QDateTime> &value) {
    // A missing value and an invalid date both show the dash.
    if (!value || !value->isValid()) return QStringLiteral("—");
    // Converting to local time before taking the date can change the day: 23:30 UTC on 1 March is
    // "02 Mar 2024" on a machine three hours ahead. The C locale keeps month names English
    // whatever the system language.
    return QLocale::c().toString(value->toLocalTime().date(), QStringLiteral("dd MMM yyyy"));
}

QString DateField::shownText() const { return text_->text(); }

void DateField::tap() {
    if (onTap_) onTap_();
}

void DateField::mouseReleaseEvent(QMouseEvent *event) {
    // As with the image box, the release must happen inside the field, so sliding off before
    // letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
    QFrame::mouseReleaseEvent(event);
}

} // namespace banner

#include "moc_banner_form_parts.cpp"
