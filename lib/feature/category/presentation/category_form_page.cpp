/*
 * Shows the form that creates a category or edits a given one, and closes the page once it is
 * saved. CategoryFormPage builds the bloc and hands it to CategoryFormView, which fills its fields
 * from the category and turns them into a create or update event on submit. The answer comes back
 * as a change of formStatus: a failure shows a message, a success travels as saved() to the page,
 * which emits finished(true) and removes itself. Picking an image and reading the parent category
 * run as detached coroutines, which check that the view still exists before they touch it.
 */
#include "feature/category/presentation/category_form_page.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_selector_field.h"
#include "feature/category/presentation/widgets/category_card.h"
#include "shared/gallery_image_picker.h"
#include "shared/scrolling_column.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace category {

namespace {

constexpr const char *kCategoryFormLog = "[CategoryFormPage]";
constexpr QChar kAddPhotoGlyph{0xE43E};
constexpr QChar kBrokenImageGlyph{0xE3AD};
constexpr int kImageBoxHeight = 150;
constexpr int kFormMaxWidth = 720;

// The picked file, covering its box.
class PickedPicture final : public QWidget {
public:
    explicit PickedPicture(QWidget *parent) : QWidget(parent) {}
    void setFile(const QString &path) {
        // Auto transform applies the orientation stored in the file, so a photo taken sideways is
        // shown upright. A file that can't be read leaves a null image, for which paintEvent draws
        // nothing.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image_ = reader.read();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The clip rounds the corners and also cuts off what the enlarged picture has beyond the
        // box.
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        painter.setClipPath(clip);
        // Expanding scales until both sides are covered, then the overhang is split evenly. A 400
        // x 400 picture in a 300 x 148 box becomes 300 x 300 with its top at (148 - 300) / 2 =
        // -76, so 76 pixels are lost above and below.
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// An on/off switch drawn as a track with a knob.
class FormSwitch final : public QCheckBox {
public:
    explicit FormSwitch(QWidget *parent) : QCheckBox(parent) {
        setCursor(Qt::PointingHandCursor);
        // The painting below counts on this size: its radius of 10 fits a track 26 - 6 = 20 high.
        setFixedSize(46, 26);
    }

protected:
    // The whole switch takes clicks; the area QCheckBox works out from its style's indicator and
    // label would not match what is drawn here.
    bool hitButton(const QPoint &point) const override { return rect().contains(point); }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor on = palette().color(QPalette::Highlight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? on : QColor(0xBD, 0xBD, 0xBD));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 10, 10);
        painter.setBrush(Qt::white);
        // The knob is 26 - 6 = 20 wide. Off, it starts at 3; on, at 46 - 20 - 3 = 23, which leaves
        // the same gap of 3 on the right.
        const double knob = height() - 6;
        const double x = isChecked() ? width() - knob - 3 : 3;
        painter.drawEllipse(QRectF(x, 3, knob, knob));
    }
};

QLabel *boldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// --- CategoryFormView ---

CategoryFormView::CategoryFormView(std::optional<CategoryModel> category, std::shared_ptr<CategoryBloc> bloc, QWidget *parent)
    : QWidget(parent), category_(std::move(category)), bloc_(std::move(bloc)) {
    setObjectName(QStringLiteral("CategoryFormView"));
    // A pending or inactive category starts with the switch off.
    const bool active = !category_ || category_->status == Status::active;
    // The type can't be changed in the form. It goes into a create request only, as an update
    // request has no field for it.
    type_ = category_ ? category_->categoryType : CategoryType::store;
    // The id is known at once, while the parent's record is still to be read. submit() sends this
    // id, so saving does not have to wait for fetchParent.
    parentId_ = category_ ? category_->parentCategoryId : std::nullopt;

    QVBoxLayout *column = scrollingColumn(this, kFormMaxWidth);
    column->setContentsMargins(16, 20, 16, 24);
    column->setSpacing(16);
    // Centres the column when the window is wider than kFormMaxWidth.
    if (auto *scroll = findChild<QScrollArea *>()) scroll->setAlignment(Qt::AlignHCenter);
    // The fields are made as children of the column's own widget, the one that scrolls.
    QWidget *form = column->parentWidget();

    auto *imageColumn = new QVBoxLayout;
    imageColumn->setSpacing(8);
    imageColumn->addWidget(boldLabel(i18n(QStringLiteral("category.form.icon_image")), form));
    imageColumn->addWidget(buildImageBox());
    column->addLayout(imageColumn);

    CustomTextFieldOptions nameOptions;
    nameOptions.label = i18n(QStringLiteral("category.form.name"));
    // Only an empty name is refused; spaces are a name as typed.
    nameOptions.validator = [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return i18n(QStringLiteral("common.required"));
        return std::nullopt;
    };
    name_ = new CustomTextField(std::move(nameOptions), form);
    name_->setObjectName(QStringLiteral("categoryNameField"));
    if (category_) name_->setText(category_->name);
    column->addWidget(name_);

    CustomTextFieldOptions descriptionOptions;
    descriptionOptions.label = i18n(QStringLiteral("category.form.description"));
    descriptionOptions.maxLines = 3;
    description_ = new CustomTextField(std::move(descriptionOptions), form);
    description_->setObjectName(QStringLiteral("categoryDescriptionField"));
    if (category_) description_->setText(category_->description.value_or(QString()));
    column->addWidget(description_);

    parentField_ = new CategorySelectorField(i18n(QStringLiteral("category.form.parent_category")), form);
    parentField_->setObjectName(QStringLiteral("categoryParentField"));
    // When editing, the category hands over its own id as the one to leave out; a new category has
    // no id yet.
    if (category_) parentField_->setExcludeId(category_->id);
    // Turns null when the view is destroyed. The callbacks given to the selector and the button
    // test it before they reach into the view.
    QPointer<CategoryFormView> self(this);
    parentField_->setOnChanged([self](std::optional<CategoryModel> chosen) {
        if (!self) return;
        self->parent_ = chosen;
        self->parentId_ = chosen ? std::optional<QString>(chosen->id) : std::nullopt;
    });
    column->addWidget(parentField_);

    auto *switchRow = new QHBoxLayout;
    auto *switchTitle = new QLabel(i18n(QStringLiteral("common.status.active")), form);
    switchRow->addWidget(switchTitle, 1);
    active_ = new FormSwitch(form);
    active_->setObjectName(QStringLiteral("categoryActiveSwitch"));
    // Set from the value worked out at the top: on for a new category.
    active_->setChecked(active);
    switchRow->addWidget(active_);
    column->addLayout(switchRow);

    submit_ = CustomButtons::primaryElevatedButton(i18n(category_ ? QStringLiteral("common.update") : QStringLiteral("common.create")),
                                                   [self] {
                                                       if (self) self->submit();
                                                   });
    submit_->setObjectName(QStringLiteral("categorySubmit"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont submitFont = submit_->font();
    submitFont.setBold(true);
    submit_->setFont(submitFont);
    column->addWidget(submit_);
    column->addStretch(1);

    // Comes after the widgets are made, because onState works on submit_.
    bloc_->listen(this, [this](const CategoryState &previous, const CategoryState &now) { onState(previous, now); });

    // An edited category carries its parent's id but not its record, so the record is read to fill
    // the selector, which gets no value until then.
    if (parentId_) detached(fetchParent(*parentId_), kCategoryFormLog);
}

// Builds the box as a stack that shows one layer at a time: the placeholder, above it the stored
// icon if there is one, and later the picked file added by showPicked().
QWidget *CategoryFormView::buildImageBox() {
    imageBox_ = new QFrame(this);
    imageBox_->setObjectName(QStringLiteral("categoryImageBox"));
    imageBox_->setFixedHeight(kImageBoxHeight);
    imageBox_->setCursor(Qt::PointingHandCursor);
    imageBox_->setStyleSheet(QStringLiteral("#categoryImageBox { background: #FAFAFA; border: 1px solid #BDBDBD; border-radius: 10px; }"));
    // A QFrame has no clicked signal, so the view watches the box's mouse events in eventFilter.
    imageBox_->installEventFilter(this);
    imageStack_ = new QStackedLayout(imageBox_);
    // The margin of 1 keeps the layers off the box's 1px border; for the same reason the stored
    // icon is kImageBoxHeight - 2 = 148 high.
    imageStack_->setContentsMargins(1, 1, 1, 1);

    auto *placeholder = new QWidget(imageBox_);
    placeholder->setObjectName(QStringLiteral("categoryImagePlaceholder"));
    // The layers let mouse events through, so a release lands on imageBox_, the one object the
    // filter looks at.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(categoryGlyph(kAddPhotoGlyph, 40, placeholder));
    auto *hint = new QLabel(i18n(QStringLiteral("category.form.tap_to_select_image")), placeholder);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #9E9E9E; background: transparent;"));
    placeholderColumn->addWidget(hint);
    placeholderColumn->addStretch(1);
    imageStack_->addWidget(placeholder);

    // An empty URL counts as no icon and leaves the placeholder in front.
    if (category_ && category_->iconUrl && !category_->iconUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.height = kImageBoxHeight - 2;
        options.fit = ImageFit::cover;
        options.errorWidget = categoryGlyph(kBrokenImageGlyph, 40, nullptr);
        auto *current = new AppNetworkImage(*category_->iconUrl, options, imageBox_);
        current->setObjectName(QStringLiteral("categoryCurrentIcon"));
        current->setAttribute(Qt::WA_TransparentForMouseEvents);
        imageStack_->addWidget(current);
        imageStack_->setCurrentWidget(current);
    }
    return imageBox_;
}

bool CategoryFormView::eventFilter(QObject *watched, QEvent *event) {
    // The type is tested before the cast, as just a mouse event may be read as QMouseEvent. A left
    // release is consumed here; other events take the normal path.
    if (watched == imageBox_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        detached(pickImage(), kCategoryFormLog);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> CategoryFormView::pickImage() {
    QPointer<CategoryFormView> self(this);
    GalleryImageRequest request;
    request.quality = 80;
    request.label = i18n(QStringLiteral("category.form.icon_image"));
    auto picking = pickGalleryImage(std::move(request));
    const GalleryImage image = co_await std::move(picking);
    // The view may have been closed while the picker was open; from here on members are reached
    // through self.
    if (!self) co_return;
    if (image.errorKey) {
        // The file picked before, if any, stays.
        AppMessage::error(self, galleryImageErrorText(image));
        co_return;
    }
    // Neither an error nor a path means nothing was picked, so the box stays as it is.
    if (!image.path) co_return;
    // Just the path is kept. It goes out as iconPath with the next submit, so leaving the form
    // without saving sends nothing.
    self->picked_ = *image.path;
    self->showPicked();
}

// Needs picked_ to be set, which pickImage does right before the call. The layer is made on the
// first pick and reused later, so picking again swaps the file instead of stacking up widgets.
void CategoryFormView::showPicked() {
    if (!pickedView_) {
        auto *picture = new PickedPicture(imageBox_);
        picture->setObjectName(QStringLiteral("categoryPickedIcon"));
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        pickedView_ = picture;
        imageStack_->addWidget(pickedView_);
    }
    // The cast holds because pickedView_ is given nothing but a PickedPicture, a few lines up.
    static_cast<PickedPicture *>(pickedView_)->setFile(*picked_);
    imageStack_->setCurrentWidget(pickedView_);
}

QCoro::Task<> CategoryFormView::fetchParent(QString id) {
    QPointer<CategoryFormView> self(this);
    if (!sl.isRegistered<ApiClient>()) co_return;
    // A repository of its own, held by the coroutine, so the read can end properly even if the
    // view goes first.
    auto repository = std::make_shared<CategoryRepositoryImpl>(sl.get<ApiClient>());
    std::optional<CategoryModel> found;
    QString failure;
    try {
        auto reading = repository->getCategory(id);
        found = co_await std::move(reading);
    } catch (const AppException &e) {
        failure = e.toString();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // found is still empty after either catch. The failure is logged before the view is checked,
    // since logging needs no view.
    if (!found) {
        // The parent id stays as it was, so saving keeps the category under its parent.
        qWarning().noquote() << kCategoryFormLog << QStringLiteral("Failed to fetch parent category: ") + failure;
        co_return;
    }
    if (!self) co_return;
    // parentId_ is not written here: it already holds the id that was read.
    self->parent_ = found;
    self->parentField_->setValue(found);
}

void CategoryFormView::submit() {
    // A second press while a save is running is ignored, so one form can't create the category
    // twice.
    if (bloc_->state().formStatus == CategoryStatus::loading) return;
    // validate() runs the name's validator; a refused name sends nothing.
    if (!name_->validate()) return;
    // The name as typed; an empty description is not sent, so an update keeps the stored one.
    const QString name = name_->text();
    const QString text = description_->text();
    const std::optional<QString> description = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    // The switch has two positions, so a save sends active or inactive and no third status.
    const Status status = active_->isChecked() ? Status::active : Status::inactive;
    if (!category_) {
        // What is not named here goes out with the request's defaults, such as returnWindowDays =
        // 7 and commissionInherit = true. iconPath is none when no file was picked.
        bloc_->add(CreateCategory{{.name = name, .categoryType = type_, .description = description,
                                   .parentCategoryId = parentId_, .status = status, .iconPath = picked_}});
        return;
    }
    // Fields not named here, such as tax and commission, stay none and so are not sent: an update
    // from this form leaves them as stored.
    bloc_->add(UpdateCategory{category_->id, {.name = name, .description = description, .parentCategoryId = parentId_,
                                              .status = status, .iconPath = picked_}});
}

void CategoryFormView::onState(const CategoryState &previous, const CategoryState &state) {
    // The bloc also emits list changes, among them the reload after a successful save. Without
    // this test that reload, with formStatus still at success, would emit saved() again.
    if (previous.formStatus == state.formStatus) return;
    // Success and failure both end the loading look, so after a failure the user can correct the
    // form and submit again.
    submit_->setLoading(state.formStatus == CategoryStatus::loading);
    if (state.formStatus == CategoryStatus::success) {
        Q_EMIT saved();
    } else if (state.formStatus == CategoryStatus::failure) {
        // The general text steps in when the message is missing or empty.
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                     : i18n(QStringLiteral("common.error_occurred")));
    }
}

// --- CategoryFormPage ---

CategoryFormPage::CategoryFormPage(std::optional<CategoryModel> category, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CategoryFormPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Read before category is moved into the view further down.
    const bool editing = category.has_value();
    layout->addWidget(new CustomAppBar(
        i18n(editing ? QStringLiteral("category.form.edit_title") : QStringLiteral("category.form.new_title")), {}, nullptr, this));
    // Without a client there is nothing to save with: the page keeps its title bar and shows an
    // error view, and bloc_ stays null.
    if (!sl.isRegistered<ApiClient>()) {
        qWarning().noquote() << kCategoryFormLog << "no API client registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("common.error_occurred")), {}, this), 1);
        return;
    }
    // The page and the view share this bloc, but closing it is left to the page's destructor.
    bloc_ = std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(sl.get<ApiClient>()));
    view_ = new CategoryFormView(std::move(category), bloc_, this);
    layout->addWidget(view_, 1);
    connect(view_, &CategoryFormView::saved, this, [this] {
        // A repeated saved() is dropped, so finished(true) goes out once and the page is removed
        // once.
        if (done_) return;
        done_ = true;
        // Emitted before the removal, so receivers hear of the save while the page still exists.
        Q_EMIT finished(true);
        if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
    });
}

CategoryFormPage::~CategoryFormPage() {
    // bloc_ is null when no client was registered. A coroutine still waiting can keep the bloc
    // alive past the page; once closed, it sees isClosed() and returns without emitting.
    if (bloc_) bloc_->close();
}

} // namespace category

#include "moc_category_form_page.cpp"
