/*
 * Builds the form that creates or edits a platform category and sends it through the cubit. What
 * is typed stays in its text widgets, while choices, picked files and removal marks live in
 * members that refresh() paints onto the screen. On submit, values() gathers both kinds, the
 * checks run, and the cubit's answer either closes the sheet or leaves the form open with an
 * error. Picking and saving are coroutines that may outlast the form, so they go through a
 * QPointer to it once they resume.
 */
#include "feature/category/presentation/platform/platform_category_form.h"

#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/reserved_line.h"
#include "feature/category/presentation/platform/platform_category_parts.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"
#include "shared/gallery_image_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace category {

namespace platform_category_form_detail {

constexpr const char *kFormLog = "[PlatformCategoryForm]";
constexpr QChar kFormEditGlyph{0xE3C9};
constexpr QChar kFormAddGlyph{0xE145};
constexpr QChar kFormSaveGlyph{0xE161};
constexpr QChar kFormCheckGlyph{0xE86C};
constexpr QChar kFormStarGlyph{0xE838};
constexpr QChar kFormReturnGlyph{0xE889};  // history
// In days. A stored window outside this list gets an entry of its own in initFormFields().
constexpr int kFormReturnWindows[] = {7, 14, 30, 60};

// %1 is the border colour of a focused field, filled in by buildFormBody().
const QString kFormFieldStyle = QStringLiteral(
    "QLineEdit, QPlainTextEdit, QComboBox { background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 10px;"
    " padding: 8px 10px; font-size: 13px; color: #212121; }"
    " QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %1; }");

QLabel *formFieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #424242; font-size: 12px; font-weight: 600;"));
    return label;
}

// A field's message line: always there, so a message moves nothing below it.
QLabel *formMessageLine(const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppColorScheme::light().error.name()));
    reserveMessageLine(label);
    return label;
}

// A labelled field with a leading icon.
QWidget *formInputDec(const QString &label, QChar glyph, QWidget *field, QWidget *parent, QLabel *error = nullptr) {
    // The field and the optional message label are made by the caller; the layout moves them under
    // this box, so their first parent is only temporary.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(platformGlyph(glyph, 15, QColor(0x75, 0x75, 0x75), box));
    top->addWidget(formFieldLabel(label, box), 1);
    column->addLayout(top);
    column->addWidget(field);
    if (error) column->addWidget(error);
    return box;
}

// Equal stretch gives both sides the same share of the width, whatever they hold.
QWidget *formPair(QWidget *left, QWidget *right, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return box;
}

} // namespace platform_category_form_detail

using namespace platform_category_form_detail;

PlatformCategoryForm::PlatformCategoryForm(std::optional<CategoryModel> editCategory, QList<CategoryModel> loaded,
                                           std::shared_ptr<SuperAdminCategoryCubit> cubit, Frame frame, QWidget *parent)
    : QWidget(parent), edit_(std::move(editCategory)), cubit_(std::move(cubit)), frame_(frame) {
    setObjectName(frame == Frame::dialog ? QStringLiteral("CategoryFormDialog") : QStringLiteral("CategoryFormSheet"));
    // The order is fixed: buildFormBody() fills the parent box from these options, and
    // initFormFields() then writes into the finished widgets and looks up their entries.
    parentOptions_ = parentOptions(loaded, edit_ ? std::optional(edit_->id) : std::nullopt);
    buildFormBody();
    initFormFields();
}

QLineEdit *PlatformCategoryForm::nameField() const { return name_->lineEdit(); }

