/*
 * Builds the template form and keeps its editable state partly in widgets and partly in members:
 * the texts and active flag live in their widgets, while category, image and action buttons live
 * in categoryValue_, imageKey_, imageUrl_ and buttons_. Edits that affect the preview end in
 * refreshPreview(), which rereads everything. The image area and button cards are thrown away and
 * rebuilt from the members when those change. Saving validates, takes a snapshot through
 * buildPayload() and waits for the cubit, whose form status comes back through render(). Code that
 * resumes after a wait checks a QPointer first, because the page may be gone.
 */
#include "feature/platform_notification/presentation/template_editor_page.h"

#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "feature/platform_notification/presentation/notification_display.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "feature/platform_notification/presentation/notification_image_upload.h"
#include "shared/snack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform_notification {

namespace template_editor_detail {

// Tag handed to detached() with the save and image tasks, which are started from plain callbacks
// that can't await them.
constexpr const char *kLog = "[TemplateEditorPage]";
// Caps the width of the form column, so fields don't stretch across a wide window.
constexpr int kMaxWidth = 720;

constexpr QChar kAddPhoto{0xE43E};  // add_photo_alternate
constexpr QChar kDelete{0xE872};     // delete
constexpr QChar kAdd{0xE145};        // add

// Returns the message to show, or nullopt when the text is acceptable. Text of spaces only counts
// as empty, which matches the trimming in buildPayload().
std::optional<QString> required(const QString &text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
}
// Used for the Khmer title and message. The English fields have no validator, so a template can be
// saved with Khmer alone.
std::optional<QString> khmerRequired(const QString &text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Khmer is required");
    return std::nullopt;
}

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("editorSectionHeading"));
    label->setStyleSheet(QStringLiteral("color:#757575;font-size:12.5px;font-weight:700;background:transparent;"));
    return label;
}

// Gives a tappable frame when a callback is passed and a plain one otherwise, so the spinner box
// can't start another pick. The style is bound to the object name, and labels inside are reset
// because QLabel is itself a QFrame.
QFrame *borderedBox(QWidget *parent, std::function<void()> onTap = {}) {
    QFrame *box = onTap ? new TapFrame(std::move(onTap), parent) : new QFrame(parent);
    box->setObjectName(QStringLiteral("imageBox"));
    box->setFixedHeight(120);
    box->setStyleSheet(QStringLiteral("QFrame#imageBox{border:1px solid #D0D0D0;border-radius:12px;background:#FAFAFA;}"
                                      "QFrame#imageBox QLabel{border:none;background:transparent;}"));
    return box;
}

} // namespace template_editor_detail

namespace ted = template_editor_detail;

