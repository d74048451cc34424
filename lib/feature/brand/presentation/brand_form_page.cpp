/*
 * Builds the brand form and the page around it. A tap on the logo box picks a local file, and a
 * tap on the button validates the fields and adds a CreateBrand or an UpdateBrand to the bloc,
 * depending on whether a brand was handed in. The answer comes back as a change of formStatus,
 * which the view turns into a busy button, an error message or the saved signal. The page answers
 * that signal by emitting finished and removing itself, and it closes the bloc when it is
 * destroyed.
 */
#include "feature/brand/presentation/brand_form_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "shared/gallery_image_picker.h"
#include "shared/scrolling_column.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brand {

namespace {

constexpr const char *kBrandFormLog = "[BrandFormPage]";
constexpr QChar kImageGlyph{0xE3F4};
constexpr int kLogoBoxHeight = 150;
constexpr int kFormMaxWidth = 720;

// The picked file, covering the box it is in.
class PickedLogo final : public QLabel {
public:
    explicit PickedLogo(QWidget *parent) : QLabel(parent) {
        setAlignment(Qt::AlignCenter);
        setObjectName(QStringLiteral("brandPickedLogo"));
        // Clicks must pass through to the logo box, whose event filter opens the picker.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void load(const QString &path) {
        QImageReader reader(path);
        // Photos often carry their rotation as metadata; without this they would be shown lying on
        // their side.
        reader.setAutoTransform(true);
        source_ = reader.read();
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Scales the image until it covers the label, then cuts out the middle. A 600x600 image in a
    // 300x148 label becomes 300x300, and the part kept starts at (0, 76). A label without a size
    // yet is skipped; resizeEvent calls this again once it has one.
    void fit() {
        if (source_.isNull() || width() <= 0 || height() <= 0) return;
        const QImage scaled = source_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        setPixmap(QPixmap::fromImage(scaled.copy((scaled.width() - width()) / 2, (scaled.height() - height()) / 2, width(), height())));
    }
    // Kept at full size, so that each resize scales from the original and not from an already
    // cropped picture.
    QImage source_;
};

QLabel *greyGlyph(QChar glyph, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setText(QString(glyph));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #9E9E9E; background: transparent; border: none;"));
    return label;
}

} // namespace

// --- BrandFormView ---

BrandFormView::BrandFormView(std::optional<Brand> brand, std::shared_ptr<BrandBloc> bloc, QWidget *parent)
    : QWidget(parent), brand_(std::move(brand)), bloc_(std::move(bloc)) {
    setObjectName(QStringLiteral("BrandFormView"));
    // A pending brand keeps its status until the switch is touched.
    status_ = brand_ ? brand_->status : Status::active;

    QVBoxLayout *column = scrollingColumn(this, kFormMaxWidth);
    column->setContentsMargins(16, 20, 16, 24);
    column->setSpacing(16);
    if (auto *scroll = findChild<QScrollArea *>()) scroll->setAlignment(Qt::AlignHCenter);
    QWidget *form = column->parentWidget();

    column->addWidget(buildLogoBox());

    CustomTextFieldOptions nameOptions;
    nameOptions.label = i18n(QStringLiteral("brand.form.name_label"));
    // Blanks around a name are no part of it, so a name of blanks is no name.
    nameOptions.validator = [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return i18n(QStringLiteral("brand.form.name_required"));
        return std::nullopt;
    };
    name_ = new CustomTextField(std::move(nameOptions), form);
    name_->setObjectName(QStringLiteral("brandNameField"));
    if (brand_) name_->setText(brand_->name);
    column->addWidget(name_);

    CustomTextFieldOptions descriptionOptions;
    descriptionOptions.label = i18n(QStringLiteral("brand.form.description_label"));
    descriptionOptions.maxLines = 3;
    description_ = new CustomTextField(std::move(descriptionOptions), form);
    description_->setObjectName(QStringLiteral("brandDescriptionField"));
    if (brand_) description_->setText(brand_->description.value_or(QString()));
    column->addWidget(description_);

    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(new QLabel(i18n(QStringLiteral("brand.form.active")), form), 1);
    active_ = new QCheckBox(form);
    active_->setObjectName(QStringLiteral("brandActiveSwitch"));
    active_->setCursor(Qt::PointingHandCursor);
    // Any status but active shows as off, while status_ keeps the real one. Switching on and off
    // again ends at inactive, so the first status does not come back.
    active_->setChecked(status_ == Status::active);
    QPointer<BrandFormView> self(this);
    connect(active_, &QCheckBox::toggled, this, [self](bool on) {
        if (self) self->status_ = on ? Status::active : Status::inactive;
    });
    switchRow->addWidget(active_);
    column->addLayout(switchRow);

    // The callback holds a guarded pointer, so a call that comes after the view is gone does
    // nothing.
    save_ = CustomButtons::primaryElevatedButton(
        i18n(brand_ ? QStringLiteral("brand.form.update_button") : QStringLiteral("brand.form.create_button")), [self] {
            if (self) self->save();
        });
    save_->setObjectName(QStringLiteral("brandSaveButton"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(save_);
    column->addStretch(1);

    bloc_->listen(this, [this](const BrandState &previous, const BrandState &now) { onState(previous, now); });
}

// Builds the box as a stack of up to three layers: the placeholder, the stored logo if the brand
// has one, and later the picked file, which showPicked adds on first use. One layer is visible at
// a time.
QWidget *BrandFormView::buildLogoBox() {
    logoBox_ = new QFrame(this);
    logoBox_->setObjectName(QStringLiteral("brandLogoBox"));
    logoBox_->setFixedHeight(kLogoBoxHeight);
    logoBox_->setCursor(Qt::PointingHandCursor);
    logoBox_->setStyleSheet(QStringLiteral("#brandLogoBox { background: #F5F5F5; border: 1px solid #BDBDBD; border-radius: 10px; }"));
    // The box is a plain QFrame, so its clicks are caught in eventFilter. Each layer put on it
    // lets the mouse through for that reason.
    logoBox_->installEventFilter(this);
    logoStack_ = new QStackedLayout(logoBox_);
    logoStack_->setContentsMargins(1, 1, 1, 1);

    placeholder_ = new QWidget(logoBox_);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholderColumn = new QVBoxLayout(placeholder_);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(greyGlyph(kImageGlyph, 40, placeholder_));
    auto *hint = new QLabel(i18n(QStringLiteral("brand.form.upload_logo")), placeholder_);
    hint->setObjectName(QStringLiteral("brandUploadHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E; background: transparent;"));
    placeholderColumn->addWidget(hint);
    placeholderColumn->addStretch(1);
    // The first widget of a stacked layout becomes the current one, so the placeholder shows
    // unless something replaces it below.
    logoStack_->addWidget(placeholder_);

    if (brand_ && brand_->logoUrl && !brand_->logoUrl->isEmpty()) {
        AppNetworkImage::Options options;
        // The box less the margin of 1 above and below: 150 - 2 = 148.
        options.height = kLogoBoxHeight - 2;
        options.fit = ImageFit::cover;
        options.errorWidget = greyGlyph(kImageGlyph, 40, nullptr);
        current_ = new AppNetworkImage(*brand_->logoUrl, options, logoBox_);
        current_->setObjectName(QStringLiteral("brandCurrentLogo"));
        current_->setAttribute(Qt::WA_TransparentForMouseEvents);
        logoStack_->addWidget(current_);
        // Adding a widget does not bring it to the front of the stack, so it is chosen here.
        logoStack_->setCurrentWidget(current_);
    }
    return logoBox_;
}

QString BrandFormView::logoShown() const {
    QWidget *shown = logoStack_->currentWidget();
    // pickedView_ and current_ may both be null, so without the test of shown an empty stack would
    // count as "picked".
    if (shown && shown == pickedView_) return QStringLiteral("picked");
    if (shown && shown == current_) return QStringLiteral("current");
    return QStringLiteral("placeholder");
}

// Reacts to the release of the left button on the logo box and consumes it; everything else goes
// on to QWidget.
bool BrandFormView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == logoBox_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        detached(pickLogo(), kBrandFormLog);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Waits for the picker and then shows the chosen file. The view can be destroyed during the wait,
// so after it only the guarded pointer is used. The file is not uploaded here: picked_ holds its
// path until save sends it.
QCoro::Task<> BrandFormView::pickLogo() {
    QPointer<BrandFormView> self(this);
    GalleryImageRequest request;
    request.label = i18n(QStringLiteral("brand.form.upload_logo"));
    auto picking = pickGalleryImage(std::move(request));
    const GalleryImage image = co_await std::move(picking);
    if (!self) co_return;
    if (image.errorKey) {
        // A logo picked before stays.
        AppMessage::error(self, galleryImageErrorText(image));
        co_return;
    }
    // Neither an error nor a path means that nothing was chosen, and the box stays as it is.
    if (!image.path) co_return;
    self->picked_ = *image.path;
    self->showPicked();
}

void BrandFormView::showPicked() {
    // The label is made once and used again for later picks.
    if (!pickedView_) {
        pickedView_ = new PickedLogo(logoBox_);
        logoStack_->addWidget(pickedView_);
    }
    // The cast holds because pickedView_ is only ever given a PickedLogo; the header knows it as a
    // QLabel since the class is local to this file.
    static_cast<PickedLogo *>(pickedView_)->load(*picked_);
    logoStack_->setCurrentWidget(pickedView_);
}

void BrandFormView::save() {
    // A tap during a running save is dropped, so that it cannot send the same brand twice.
    if (bloc_->state().formStatus == BrandStatus::loading) return;
    if (!name_->validate()) return;
    // The name without the blanks around it, so " Acme" is never a second Acme; an empty
    // description is not sent, so an update keeps the stored one.
    const QString name = name_->text().trimmed();
    const QString text = description_->text();
    const std::optional<QString> description = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    if (!brand_) {
        // Fields not named here stay none and are not sent. The same goes for logoPath when no
        // file was picked, so an update then sends no new logo.
        bloc_->add(CreateBrand{{.name = name, .description = description, .status = status_, .logoPath = picked_}});
        return;
    }
    bloc_->add(UpdateBrand{brand_->id, {.name = name, .description = description, .status = status_, .logoPath = picked_}});
}

void BrandFormView::onState(const BrandState &previous, const BrandState &state) {
    // The bloc also emits for its list, for instance during the reload after a save. formStatus is
    // still success then, and without this test each of those states would emit saved again.
    if (previous.formStatus == state.formStatus) return;
    save_->setLoading(state.formStatus == BrandStatus::loading);
    if (state.formStatus == BrandStatus::success) {
        Q_EMIT saved();
    } else if (state.formStatus == BrandStatus::failure) {
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                     : i18n(QStringLiteral("common.error_occurred")));
    }
}

// --- BrandFormPage ---

BrandFormPage::BrandFormPage(std::optional<Brand> brand, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BrandFormPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Read before the brand is moved into the view below.
    const bool editing = brand.has_value();
    layout->addWidget(new CustomAppBar(
        i18n(editing ? QStringLiteral("brand.form.edit_title") : QStringLiteral("brand.form.create_title")), {}, nullptr, this));
    if (!sl.isRegistered<BrandBloc>()) {
        qWarning().noquote() << kBrandFormLog << "no brand holder registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("common.error_occurred")), {}, this), 1);
        // bloc_ and view_ stay null on this path, which is why the destructor tests bloc_.
        return;
    }
    bloc_ = sl.get<BrandBloc>();
    view_ = new BrandFormView(std::move(brand), bloc_, this);
    layout->addWidget(view_, 1);
    connect(view_, &BrandFormView::saved, this, [this] {
        // finished is emitted once at most, even if saved comes again.
        if (done_) return;
        done_ = true;
        // Emitted before the page is removed, so receivers hear it while the page still exists.
        // Without a navigator the page stays where it is.
        Q_EMIT finished(true);
        if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
    });
}

// A save still under way finds the bloc closed when its answer arrives and ends without emitting a
// state.
BrandFormPage::~BrandFormPage() {
    if (bloc_) bloc_->close();
}

} // namespace brand

#include "moc_brand_form_page.cpp"