ModalSheet *PlatformCategoryForm::open(QWidget *context, std::optional<CategoryModel> editCategory, QList<CategoryModel> loaded,
                                       std::shared_ptr<SuperAdminCategoryCubit> cubit) {
    // The form is sized by the overlay host that covers the context, or by the top-level window
    // when there is none.
    QWidget *window = OverlayHost::of(context) ? static_cast<QWidget *>(OverlayHost::of(context)) : context->window();
    const bool desktop = windowClassFor(window->width()) == WindowClass::desktop;
    auto *form = new PlatformCategoryForm(std::move(editCategory), std::move(loaded), std::move(cubit),
                                          desktop ? Frame::dialog : Frame::sheet);
    // Kept for the success message: the form goes away with its sheet, so the message needs a
    // widget that stays.
    form->messageContext_ = context;
    if (desktop) {
        // Leaves a margin in small windows: in one of 1600 by 720 the form is 600 wide, as 1520
        // exceeds the limit, and 672 high, as 720 - 48 is below 800.
        form->setFixedSize(std::min(600, window->width() - 80), std::min(800, window->height() - 48));
        return ModalSheet::show(context, form, {.kind = ModalSheet::Kind::dialog, .maxWidth = 600, .cornerRadius = 20});
    }
    // Multiplied before dividing, since 92 / 100 alone is 0 in whole numbers. A window 800 high
    // gives 736.
    form->setFixedHeight(window->height() * 92 / 100);
    // The width limit is never below the window's own width, so the sheet may span a wide window
    // too.
    return ModalSheet::show(context, form,
                            {.kind = ModalSheet::Kind::bottomSheet, .showDragHandle = true, .scrollControlled = true,
                             .maxWidth = std::max(640, window->width()), .sheetCornerRadius = 24});
}