// A null cubit is accepted: the form still works and previews, but save() and pickImage() return
// at once.
TemplateEditorPage::TemplateEditorPage(std::shared_ptr<TemplateCubit> cubit, std::optional<NotificationTemplate> editing,
                                       QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), editing_(std::move(editing)) {
    setObjectName(QStringLiteral("TemplateEditorPage"));
    // These members are set before the widgets are built, because the category box, image area and
    // button cards take their first content from them. The text fields are filled near the end of
    // the constructor instead.
    if (editing_) {
        categoryValue_ = editing_->category;
        imageKey_ = editing_->image;
        imageUrl_ = editing_->imageUrl;
        buttons_ = editing_->actionButtons;
    }
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomAppBar(isEdit() ? QStringLiteral("Edit template") : QStringLiteral("New template"), {}, nullptr, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("templateEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *centred = new QHBoxLayout(body);
    centred->setContentsMargins(16, 16, 16, 24);
    auto *inner = new QWidget(body);
    inner->setMaximumWidth(ted::kMaxWidth);
    centred->addWidget(inner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Live preview and its language.
    column->addWidget(ted::heading(QStringLiteral("Live preview"), inner));
    auto *toggle = new QWidget(inner);
    toggle->setObjectName(QStringLiteral("previewLanguageToggle"));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one language unchecks the other, and
    // clicking the checked one leaves it checked.
    auto *group = new QButtonGroup(toggle);
    khmer_ = new QPushButton(QStringLiteral("ខ្មែរ"), toggle);
    english_ = new QPushButton(QStringLiteral("English"), toggle);
    for (QPushButton *segment : {khmer_, english_}) {
        segment->setCheckable(true);
        segment->setProperty("variant", QStringLiteral("outlined"));
        segment->setMinimumWidth(96);
        group->addButton(segment);
        toggleRow->addWidget(segment);
    }
    khmer_->setObjectName(QStringLiteral("previewKhmer"));
    english_->setObjectName(QStringLiteral("previewEnglish"));
    khmer_->setChecked(true);
    toggleRow->addStretch(1);
    connect(khmer_, &QPushButton::clicked, this, [this] {
        previewKhmer_ = true;
        refreshPreview();
    });
    connect(english_, &QPushButton::clicked, this, [this] {
        previewKhmer_ = false;
        refreshPreview();
    });
    column->addWidget(toggle);
    preview_ = new NotificationPreviewCard({}, inner);
    column->addWidget(preview_);

    // Shared by the title and message fields. The new text is ignored because refreshPreview()
    // reads the fields again; the template name doesn't appear in the preview, so its field has no
    // such handler.
    const auto onType = [this](const QString &) { refreshPreview(); };

    // Details.
    column->addWidget(ted::heading(QStringLiteral("Details"), inner));
    name_ = new CustomTextField({.label = QStringLiteral("Template name *"), .validator = ted::required}, inner);
    name_->setObjectName(QStringLiteral("templateName"));
    column->addWidget(name_);
    category_ = new QComboBox(inner);
    category_->setObjectName(QStringLiteral("templateCategory"));
    category_->setToolTip(QStringLiteral("Category"));
    for (const auto category : values<PlatformNotificationCategory>()) {
        // The enum value travels as the item's data, so a choice is mapped back by value and does
        // not depend on the order of the rows.
        category_->addItem(materialGlyphIcon(PlatformNotificationCategoryX::icon(category), PlatformNotificationCategoryX::color(category), 18),
                           PlatformNotificationCategoryX::label(category), int(category));
    }
    category_->setIconSize(QSize(18, 18));
    category_->setCurrentIndex(category_->findData(int(categoryValue_)));
    // QComboBox emits activated only for a choice made by the user, so setting the initial index
    // in code does not run this handler.
    connect(category_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = category_->itemData(index);
        if (!value.isValid()) return;  // an empty choice keeps the old category
        categoryValue_ = PlatformNotificationCategory(value.toInt());
        refreshPreview();
    });
    auto *categoryCaption = new QLabel(QStringLiteral("Category"), inner);
    categoryCaption->setStyleSheet(QStringLiteral("font-size:12px;color:#616161;"));
    column->addWidget(categoryCaption);
    column->addWidget(category_);

    // Title and message, Khmer over English.
    column->addWidget(ted::heading(QStringLiteral("Title"), inner));
    titleKm_ = new CustomTextField({.label = QStringLiteral("Title (ខ្មែរ) *"), .validator = ted::khmerRequired, .onChanged = onType}, inner);
    titleEn_ = new CustomTextField({.label = QStringLiteral("Title (English)"), .onChanged = onType}, inner);
    column->addWidget(titleKm_);
    column->addWidget(titleEn_);
    column->addWidget(ted::heading(QStringLiteral("Message"), inner));
    msgKm_ = new CustomTextField(
        {.label = QStringLiteral("Message (ខ្មែរ) *"), .validator = ted::khmerRequired, .maxLines = 3, .onChanged = onType}, inner);
    msgEn_ = new CustomTextField({.label = QStringLiteral("Message (English)"), .maxLines = 3, .onChanged = onType}, inner);
    column->addWidget(msgKm_);
    column->addWidget(msgEn_);
    titleKm_->setObjectName(QStringLiteral("titleKm"));
    titleEn_->setObjectName(QStringLiteral("titleEn"));
    msgKm_->setObjectName(QStringLiteral("messageKm"));
    msgEn_->setObjectName(QStringLiteral("messageEn"));

    // Image.
    column->addWidget(ted::heading(QStringLiteral("Image (optional)"), inner));
    imageArea_ = new QWidget(inner);
    imageArea_->setObjectName(QStringLiteral("imagePickerTile"));
    imageColumn_ = new QVBoxLayout(imageArea_);
    imageColumn_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(imageArea_);

    // Deep link with its menu.
    column->addWidget(ted::heading(QStringLiteral("Deep link (optional)"), inner));
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(6);
    deepLink_ = new CustomTextField({.label = QString(), .hint = QStringLiteral("e.g. flash_sale?id=123")}, inner);
    deepLink_->setObjectName(QStringLiteral("templateDeepLink"));
    linkRow->addWidget(deepLink_, 1);
    linkMenu_ = new QToolButton(inner);
    linkMenu_->setObjectName(QStringLiteral("deepLinkMenuButton"));
    // The menu callback holds a QPointer, so picking a destination after the field is destroyed
    // does nothing. A pick replaces the field's whole text.
    const QPointer<CustomTextField> linkField(deepLink_);
    attachDeepLinkMenu(linkMenu_, [linkField](const QString &destination) {
        if (linkField) linkField->setText(destination);
    });
    linkRow->addWidget(linkMenu_, 0, Qt::AlignBottom);
    column->addLayout(linkRow);

    // Action buttons.
    column->addWidget(ted::heading(QStringLiteral("Action buttons (max 2)"), inner));
    buttonCards_ = new QVBoxLayout;
    buttonCards_->setSpacing(8);
    column->addLayout(buttonCards_);
    addButton_ = new QPushButton(materialGlyphIcon(ted::kAdd, QColor(0x1E88E5), 18), QStringLiteral("Add button"), inner);
    addButton_->setObjectName(QStringLiteral("addActionButton"));
    addButton_->setProperty("variant", QStringLiteral("text"));
    connect(addButton_, &QPushButton::clicked, this, [this] { addActionButton(); });
    column->addWidget(addButton_, 0, Qt::AlignLeft);

    // Active.
    auto *activeRow = new QHBoxLayout;
    auto *activeLabel = new QLabel(QStringLiteral("Active"), inner);
    activeLabel->setStyleSheet(QStringLiteral("font-size:14px;"));
    activeRow->addWidget(activeLabel, 1);
    active_ = new QCheckBox(inner);
    active_->setObjectName(QStringLiteral("templateActive"));
    active_->setProperty("variant", QStringLiteral("switch"));
    // A new template starts out active; an edited one keeps its stored flag.
    active_->setChecked(editing_ ? editing_->isActive : true);
    activeRow->addWidget(active_);
    column->addLayout(activeRow);

    column->addSpacing(6);
    // The save callback is handed to the button's constructor and has no connect() context object
    // that would drop it along with the page, so it checks this pointer itself.
    const QPointer<TemplateEditorPage> self(this);
    saveButton_ = new PrimaryElevatedButton(isEdit() ? QStringLiteral("Save changes") : QStringLiteral("Create template"),
                                            [self] {
                                                if (self) detached(self->save(), ted::kLog);
                                            },
                                            false, 130, inner);
    saveButton_->setObjectName(QStringLiteral("templateSave"));
    saveButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(saveButton_);
    column->addStretch(1);

    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // This waits until the whole form exists: setText on a title or message runs onType, and
    // refreshPreview() then reads all four of those fields and preview_. Filling a field earlier
    // would reach null pointers.
    if (editing_) {
        name_->setText(editing_->name);
        titleKm_->setText(editing_->title.km);
        titleEn_->setText(editing_->title.en);
        msgKm_->setText(editing_->message.km);
        msgEn_->setText(editing_->message.en);
        deepLink_->setText(editing_->deepLink.value_or(QString()));
    }
    // A new template skips the block above, so these calls are what give it an empty image box, no
    // button cards and a first preview.
    rebuildImageArea();
    rebuildButtonCards();
    refreshPreview();
    if (cubit_) cubit_->listen(this, [this](const TemplateState &, const TemplateState &) { render(); });
    render();
}

// Reads the cubit's current state and not the listener's arguments, so the constructor can call it
// too. Only formStatus matters here; loading the list does not make the save button spin.
void TemplateEditorPage::render() {
    saveButton_->setLoading(cubit_ && cubit_->state().formStatus == ViewStatus::loading);
}

// Rebuilds the whole content on each call, so callers need not say what changed. Texts are shown
// as typed, untrimmed, unlike in buildPayload().
void TemplateEditorPage::refreshPreview() {
    PreviewContent content;
    content.category = categoryValue_;
    content.appName = QStringLiteral("Orvane Mall");
    content.title = previewKhmer_ ? titleKm_->text() : titleEn_->text();
    content.message = previewKhmer_ ? msgKm_->text() : msgEn_->text();
    content.imageUrl = imageUrl_;
    for (const auto &button : buttons_) {
        // Buttons without a label in the chosen language are left out. With English texts "Shop"
        // and "", the English preview gets one label although there are two cards.
        const QString label = previewKhmer_ ? button.text.primary() : button.text.en;
        if (!label.isEmpty()) content.buttonLabels << label;
    }
    preview_->setContent(content);
}

// Shows exactly one of three contents, and the order of the checks decides: a running upload hides
// an existing image, and the empty box comes last. imageMode_ is set in the same branch, so it
// matches what is shown.
void TemplateEditorPage::rebuildImageArea() {
    while (QLayoutItem *item = imageColumn_->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The remove-image button calls this method from its own click, so deleting it right
            // here would destroy the sender in the middle of its signal. deleteLater() waits for
            // the event loop, and hide() keeps the old content off the screen until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over ownership of the layout item, which is separate from the widget it
        // holds.
        delete item;
    }
    if (uploading_) {
        imageMode_ = QStringLiteral("uploading");
        auto *box = ted::borderedBox(imageArea_);
        auto *centre = new QVBoxLayout(box);
        centre->addWidget(new BusySpinner(28, QColor(0xFFB300), box), 0, Qt::AlignCenter);
        imageColumn_->addWidget(box);
        return;
    }
    // The URL alone decides whether an image is shown. The key takes no part in the display; it is
    // what buildPayload() sends.
    if (imageUrl_ && !imageUrl_->isEmpty()) {
        imageMode_ = QStringLiteral("image");
        auto *frame = new HalfHeightFrame(imageArea_);
        frame->setObjectName(QStringLiteral("templateImage"));
        frame->setMaximumWidth(480);
        auto *fill = new QGridLayout(frame);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(new AppNetworkImage(*imageUrl_, {.fit = ImageFit::cover}, frame), 0, 0);
        auto *close = new QToolButton(frame);
        close->setObjectName(QStringLiteral("removeImage"));
        close->setIcon(materialGlyphIcon(icon_glyph::close, Qt::white, 16));
        close->setFixedSize(28, 28);
        close->setStyleSheet(QStringLiteral("QToolButton#removeImage{background:rgba(0,0,0,140);border-radius:14px;border:none;}"));
        // The picture and this button share grid cell 0,0, so the button lies over the picture's
        // top right corner. It is created second and therefore stacks on top.
        fill->addWidget(close, 0, 0, Qt::AlignTop | Qt::AlignRight);
        close->setContentsMargins(0, 6, 6, 0);
        connect(close, &QToolButton::clicked, this, [this] {
            // Key and URL are cleared together; with the key left behind, the next save would
            // still send the removed image. No request is made here, so the change takes effect
            // only with a save.
            imageKey_.reset();
            imageUrl_.reset();
            rebuildImageArea();
            refreshPreview();
        });
        imageColumn_->addWidget(frame);
        return;
    }
    imageMode_ = QStringLiteral("empty");
    const QPointer<TemplateEditorPage> self(this);
    auto *box = ted::borderedBox(imageArea_, [self] {
        if (self) detached(self->pickImage(), ted::kLog);
    });
    auto *centre = new QVBoxLayout(box);
    centre->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(materialGlyphIcon(ted::kAddPhoto, QColor(0x9E9E9E), 32).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    centre->addWidget(icon);
    auto *caption = new QLabel(QStringLiteral("Add image (2:1)"), box);
    caption->setObjectName(QStringLiteral("addImageCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color:#757575;"));
    centre->addWidget(caption);
    centre->addStretch(1);
    imageColumn_->addWidget(box);
}

// The flag is set by the upload callback and not here, so the area stays as it is while the user
// is still choosing a file. The result, error or lack of both is sorted out after the wait.
QCoro::Task<> TemplateEditorPage::pickImage() {
    if (uploading_ || !cubit_) co_return;
    const QPointer<TemplateEditorPage> self(this);
    auto cubit = cubit_;
    // The area shows the upload from the moment a picture was chosen.
    NotificationImageUploader upload = [self, cubit](QString path) {
        // Only the spinner depends on the page. The captured cubit keeps the upload possible even
        // if the page has been destroyed in the meantime.
        if (self) {
            self->uploading_ = true;
            self->rebuildImageArea();
        }
        return cubit->uploadImage(std::move(path));
    };
    std::optional<UploadedImage> uploaded;
    std::optional<QString> failure;
    try {
        uploaded = co_await pickAndUploadNotificationImage(std::move(upload));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // This is a member coroutine, so after the wait even reading uploading_ would touch freed
    // memory if the page is gone.
    if (!self) co_return;
    // Clears the flag and remembers whether the spinner was shown. If nothing was chosen,
    // wasUploading is false and uploaded is empty, so the area is not rebuilt. After a failed
    // upload it is true, and the rebuild brings back the earlier image, since imageUrl_ was not
    // changed.
    const bool wasUploading = std::exchange(uploading_, false);
    if (uploaded) {
        imageKey_ = uploaded->s3Key;
        imageUrl_ = uploaded->url;
    } else if (failure) {
        showSnack(this, QStringLiteral("Upload failed: ") + *failure);
    }
    if (wasUploading || uploaded) rebuildImageArea();
    refreshPreview();
}

void TemplateEditorPage::addActionButton() {
    // The add button is hidden at the limit, and this check holds the cap on its own as well.
    // Buttons loaded with a template are not cut down to it.
    if (buttons_.size() >= kMaxButtons) return;
    ActionButton button;
    button.id = QStringLiteral("btn") + QString::number(buttons_.size() + 1);
    buttons_ << button;
    rebuildButtonCards();
    refreshPreview();
}

// Cards are rebuilt and not just removed, because titles and handlers carry their index. After
// deleting index 0 of two, the remaining card must become "Button 1" and write to buttons_[0].
void TemplateEditorPage::removeActionButton(int index) {
    if (index < 0 || index >= buttons_.size()) return;
    buttons_.removeAt(index);
    rebuildButtonCards();
    refreshPreview();
}

// Recreates the cards from buttons_. Typed text survives because the field handlers write each
// change into buttons_ straight away.
void TemplateEditorPage::rebuildButtonCards() {
    for (QWidget *card : cardWidgets_) {
        // A click on a card's delete icon leads here, so the card must outlive its own signal; it
        // is hidden now and destroyed later by the event loop.
        card->hide();
        card->deleteLater();
    }
    cardWidgets_.clear();
    const QPointer<TemplateEditorPage> self(this);
    for (int i = 0; i < buttons_.size(); ++i) {
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("actionButtonCard"));
        card->setStyleSheet(QStringLiteral("QFrame#actionButtonCard{border:1px solid #E0E0E0;border-radius:12px;}"));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 8, 8, 12);
        column->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Button ") + QString::number(i + 1), card);
        title->setStyleSheet(QStringLiteral("font-weight:700;border:none;"));
        top->addWidget(title, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteActionButton"));
        remove->setIcon(materialGlyphIcon(ted::kDelete, QColor(0xE53935), 20));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [self, i] {
            if (self) self->removeActionButton(i);
        });
        top->addWidget(remove);
        column->addLayout(top);
        const ActionButton &button = buttons_.at(i);
        auto *km = new CustomTextField({.label = QStringLiteral("Text (ខ្មែរ)"), .onChanged = [self, i](const QString &text) {
                                            // An old card waiting for deletion still holds its old
                                            // index. With one button left, a handler made for
                                            // index 1 stops here and doesn't write past the end of
                                            // the list.
                                            if (!self || i >= self->buttons_.size()) return;
                                            self->buttons_[i].text.km = text;
                                            self->refreshPreview();
                                        }},
                                       card);
        auto *en = new CustomTextField({.label = QStringLiteral("Text (English)"), .onChanged = [self, i](const QString &text) {
                                            if (!self || i >= self->buttons_.size()) return;
                                            self->buttons_[i].text.en = text;
                                            self->refreshPreview();
                                        }},
                                       card);
        auto *link = new CustomTextField({.label = QStringLiteral("Deep link (optional)"), .onChanged = [self, i](const QString &text) {
                                              if (!self || i >= self->buttons_.size()) return;
                                              // Clearing the field stores no link at all, not an
                                              // empty string.
                                              self->buttons_[i].deepLink = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                                              self->refreshPreview();
                                          }},
                                         card);
        km->setObjectName(QStringLiteral("buttonTextKm"));
        en->setObjectName(QStringLiteral("buttonTextEn"));
        link->setObjectName(QStringLiteral("buttonDeepLink"));
        // Filled before the handlers could tell the difference: setText runs onChanged with the same value.
        km->setText(button.text.km);
        en->setText(button.text.en);
        // A missing link goes in as empty text, which the handler above turns back into nullopt.
        link->setText(button.deepLink.value_or(QString()));
        column->addWidget(km);
        column->addWidget(en);
        column->addWidget(link);
        buttonCards_->addWidget(card);
        // Cards are appended in the order of buttons_, so one index fits both lists; buttonField()
        // and buttonDelete() rely on that.
        cardWidgets_ << card;
    }
    // Visible with no button or one, hidden from two on. It comes back when a removal drops the
    // count below the limit.
    addButton_->setVisible(buttons_.size() < kMaxButtons);
}

CustomTextField *TemplateEditorPage::buttonField(int index, int which) const {
    if (index < 0 || index >= cardWidgets_.size()) return nullptr;
    // The position in this array is the meaning of `which`, and the strings must match the object
    // names set in rebuildButtonCards(). buttonField(1, 2) finds the second card's deep link; an
    // index outside either range gives nullptr.
    static const char *names[] = {"buttonTextKm", "buttonTextEn", "buttonDeepLink"};
    if (which < 0 || which > 2) return nullptr;
    return cardWidgets_.at(index)->findChild<CustomTextField *>(QString::fromLatin1(names[which]));
}

QToolButton *TemplateEditorPage::buttonDelete(int index) const {
    if (index < 0 || index >= cardWidgets_.size()) return nullptr;
    return cardWidgets_.at(index)->findChild<QToolButton *>(QStringLiteral("deleteActionButton"));
}

// Does not validate; save() does that first. Names, titles, messages and the link are trimmed,
// while the action buttons go in exactly as their cards stored them.
TemplatePayload TemplateEditorPage::buildPayload() const {
    TemplatePayload payload;
    payload.name = name_->text().trimmed();
    payload.category = categoryValue_;
    // C++ requires designated initialisers in declaration order, so en has to stay before km.
    payload.title = LocalizedText{.en = titleEn_->text().trimmed(), .km = titleKm_->text().trimmed()};
    payload.message = LocalizedText{.en = msgEn_->text().trimmed(), .km = msgKm_->text().trimmed()};
    payload.image = imageKey_;
    const QString link = deepLink_->text().trimmed();
    // A blank link leaves payload.deepLink untouched, so a field holding only spaces does not
    // become a link.
    if (!link.isEmpty()) payload.deepLink = link;
    payload.actionButtons = buttons_;
    payload.isActive = active_->isChecked();
    return payload;
}

QCoro::Task<> TemplateEditorPage::save() {
    // submit() sets formStatus to loading before it waits for the repository, so a second click
    // during the request ends here.
    if (!cubit_ || cubit_->state().formStatus == ViewStatus::loading) co_return;
    // Every field shows its own message, so all are validated.
    bool valid = name_->validate();
    // validate() stands on the left on purpose. Written as valid && validate(), an empty name
    // would short-circuit the check and the Khmer title would show no message.
    valid = titleKm_->validate() && valid;
    valid = msgKm_->validate() && valid;
    if (!valid) co_return;
    const QPointer<TemplateEditorPage> self(this);
    // A local copy keeps the cubit alive during the request, even if the page and its cubit_ are
    // destroyed.
    auto cubit = cubit_;
    // The form is read once before the wait, so text typed while the request runs is not part of
    // this save.
    const TemplatePayload payload = buildPayload();
    const bool saved = editing_ ? co_await cubit->update(editing_->id, payload) : co_await cubit->create(payload);
    // If the page was closed meanwhile, the request has still run to its end; only the page's own
    // reaction is skipped.
    if (!self) co_return;
    if (saved) {
        // This runs after the cubit has also finished reloading the list. Nothing touches the page
        // after its removal, and without a navigator it simply stays open.
        if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
        co_return;
    }
    // The fallback covers a failure without a form error: submit() clears formError at the start,
    // and if the cubit is closed before the request fails, it returns false without setting a new
    // one.
    showSnack(this, cubit->state().formError.value_or(QStringLiteral("Save failed")));
}

} // namespace platform_notification