// Lays out the widgets without their values, section by section in one column. It relies on
// frame_, edit_ and parentOptions_ being set already.
void PlatformCategoryForm::buildFormBody() {
    const AppColorScheme colours = AppColorScheme::light();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("platformFormScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the view; with the horizontal bar off, anything wider could
    // not be scrolled to.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll_);
    body->setObjectName(QStringLiteral("platformFormBody"));
    body->setStyleSheet(kFormFieldStyle.arg(colours.primary.name()));
    auto *column = new QVBoxLayout(body);
    // The sheet has a drag handle above the form and so needs less room at the top than the
    // dialog.
    column->setContentsMargins(20, frame_ == Frame::dialog ? 20 : 4, 20, 24);
    column->setSpacing(12);
    scroll_->setWidget(body);
    outer->addWidget(scroll_);

    // 1. header
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(platformGlyph(edit_ ? kFormEditGlyph : kFormAddGlyph, 26, colours.primary, body));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(edit_ ? QStringLiteral("Edit Platform Category") : QStringLiteral("New Platform Category"), body);
    title->setObjectName(QStringLiteral("platformFormTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"));
    auto *subtitle = new QLabel(edit_ ? QStringLiteral("Update category details") : QStringLiteral("Add a new top-level or child category"),
                                body);
    subtitle->setObjectName(QStringLiteral("platformFormSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575;"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // 2. images
    QPointer<PlatformCategoryForm> self(this);
    column->addWidget(sectionTitle(QStringLiteral("Images"), body));
    // Picking waits for the gallery and so runs detached, while removing takes effect at once.
    // Both change the form's members and let refresh() update the tile; the banner works the same
    // way.
    iconTile_ = new ImagePickerTile(
        QStringLiteral("Icon"), QStringLiteral("Category icon"),
        [self] {
            if (self) detached(self->pickIcon(), kFormLog);
        },
        [self] {
            if (self) self->removeIcon();
        },
        body);
    iconTile_->setObjectName(QStringLiteral("iconTile"));
    bannerTile_ = new ImagePickerTile(
        QStringLiteral("Banner"), QStringLiteral("Category banner"),
        [self] {
            if (self) detached(self->pickBanner(), kFormLog);
        },
        [self] {
            if (self) self->removeBanner();
        },
        body);
    bannerTile_->setObjectName(QStringLiteral("bannerTile"));
    column->addWidget(formPair(iconTile_, bannerTile_, body));

    // 3. basic info
    column->addWidget(sectionTitle(QStringLiteral("Basic Info"), body));
    // The shared field: its message line is kept, and a shown message follows every key.
    name_ = new CustomTextField({.validator = platformCategoryNameError}, body);
    name_->lineEdit()->setObjectName(QStringLiteral("platformName"));
    // Has to come before the rename on the next line, after which the label no longer answers to
    // this name.
    nameError_ = name_->findChild<QLabel *>(QStringLiteral("customTextFieldMessage"));
    nameError_->setObjectName(QStringLiteral("platformNameError"));
    column->addWidget(formInputDec(QStringLiteral("Category name *"), QChar(0xE574), name_, body));
    description_ = new QPlainTextEdit(body);
    description_->setObjectName(QStringLiteral("platformDescription"));
    // Room for two lines of text and 24 for padding and border: a line spacing of 16 gives 56.
    description_->setFixedHeight(2 * description_->fontMetrics().lineSpacing() + 24);
    column->addWidget(formInputDec(QStringLiteral("Description"), QChar(0xE873), description_, body));
    parent_ = new QComboBox(body);
    parent_->setObjectName(QStringLiteral("platformParent"));
    // This entry carries no data. The handler below finds an invalid value for it and stores no
    // parent.
    parent_->addItem(QStringLiteral("None (Root category)"));
    for (const auto &option : parentOptions_) {
        // Long names are cut where the box ends.
        parent_->addItem(option.label, option.id);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(), so refresh() can
    // set the box without running this.
    connect(parent_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant value = parent_->itemData(index);
        parentId_ = value.isValid() ? std::optional(value.toString()) : std::nullopt;
    });
    column->addWidget(formInputDec(QStringLiteral("Parent category (optional)"), QChar(0xE97A), parent_, body));

    // 4. display
    column->addWidget(sectionTitle(QStringLiteral("Display"), body));
    sort_ = new QLineEdit(body);
    sort_->setObjectName(QStringLiteral("platformSort"));
    sortError_ = formMessageLine(QStringLiteral("platformSortError"), body);
    // No member keeps it: initFormFields() and submitForm() reach it again with
    // NumberInput::of(sort_).
    new NumberInput(sort_, platformSortRule(), sortError_);
    color_ = new QLineEdit(body);
    color_->setObjectName(QStringLiteral("platformColor"));
    colorError_ = formMessageLine(QStringLiteral("platformColorError"), body);
    connect(color_, &QLineEdit::textChanged, this, [self](const QString &text) {
        // A shown message goes on the key that mends the colour; a new one waits for the submit.
        if (self && !self->colorError_->text().isEmpty())
            self->colorError_->setText(platformCategoryColorError(text).value_or(QString()));
    });
    auto *colorBox = formInputDec(QStringLiteral("Hex color"), QChar(0xE40A), color_, body, colorError_);
    // The colour stands level with the sort order above its message line.
    static_cast<QVBoxLayout *>(colorBox->layout())->addStretch(1);
    column->addWidget(formPair(formInputDec(QStringLiteral("Sort order"), QChar(0xE164), sort_, body, sortError_), colorBox, body));

    // 5. visibility
    column->addWidget(sectionTitle(QStringLiteral("Visibility"), body));
    active_ = new ToggleCard(
        kFormCheckGlyph, QStringLiteral("Active"),
        [self](bool on) {
            if (!self) return;
            // The switch knows two values only. A stored status that is neither active nor
            // inactive shows as off and lasts until the user first uses the switch.
            self->status_ = on ? Status::active : Status::inactive;
            self->refresh();
        },
        body);
    active_->setObjectName(QStringLiteral("activeToggle"));
    featured_ = new ToggleCard(
        kFormStarGlyph, QStringLiteral("Featured"),
        [self](bool on) {
            if (!self) return;
            self->featuredOn_ = on;
            self->refresh();
        },
        body);
    featured_->setObjectName(QStringLiteral("featuredToggle"));
    column->addWidget(formPair(active_, featured_, body));

    // 6. business rules
    column->addWidget(sectionTitle(QStringLiteral("Business Rules"), body));
    commission_ = new QLineEdit(body);
    commission_->setObjectName(QStringLiteral("platformCommission"));
    commissionError_ = formMessageLine(QStringLiteral("platformCommissionError"), body);
    new NumberInput(commission_, platformCommissionRule(), commissionError_);
    column->addWidget(formInputDec(QStringLiteral("Commission rate %"), QChar(0xE227), commission_, body, commissionError_));
    returnable_ = new ToggleCard(
        kFormReturnGlyph, QStringLiteral("Returnable"),
        [self](bool on) {
            if (!self) return;
            self->returnableOn_ = on;
            self->refresh();
        },
        body);
    returnable_->setObjectName(QStringLiteral("returnableToggle"));
    returnWindow_ = new QComboBox(body);
    returnWindow_->setObjectName(QStringLiteral("platformReturnWindow"));
    // The number of days is also the entry's data, so later lookups go by value and not by the
    // shown text.
    for (int days : kFormReturnWindows) returnWindow_->addItem(QString::number(days) + QStringLiteral(" days"), days);
    connect(returnWindow_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant days = returnWindow_->itemData(index);
        // Nothing to repaint here, as the box already shows the choice; the member is what
        // values() reads.
        if (days.isValid()) returnDays_ = days.toInt();
    });
    auto *windowBox = new QWidget(body);
    auto *windowColumn = new QVBoxLayout(windowBox);
    windowColumn->setContentsMargins(0, 0, 0, 0);
    windowColumn->setSpacing(4);
    windowColumn->addWidget(formFieldLabel(QStringLiteral("Return window"), windowBox));
    windowColumn->addWidget(returnWindow_);
    column->addWidget(formPair(returnable_, windowBox, body));

    // 7. submit
    column->addSpacing(6);
    submit_ = new QPushButton(edit_ ? QStringLiteral("Save Changes") : QStringLiteral("Create Category"), body);
    submit_->setObjectName(QStringLiteral("platformSubmit"));
    submit_->setFixedHeight(50);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setIcon(materialGlyphIcon(edit_ ? kFormSaveGlyph : kFormAddGlyph, Qt::white, 20));
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                          " font-size: 15px; font-weight: 700; } QPushButton:disabled { background: %2; }")
                               .arg(colours.primary.name(), colours.primary.lighter(150).name()));
    auto *spinner = new BusySpinner(18, Qt::white, submit_);
    spinner->setObjectName(QStringLiteral("platformSubmitSpinner"));
    // Placed by hand, outside any layout: 18 high at 16 from the top, it leaves 16 below in the
    // button's 50.
    spinner->move(16, 16);
    spinner->hide();
    connect(submit_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->submitForm(), kFormLog);
    });
    column->addWidget(submit_);
    // Takes up the spare height when the view is taller than the content, so the sections keep
    // their spacing.
    column->addStretch(1);
}

// Sets each field and member from the edited category, or to a new one's start: sort order 0, no
// parent, active, not featured, returnable within 7 days.
void PlatformCategoryForm::initFormFields() {
    name_->setText(edit_ ? edit_->name : QString());
    description_->setPlainText(edit_ ? edit_->description.value_or(QString()) : QString());
    NumberInput::of(sort_)->setText(edit_ ? QString::number(edit_->sortOrder) : QStringLiteral("0"));
    color_->setText(edit_ ? edit_->color.value_or(QString()) : QString());
    // The real number's text: 5 shows as "5.0".
    QString commission;
    if (edit_ && edit_->commissionRate) {
        // Up to 15 significant digits, so 12.5 stays "12.5" and carries no binary rounding tail.
        commission = QString::number(*edit_->commissionRate, 'g', 15);
        // A text with an exponent, such as "1e-05", is left alone, because a ".0" after it would
        // no longer be a number.
        if (!commission.contains(QLatin1Char('.')) && !commission.contains(QLatin1Char('e'))) commission += QStringLiteral(".0");
    }
    // A category without a rate leaves the field empty, which is not the same as a rate of 0.
    NumberInput::of(commission_)->setText(commission);
    parentId_ = edit_ ? edit_->parentCategoryId : std::nullopt;
    // A stored status is kept whatever it is, so saving without touching the switch does not turn
    // it into inactive.
    status_ = edit_ && edit_->status != Status::active ? edit_->status : Status::active;
    featuredOn_ = edit_ && edit_->isFeatured;
    returnableOn_ = edit_ ? edit_->isReturnable : true;
    returnDays_ = edit_ ? edit_->returnWindowDays : 7;
    // No file is picked and no removal is marked at the start, so the tiles show the stored
    // images.
    iconFile_.reset();
    bannerFile_.reset();
    removeIcon_ = false;
    removeBanner_ = false;
    // A stored parent or window that no entry offers stays in the form and is sent back as it was.
    if (parentId_ && parent_->findData(*parentId_) < 0) parent_->addItem(QStringLiteral("(not loaded)"), *parentId_);
    if (returnWindow_->findData(returnDays_) < 0)
        returnWindow_->addItem(QString::number(returnDays_) + QStringLiteral(" days"), returnDays_);
    // Comes after the extra entries above; before them, findData() would miss the stored values
    // and the boxes would show their first entry.
    refresh();
}

// Repaints the choices from the members, so a handler changes its member first and then calls
// this. The text fields are left out, and what the user is typing stays untouched.
void PlatformCategoryForm::refresh() {
    const std::optional<QString> iconUrl = edit_ ? edit_->iconUrl : std::nullopt;
    const std::optional<QString> bannerUrl = edit_ ? edit_->bannerUrl : std::nullopt;
    const auto filled = [](const std::optional<QString> &url) { return url && !url->isEmpty(); };
    // A marked removal hides the stored address. The last argument is true only when a picked file
    // stands in front of a stored image; for a new category it is false.
    iconTile_->setImage(removeIcon_ ? std::nullopt : iconUrl, iconFile_, iconFile_ && filled(iconUrl));
    bannerTile_->setImage(removeBanner_ ? std::nullopt : bannerUrl, bannerFile_, bannerFile_ && filled(bannerUrl));
    // findData() gives -1 for an unknown id, which becomes 0, the root entry. Only the display
    // falls back; parentId_ keeps its value.
    parent_->setCurrentIndex(parentId_ ? std::max(0, parent_->findData(*parentId_)) : 0);
    returnWindow_->setCurrentIndex(std::max(0, returnWindow_->findData(returnDays_)));
    active_->setValue(status_ == Status::active);
    featured_->setValue(featuredOn_);
    returnable_->setValue(returnableOn_);
    // While a save runs the button is off and the spinner takes the place of its icon.
    submit_->setEnabled(!saving_);
    if (auto *spinner = submit_->findChild<BusySpinner *>()) spinner->setVisible(saving_);
    submit_->setIcon(saving_ ? QIcon() : materialGlyphIcon(edit_ ? kFormSaveGlyph : kFormAddGlyph, Qt::white, 20));
}

// A snapshot of the form with the texts exactly as typed; platformCategorySubmit() does the
// reading and reports what is wrong with the numbers.
PlatformCategoryFormValues PlatformCategoryForm::values() const {
    PlatformCategoryFormValues v;
    v.name = name_->text();
    v.description = description_->toPlainText();
    v.sortOrder = sort_->text();
    v.color = color_->text();
    v.commission = commission_->text();
    v.parentId = parentId_;
    v.status = status_;
    v.featured = featuredOn_;
    v.returnable = returnableOn_;
    v.returnWindowDays = returnDays_;
    // Only the fact that a file was picked goes in here; the file paths themselves are handed to
    // the cubit by submitForm().
    v.iconPicked = bool(iconFile_);
    v.bannerPicked = bool(bannerFile_);
    v.removeIcon = removeIcon_;
    v.removeBanner = removeBanner_;
    v.edited = edit_;
    return v;
}

QCoro::Task<> PlatformCategoryForm::pickIcon() { return pick(true); }
QCoro::Task<> PlatformCategoryForm::pickBanner() { return pick(false); }

QCoro::Task<> PlatformCategoryForm::pick(bool icon) {
    QPointer<PlatformCategoryForm> self(this);
    GalleryImageRequest request;
    // The icon and the banner differ only in this quality and in the members they fill.
    request.quality = icon ? iconQuality : bannerQuality;
    request.label = QStringLiteral("Images");
    auto picking = pickGalleryImage(std::move(request));
    const GalleryImage image = co_await std::move(picking);
    // The form may have been closed while the gallery was open, so members are reached through
    // self from here on.
    if (!self) co_return;
    // A failed pick shows its message and keeps the earlier image, file and removal mark as they
    // were.
    if (image.errorKey) {
        AppMessage::error(self, galleryImageErrorText(image));
        co_return;
    }
    if (!image.path) co_return;  // cancelled: nothing changes
    if (icon) {
        self->iconFile_ = *image.path;
        // A new file takes back an earlier removal, so the form does not ask for both at once.
        self->removeIcon_ = false;
    } else {
        self->bannerFile_ = *image.path;
        self->removeBanner_ = false;
    }
    self->refresh();
}

// Works in two steps. With a stored icon and a picked file, the first call drops the file and the
// stored icon shows again; a second call marks the stored one for removal.
void PlatformCategoryForm::removeIcon() {
    if (iconFile_) iconFile_.reset();
    else removeIcon_ = true;
    refresh();
}

// Same two steps as removeIcon(), for the banner.
void PlatformCategoryForm::removeBanner() {
    if (bannerFile_) bannerFile_.reset();
    else removeBanner_ = true;
    refresh();
}

QCoro::Task<> PlatformCategoryForm::submitForm() {
    QPointer<PlatformCategoryForm> self(this);
    // The disabled button stops clicks, but submitForm() can also be called directly; this keeps a
    // second save from starting beside the first.
    if (saving_) co_return;
    // Each check runs before the decision below, so that the user sees all the problems at once
    // and not one per attempt.
    const bool nameValid = name_->validate();
    const std::optional<QString> colorProblem = platformCategoryColorError(color_->text());
    colorError_->setText(colorProblem.value_or(QString()));
    // Both number fields say what they cannot take, also when nobody typed into them.
    NumberInput::of(sort_)->check();
    NumberInput::of(commission_)->check();
    const PlatformCategorySubmit submit = platformCategorySubmit(values());
    // The values were prepared even if something is wrong with them; nothing is sent until every
    // check has passed.
    if (!nameValid || colorProblem || submit.sortError || submit.commissionError) co_return;
    // Set before the first wait, so that no second submit gets past the check at the top.
    saving_ = true;
    refresh();
    // The form may be destroyed during the save, so what is needed afterwards is copied first. The
    // copied pointer also keeps the cubit alive until its call has returned.
    auto cubit = cubit_;
    const bool creating = !edit_;
    // The widget that opened the form can go away as well, in which case this turns null.
    QPointer<QWidget> context = messageContext_;
    bool saved = false;
    if (creating) {
        // The picked files travel beside the fields; each is empty when nothing was picked.
        auto call = cubit->create(submit.fields, iconFile_, bannerFile_);
        saved = co_await std::move(call);
    } else {
        auto call = cubit->update(edit_->id, submit.fields, iconFile_, bannerFile_);
        saved = co_await std::move(call);
    }
    // A form closed meanwhile shows nothing; the holder has reloaded the list all the same.
    if (!self) co_return;
    // Cleared on success and failure alike, so that after a failure the button works again.
    self->saving_ = false;
    self->refresh();
    if (saved) {
        // Settled before the sheet closes, because the form's parent may not be there afterwards.
        // The form's parent serves only when the opening widget has gone.
        QWidget *target = context ? context.data() : self->parentWidget();
        // The true passed here is the sheet's result, telling whoever opened it that something was
        // saved.
        if (ModalSheet *sheet = ModalSheet::of(self)) sheet->closeWith(true);
        if (target) AppMessage::success(target, creating ? QStringLiteral("Category created") : QStringLiteral("Category updated"));
        co_return;
    }
    // The form stays open with its entries after a failure, so the user can correct them and
    // submit again. The general text is used when the cubit gives no reason.
    AppMessage::error(self, cubit->state().error.value_or(QStringLiteral("Operation failed")));
}

} // namespace category

#include "moc_platform_category_form.cpp"
