/*
 * Builds the form for composing a broadcast and sends or schedules it after a confirmation. The
 * input widgets and a few members (chosen template id, uploaded image, schedule, test mode) hold
 * what the user entered, and draft() gathers them into one value that both the estimate and the
 * send are made from. Changes go through redraw(), which derives the preview, labels and
 * visibility from that state, while changes of audience also ask the send cubit for a new
 * estimate. The two cubits report back through listeners set in build(), which must run after the
 * cubits exist. Pickers, upload and sending are coroutines that check the page is still there
 * after waiting.
 */
#include "feature/platform_notification/presentation/compose_send_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/platform/file_dialogs.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "shared/scrolling_column.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/delivery_config/data/cambodia_provinces.h"
#include "feature/platform_notification/domain/broadcast_draft.h"
#include "feature/platform_notification/presentation/compose_send_widgets.h"
#include "feature/platform_notification/presentation/notification_display.h"
#include "feature/platform_notification/presentation/notification_image_upload.h"
#include "feature/platform_notification/presentation/notification_preview_card.h"
#include "feature/platform_notification/presentation/send_cubit.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "shared/date_picker.h"
#include "shared/snack.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <stdexcept>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform_notification {

namespace compose_send_page_detail {

constexpr const char *kLog = "[ComposeSendPage]";
constexpr int kMaxContentWidth = 760;

using compose_send_widgets::ChipGroup;
using compose_send_widgets::ChoiceRow;

// These texts are chip labels and also the values draft() looks for in the selected chips, so both
// places must keep using the same constants.
const QString kInline = QStringLiteral("— Compose inline —");
const QString kBuyersOnly = QStringLiteral("Buyers only");
const QString kNeverOrdered = QStringLiteral("Never ordered");

// The English names serve as chip labels and, through selected(), as the province values in the
// draft. A changed spelling therefore changes the filter as well as the text on screen.
QStringList provinceNames() {
    QStringList names;
    for (const auto &province : delivery_config::cambodiaProvinces()) names << province.nameEn;
    return names;
}

QLabel *sectionHeader(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(17);
    label->setFont(font);
    return label;
}

// Moves the field into a new box under its caption and returns the box. Callers rely on that
// parentage: redraw() hides the user IDs together with their caption through
// userIds_->parentWidget(), and the minimum-spent message is appended to the box's layout.
QWidget *fieldWithLabel(const QString &caption, QWidget *field, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(caption, box));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QPlainTextEdit *twoLineField(QWidget *parent) {
    auto *edit = new QPlainTextEdit(parent);
    // Tab moves on to the next field instead of typing a tab character into the message.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // Two text lines plus 18 pixels for frame and margins: with a line spacing of 17 the field is
    // 17 * 2 + 18 = 52 pixels high.
    edit->setFixedHeight(line * 2 + 18);
    return edit;
}

// "Mar 5, 2:30 PM" in local time.
QString scheduleText(const QDateTime &at) {
    // The English locale is fixed so that month names and AM/PM do not change with the system
    // language, matching the English sentences the text is put into.
    return QLocale(QLocale::English).toString(at.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));
}

} // namespace compose_send_page_detail

using namespace compose_send_page_detail;

// Makes its own pair of cubits over the repository from the global locator. Without a repository
// the page shows the missing-service notice and build() is skipped, so send_ stays null; the
// methods that could still be called test for that.
ComposeSendPage::ComposeSendPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ComposeSendPage"));
    auto repository = sl.maybeGet<PlatformNotificationRepository>();
    if (!repository) {
        showMissingService(this, QStringLiteral("Broadcast notifications"), kLog);
        return;
    }
    send_ = std::make_shared<SendCubit>(repository);
    templates_ = std::make_shared<TemplateCubit>(repository);
    build();
}

// Takes ready-made cubits instead of using the locator. If either is null both are dropped, so a
// non-null send_ means the whole form was built. The page closes the cubits it was given when it
// is destroyed.
ComposeSendPage::ComposeSendPage(std::shared_ptr<SendCubit> send, std::shared_ptr<TemplateCubit> templates,
                                 QWidget *parent)
    : QWidget(parent), send_(std::move(send)), templates_(std::move(templates)) {
    setObjectName(QStringLiteral("ComposeSendPage"));
    if (!send_ || !templates_) {
        showMissingService(this, QStringLiteral("Broadcast notifications"), kLog);
        send_.reset();
        templates_.reset();
        return;
    }
    build();
}

// Closing the cubits tells coroutines that still hold a shared pointer to them that the page's
// work is over; they test isClosed() before touching the page. Both are null when the service was
// missing.
ComposeSendPage::~ComposeSendPage() {
    if (send_) send_->close();
    if (templates_) templates_->close();
}

// Creates the widgets first, then connects the cubits, because the render methods use the template
// picker and the send button without checking them. buildDelivery() comes last and makes the send
// button, which redraw() takes as the sign that the form is complete.
void ComposeSendPage::build() {
    const auto frame = titledScrollingColumn(this, QStringLiteral("Send notification"), kMaxContentWidth, 12);
    scroll_ = frame.scroll;
    QWidget *inner = frame.content;
    QVBoxLayout *column = frame.column;

    column->addWidget(sectionHeader(QStringLiteral("Preview"), inner));
    preview_ = new NotificationPreviewCard({}, inner);
    column->addWidget(preview_);
    column->addWidget(buildContent(inner));
    column->addWidget(buildAudience(inner));
    column->addWidget(buildDelivery(inner));
    column->addStretch(1);

    send_->listen(this, [this](const SendState &, const SendState &now) { renderSend(now); });
    templates_->listen(this, [this](const TemplateState &, const TemplateState &now) { renderTemplates(now); });
    // The states held at this moment are drawn by hand before load() starts, so the form is
    // already consistent while the templates are on their way.
    renderTemplates(templates_->state());
    renderSend(send_->state());
    redraw();
    detached(templates_->load(), kLog);
    // The first estimate 400 ms after the first frame.
    QTimer::singleShot(0, this, [self = QPointer<ComposeSendPage>(this)] {
        if (self) self->refreshEstimate();
    });
}

QWidget *ComposeSendPage::buildContent(QWidget *parent) {
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionHeader(QStringLiteral("1 · Content"), section));

    templatePicker_ = new QComboBox(section);
    templatePicker_->setObjectName(QStringLiteral("templatePicker"));
    // Sizes the picker for about 12 characters instead of its longest entry, so a long template
    // name cannot push the page wider.
    templatePicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    templatePicker_->setMinimumContentsLength(12);
    // The inline row carries an empty id, and an empty templateId_ means composing by hand
    // everywhere in this class.
    templatePicker_->addItem(kInline, QString());
    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so rebuilding
    // the list does not count as choosing a template.
    connect(templatePicker_, &QComboBox::activated, this,
            [this](int index) { chooseTemplate(templatePicker_->itemData(index).toString()); });
    column->addWidget(fieldWithLabel(QStringLiteral("Use a template (or compose below)"), templatePicker_, section));

    // Everything written by hand sits in this one block, so redraw() can hide it in a single step
    // when a template is chosen. The hidden fields keep their text, and it is there again after a
    // return to inline composing.
    contentBlock_ = new QWidget(section);
    contentBlock_->setObjectName(QStringLiteral("inlineContent"));
    auto *block = new QVBoxLayout(contentBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);

    category_ = new QComboBox(contentBlock_);
    category_->setObjectName(QStringLiteral("categoryPicker"));
    for (auto value : {PlatformNotificationCategory::promotional, PlatformNotificationCategory::systemAlert,
                       PlatformNotificationCategory::orderPayment, PlatformNotificationCategory::loyaltyReward})
        category_->addItem(PlatformNotificationCategoryX::label(value), int(value));
    // Connected after the items are added, because adding the first one already changes the
    // current index from -1 to 0.
    connect(category_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    block->addWidget(fieldWithLabel(QStringLiteral("Category"), category_, contentBlock_));

    const auto redrawOnEdit = [this] { redraw(); };
    titleKm_ = new QLineEdit(contentBlock_);
    titleKm_->setObjectName(QStringLiteral("titleKm"));
    connect(titleKm_, &QLineEdit::textChanged, this, redrawOnEdit);
    block->addWidget(fieldWithLabel(QStringLiteral("Title (ខ្មែរ) *"), titleKm_, contentBlock_));
    titleEn_ = new QLineEdit(contentBlock_);
    titleEn_->setObjectName(QStringLiteral("titleEn"));
    connect(titleEn_, &QLineEdit::textChanged, this, redrawOnEdit);
    block->addWidget(fieldWithLabel(QStringLiteral("Title (English)"), titleEn_, contentBlock_));
    messageKm_ = twoLineField(contentBlock_);
    messageKm_->setObjectName(QStringLiteral("messageKm"));
    connect(messageKm_, &QPlainTextEdit::textChanged, this, redrawOnEdit);
    block->addWidget(fieldWithLabel(QStringLiteral("Message (ខ្មែរ) *"), messageKm_, contentBlock_));
    messageEn_ = twoLineField(contentBlock_);
    messageEn_->setObjectName(QStringLiteral("messageEn"));
    connect(messageEn_, &QPlainTextEdit::textChanged, this, redrawOnEdit);
    block->addWidget(fieldWithLabel(QStringLiteral("Message (English)"), messageEn_, contentBlock_));

    auto *linkRow = new QWidget(contentBlock_);
    auto *linkLine = new QHBoxLayout(linkRow);
    linkLine->setContentsMargins(0, 0, 0, 0);
    linkLine->setSpacing(6);
    deepLink_ = new QLineEdit(linkRow);
    deepLink_->setObjectName(QStringLiteral("deepLink"));
    connect(deepLink_, &QLineEdit::textChanged, this, redrawOnEdit);
    linkLine->addWidget(deepLink_, 1);
    linkMenu_ = new QToolButton(linkRow);
    linkMenu_->setObjectName(QStringLiteral("deepLinkMenuButton"));
    // The menu callback holds a guarded pointer, so picking a destination does nothing once the
    // field is gone. Setting the text emits textChanged and so redraws like typing does.
    const QPointer<QLineEdit> linkField(deepLink_);
    attachDeepLinkMenu(linkMenu_, [linkField](const QString &destination) {
        if (linkField) linkField->setText(destination);
    });
    linkLine->addWidget(linkMenu_);
    block->addWidget(fieldWithLabel(QStringLiteral("Deep link (optional)"), linkRow, contentBlock_));

    imageButton_ = new QPushButton(contentBlock_);
    imageButton_->setObjectName(QStringLiteral("imageButton"));
    imageButton_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    imageButton_->setMinimumHeight(40);
    connect(imageButton_, &QPushButton::clicked, this, [this] { pickImage(); });
    block->addWidget(imageButton_);

    column->addWidget(contentBlock_);
    return section;
}

QWidget *ComposeSendPage::buildAudience(QWidget *parent) {
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionHeader(QStringLiteral("2 · Audience"), section));

    // The segment values are the wire words of the targets. setTarget() stores them in the row,
    // redraw() compares them with "seller", "customer" and "both", and draft() turns them back
    // into the enum, so all of these must agree.
    QList<ChoiceRow::Segment> targets;
    for (auto value : {PlatformNotificationTarget::customer, PlatformNotificationTarget::seller,
                       PlatformNotificationTarget::both})
        targets << ChoiceRow::Segment{PlatformNotificationTargetX::wire(value), PlatformNotificationTargetX::labelEn(value), {}};
    target_ = new ChoiceRow(targets, [this](const QString &value) { setTarget(value); }, section);
    target_->setObjectName(QStringLiteral("targetSelector"));
    target_->setValue(QStringLiteral("customer"));
    column->addWidget(target_);

    auto *box = new QFrame(section);
    box->setObjectName(QStringLiteral("estimateBox"));
    box->setStyleSheet(QStringLiteral("#estimateBox { background: rgba(30, 136, 229, 0.10); border-radius: 10px; }"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    auto *icon = new QLabel(box);
    icon->setPixmap(materialGlyphIcon(QChar(0xE7EF), QColor(0xFF1E88E5), 22).pixmap(22, 22));  // group
    boxRow->addWidget(icon);
    estimateLine_ = new QLabel(box);
    estimateLine_->setObjectName(QStringLiteral("estimateLine"));
    estimateLine_->setWordWrap(true);
    QFont bold = estimateLine_->font();
    bold.setBold(true);
    estimateLine_->setFont(bold);
    boxRow->addWidget(estimateLine_, 1);
    column->addWidget(box);

    filtersToggle_ = new QToolButton(section);
    filtersToggle_->setObjectName(QStringLiteral("filtersToggle"));
    filtersToggle_->setText(QStringLiteral("Filters (optional)"));
    filtersToggle_->setCheckable(true);
    filtersToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filtersToggle_->setArrowType(Qt::RightArrow);
    filtersToggle_->setAutoRaise(true);
    column->addWidget(filtersToggle_);

    filtersBody_ = new QWidget(section);
    filtersBody_->setObjectName(QStringLiteral("filtersBody"));
    auto *filters = new QVBoxLayout(filtersBody_);
    filters->setContentsMargins(8, 0, 0, 0);
    filters->setSpacing(12);
    // Chips restart the estimate without a redraw, since no other part of the form shows the
    // selection.
    const auto restart = [this] { refreshEstimate(); };

    customerFilters_ = new QWidget(filtersBody_);
    auto *customer = new QVBoxLayout(customerFilters_);
    customer->setContentsMargins(0, 0, 0, 0);
    customer->setSpacing(12);
    provinces_ = new ChipGroup(QStringLiteral("Provinces"), provinceNames(), false, restart, customerFilters_);
    customer->addWidget(provinces_);
    tiers_ = new ChipGroup(QStringLiteral("Loyalty tiers"),
                           {QStringLiteral("bronze"), QStringLiteral("silver"), QStringLiteral("gold"),
                            QStringLiteral("platinum")},
                           false, restart, customerFilters_);
    customer->addWidget(tiers_);
    minSpent_ = new QLineEdit(customerFilters_);
    minSpent_->setObjectName(QStringLiteral("minTotalSpent"));
    minSpent_->setMaximumWidth(240);
    minSpentMessage_ = new QLabel(customerFilters_);
    minSpentMessage_->setObjectName(QStringLiteral("minTotalSpentMessage"));
    // The rule object is not stored in a member; confirmAndSend() gets it back through
    // NumberInput::of(minSpent_).
    new NumberInput(minSpent_, minTotalSpentRule(), minSpentMessage_);
    // Typing an amount redraws but does not start an estimate. The amount is read the next time a
    // request is built.
    connect(minSpent_, &QLineEdit::textChanged, this, [this] { redraw(); });
    auto *minSpentBox = fieldWithLabel(QStringLiteral("Min. total spent ($)"), minSpent_, customerFilters_);
    minSpentBox->layout()->addWidget(minSpentMessage_);
    customer->addWidget(minSpentBox);
    ordered_ = new ChipGroup(QString(), {kBuyersOnly, kNeverOrdered}, true, restart, customerFilters_);
    customer->addWidget(ordered_);
    filters->addWidget(customerFilters_);

    sellerFilters_ = new QWidget(filtersBody_);
    auto *seller = new QVBoxLayout(sellerFilters_);
    seller->setContentsMargins(0, 0, 0, 0);
    storeStatuses_ = new ChipGroup(QStringLiteral("Store status"),
                                   {QStringLiteral("active"), QStringLiteral("pending"), QStringLiteral("inactive"),
                                    QStringLiteral("suspended")},
                                   false, restart, sellerFilters_);
    seller->addWidget(storeStatuses_);
    filters->addWidget(sellerFilters_);
    // The filters start folded. Folding is purely visual: draft() reads the chips and the amount
    // whether or not they are visible, so a filter set earlier still counts after the section is
    // closed.
    filtersBody_->setVisible(false);
    column->addWidget(filtersBody_);
    // toggled also fires for setChecked(), which lets confirmAndSend() unfold the section from
    // code when the amount in it is refused.
    connect(filtersToggle_, &QToolButton::toggled, this, [this](bool open) {
        filtersToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        filtersBody_->setVisible(open);
    });
    return section;
}

QWidget *ComposeSendPage::buildDelivery(QWidget *parent) {
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionHeader(QStringLiteral("3 · Delivery"), section));

    // "Send now" drops the schedule at once. "Schedule" just opens the pickers, and scheduleAt_
    // changes when they end with a usable time; redraw() then sets the row from scheduleAt_, which
    // is the one source for this choice.
    scheduleChoice_ = new ChoiceRow({{QStringLiteral("now"), QStringLiteral("Send now"), QChar(0xEA0B)},  // bolt
                                     {QStringLiteral("schedule"), QStringLiteral("Schedule"), QChar(0xE8B5)}},  // schedule
                                    [this](const QString &value) {
                                        if (value == QLatin1String("now"))
                                            setSchedule(std::nullopt);
                                        else
                                            pickSchedule();
                                    },
                                    section);
    scheduleChoice_->setObjectName(QStringLiteral("scheduleRow"));
    scheduleChoice_->setValue(QStringLiteral("now"));
    column->addWidget(scheduleChoice_);

    scheduleTime_ = new QPushButton(section);
    scheduleTime_->setObjectName(QStringLiteral("scheduleTime"));
    scheduleTime_->setFlat(true);
    scheduleTime_->setIcon(materialGlyphIcon(QChar(0xE916), palette().color(QPalette::Highlight), 18));  // calendar
    scheduleTime_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Pressing the shown time opens the same pickers again, starting from the schedule already
    // held.
    connect(scheduleTime_, &QPushButton::clicked, this, [this] { pickSchedule(); });
    column->addWidget(scheduleTime_);

    auto *switchRow = new QWidget(section);
    auto *switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Test mode"), switchRow);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Send only to specific user IDs"), switchRow);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    switchLine->addLayout(texts, 1);
    testMode_ = new QPushButton(switchRow);
    testMode_->setObjectName(QStringLiteral("testModeSwitch"));
    // A checkable button styled as a switch: the radius of 14 is half its height of 28, which
    // gives round ends, and the checked state shows as the highlight colour.
    testMode_->setCheckable(true);
    testMode_->setFixedSize(52, 28);
    testMode_->setStyleSheet(QStringLiteral(
        "QPushButton { border-radius: 14px; background: palette(mid); border: none; }"
        " QPushButton:checked { background: palette(highlight); }"));
    connect(testMode_, &QPushButton::toggled, this, [this](bool on) { setTestMode(on); });
    switchLine->addWidget(testMode_);
    column->addWidget(switchRow);

    userIds_ = twoLineField(section);
    userIds_->setObjectName(QStringLiteral("userIds"));
    connect(userIds_, &QPlainTextEdit::textChanged, this, [this] { redraw(); });
    auto *idsBox = fieldWithLabel(QStringLiteral("User IDs (comma-separated)"), userIds_, section);
    idsBox->setObjectName(QStringLiteral("userIdsBox"));
    column->addWidget(idsBox);

    // The text given here is a starting value; redraw() replaces it according to schedule and test
    // mode. This must stay the last widget created, because redraw() uses a non-null sendButton_
    // as proof that the others exist.
    sendButton_ = new PrimaryElevatedButton(QStringLiteral("Send now"), [this] { confirmAndSend(); }, false, 130, section);
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    sendButton_->setFixedHeight(52);
    sendButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(sendButton_);
    return section;
}

// Looks the chosen id up in the cubit's current list. Null means that nothing is chosen or that
// the list does not contain the id, for example before it is loaded. The result points into the
// cubit's state, so use it at once and do not keep it across a state change or a co_await.
const NotificationTemplate *ComposeSendPage::chosenTemplate() const {
    if (templateId_.isEmpty() || !templates_) return nullptr;
    for (const auto &entry : templates_->state().templates)
        if (entry.id == templateId_) return &entry;
    return nullptr;
}

// Rebuilds the picker from scratch for each template state. Outside of success just the inline row
// is offered. Signals are blocked meanwhile, because clear() and the first addItem() change the
// current index.
void ComposeSendPage::renderTemplates(const TemplateState &state) {
    QSignalBlocker quiet(templatePicker_);
    templatePicker_->clear();
    templatePicker_->addItem(kInline, QString());
    if (state.status == ViewStatus::success) {
        const QFontMetrics metrics(templatePicker_->font());
        for (const auto &entry : state.templates)
            templatePicker_->addItem(metrics.elidedText(entry.name, Qt::ElideRight, 420), entry.id);
    }
    // findData() gives -1 for an id that is not in the list, and std::max turns that into row 0,
    // the inline row. With three templates and the second one chosen, the index is 2, as row 0 is
    // taken.
    const int index = templateId_.isEmpty() ? 0 : templatePicker_->findData(templateId_);
    templatePicker_->setCurrentIndex(std::max(index, 0));
    redraw();
}

// Called for estimate changes as well as for sending, since both live in the same state; hence the
// full redraw.
void ComposeSendPage::renderSend(const SendState &state) {
    sendButton_->setLoading(state.status == ViewStatus::loading);
    redraw();
}

// Brings the visible form in line with the fields, the members and the send state. It can be
// called at any time and as often as needed; until the send button exists it returns without doing
// anything, which covers signals that arrive while the form is being built.
void ComposeSendPage::redraw() {
    if (!send_ || !sendButton_) return;
    const auto *chosen = chosenTemplate();
    contentBlock_->setVisible(templateId_.isEmpty());

    const QString target = target_->value();
    // Written as "not the other one" so that "both" shows the two filter groups together.
    customerFilters_->setVisible(target != QLatin1String("seller"));
    sellerFilters_->setVisible(target != QLatin1String("customer"));

    // Preview.
    const auto category = chosen ? chosen->category : PlatformNotificationCategory(category_->currentData().toInt());
    QStringList buttons;
    std::optional<QString> image = imageUrl_;
    // Buttons come from the template alone, and those without a text are left out of the preview.
    // The template's picture replaces an uploaded one, but a template without a picture leaves the
    // uploaded one showing.
    if (chosen) {
        for (const auto &button : chosen->actionButtons)
            if (!button.text.primary().isEmpty()) buttons << button.text.primary();
        if (chosen->imageUrl && !chosen->imageUrl->isEmpty()) image = chosen->imageUrl;
    }
    PreviewContent content;
    content.category = category;
    content.appName = target == QLatin1String("seller") ? QStringLiteral("Orvane Store") : QStringLiteral("Orvane Mall");
    content.title = previewTitle();
    content.message = previewMsg();
    content.imageUrl = image;
    content.buttonLabels = buttons;
    preview_->setContent(content);

    // Image button.
    imageButton_->setText(imageKey_ ? QStringLiteral("Replace image") : QStringLiteral("Add image"));
    // Disabled during an upload; pickImage() makes the same check, so two uploads cannot overlap.
    imageButton_->setEnabled(!uploading_);
    imageButton_->setIcon(uploading_ ? QIcon() : materialGlyphIcon(QChar(0xE3F4), palette().color(QPalette::Text), 18));

    // Estimate box.
    const auto &state = send_->state();
    QString line;
    // A running estimate hides any older number. Test mode comes next, since it goes to the listed
    // users and not to the filtered audience. Otherwise the last estimate is shown, or zeros if
    // there is none: a total of 150 with 120 customers and 30 sellers reads "≈ 150 recipients
    // (Customers 120 · Sellers 30)" for both, and stops after "recipients" for a single target.
    if (state.estimating) {
        line = QStringLiteral("Estimating audience…");
    } else if (testModeOn_) {
        line = QStringLiteral("Test mode: %1 user(s)").arg(parseUserIds().size());
    } else {
        const AudienceEstimate estimate = state.estimate.value_or(AudienceEstimate{});
        line = QStringLiteral("≈ %1 recipients").arg(estimate.total);
        if (target == QLatin1String("both"))
            line += QStringLiteral("  (Customers %1 · Sellers %2)").arg(estimate.customers).arg(estimate.sellers);
    }
    estimateLine_->setText(line);

    // Delivery.
    scheduleChoice_->setValue(scheduleAt_ ? QStringLiteral("schedule") : QStringLiteral("now"));
    scheduleTime_->setVisible(scheduleAt_.has_value());
    if (scheduleAt_) scheduleTime_->setText(scheduleText(*scheduleAt_));
    userIds_->parentWidget()->setVisible(testModeOn_);
    // The schedule takes precedence over test mode: with both set the button reads "Schedule", not
    // "Send test".
    sendButton_->setLabel(scheduleAt_   ? QStringLiteral("Schedule")
                          : testModeOn_ ? QStringLiteral("Send test")
                                        : QStringLiteral("Send now"));
    // While sending the button's spinner takes the icon's place.
    sendButton_->setIcon(state.status == ViewStatus::loading
                             ? QIcon()
                             : materialGlyphIcon(scheduleAt_ ? QChar(0xEA0A) : QChar(0xE163), Qt::white, 20));
}

// Redraws first for an immediate response, then asks for an estimate, which arrives later through
// renderSend(). An empty id goes back to inline composing.
void ComposeSendPage::chooseTemplate(const QString &id) {
    templateId_ = id;
    redraw();
    refreshEstimate();
}

// Writes the value into the row before anything else, because redraw() and the next request both
// read the target from there.
void ComposeSendPage::setTarget(const QString &value) {
    target_->setValue(value);
    redraw();
    refreshEstimate();
}

void ComposeSendPage::setTestMode(bool on) {
    testModeOn_ = on;
    redraw();
    refreshEstimate();
}

// No new estimate is requested, as the time of sending does not change who is reached. An empty
// value means sending right away.
void ComposeSendPage::setSchedule(std::optional<QDateTime> at) {
    scheduleAt_ = std::move(at);
    redraw();
}

void ComposeSendPage::refreshEstimate() {
    if (!send_) return;
    // Built when the debounce runs out, so the amount typed meanwhile is taken in.
    send_->refreshEstimate([page = QPointer<ComposeSendPage>(this)] {
        return page ? page->request() : SendNotificationRequest{};
    });
}

// Copies the whole form into a plain value, hidden fields included, and leaves validation and the
// shape of the request to the domain functions. A page whose form was not built gives a default
// draft.
BroadcastDraft ComposeSendPage::draft() const {
    BroadcastDraft out;
    if (!target_) return out;
    if (!templateId_.isEmpty()) out.templateId = templateId_;
    out.category = PlatformNotificationCategory(category_->currentData().toInt());
    out.title = LocalizedText{titleEn_->text(), titleKm_->text()};
    out.message = LocalizedText{messageEn_->toPlainText(), messageKm_->toPlainText()};
    out.imageKey = imageKey_;
    out.deepLink = deepLink_->text();
    out.target = PlatformNotificationTargetX::fromApi(target_->value());
    out.provinces = provinces_->selected();
    out.loyaltyTiers = tiers_->selected();
    out.storeStatuses = storeStatuses_->selected();
    out.minTotalSpentText = minSpent_->text();
    // Two chips stand for three answers: "Buyers only" gives true, "Never ordered" gives false,
    // and neither leaves hasOrdered unset, so the filter is not applied by default.
    const QStringList ordered = ordered_->selected();
    if (ordered.contains(kBuyersOnly)) out.hasOrdered = true;
    if (ordered.contains(kNeverOrdered)) out.hasOrdered = false;
    out.scheduleAt = scheduleAt_;
    out.testMode = testModeOn_;
    out.userIdsText = userIds_->toPlainText();
    return out;
}

QStringList ComposeSendPage::parseUserIds() const {
    // The namespace is spelled out because the bare name would find this member function, which
    // takes no argument.
    return userIds_ ? platform_notification::parseUserIds(userIds_->toPlainText()) : QStringList();
}

AudienceFilters ComposeSendPage::filters() const { return draftFilters(draft()); }

// Estimate and send both get their request here, so the audience that was estimated and the one
// sent to are derived from the fields in the same way.
SendNotificationRequest ComposeSendPage::request() const { return draftRequest(draft()); }

// Khmer comes first and English fills in when it is empty: an empty Khmer title with "Sale" in
// English previews as "Sale". A found template overrides both fields.
QString ComposeSendPage::previewTitle() const {
    if (const auto *chosen = chosenTemplate()) return chosen->title.primary();
    if (!titleKm_) return {};
    return titleKm_->text().isEmpty() ? titleEn_->text() : titleKm_->text();
}

QString ComposeSendPage::previewMsg() const {
    if (const auto *chosen = chosenTemplate()) return chosen->message.primary();
    if (!messageKm_) return {};
    const QString km = messageKm_->toPlainText();
    return km.isEmpty() ? messageEn_->toPlainText() : km;
}

bool ComposeSendPage::validate() const { return target_ && isSendable(draft()); }

void ComposeSendPage::pickSchedule() {
    if (!send_) return;
    // The page is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    detached(
        [](QPointer<ComposeSendPage> page) -> QCoro::Task<> {
            const QDateTime now = QDateTime::currentDateTime();
            // Opens on the schedule already held, or one hour from now: at 2:20 PM the time picker
            // starts at 3:20 PM, and at 11:30 PM the suggestion falls on the next day at 12:30 AM.
            const QDateTime initial = page->scheduleAt_.value_or(now.addSecs(3600));
            const auto day = co_await showDatePicker(page, now.date(), now.addDays(365).date(), initial.date(),
                                                     QStringLiteral("OK"));
            // The page may have been destroyed while the picker was open, hence the test after
            // each wait. Cancelling either picker ends here too and leaves the previous schedule
            // as it was.
            if (!page || !day) co_return;
            const auto time = co_await showTimePicker(page, QTime(initial.time().hour(), initial.time().minute()),
                                                      QStringLiteral("OK"));
            if (!page || !time) co_return;
            const QDateTime at(*day, QTime(time->hour(), time->minute()), Qt::LocalTime);
            // A moment already gone is refused in words; the schedule held before stays.
            if (!isSchedulable(at, QDateTime::currentDateTime())) {
                showSnack(page, QStringLiteral("%1 has already passed: pick a later time.").arg(scheduleText(at)),
                          std::chrono::seconds(4));
                co_return;
            }
            page->setSchedule(at);
        }(QPointer<ComposeSendPage>(this)),
        kLog);
}

// Lets the user pick a file and uploads it through the cubit. The coroutine holds its own shared
// pointer to the cubit, so the cubit outlives the upload even if the page is closed meanwhile.
void ComposeSendPage::pickImage() {
    if (!send_ || uploading_) return;
    detached(
        [](QPointer<ComposeSendPage> page, std::shared_ptr<SendCubit> cubit) -> QCoro::Task<> {
            // Uploading shows only once a file is picked; the picker itself is modal.
            const auto upload = [page, cubit](QString path) {
                if (page) page->markUploading();
                return cubit->uploadImage(std::move(path));
            };
            std::optional<UploadedImage> uploaded;
            try {
                uploaded = co_await pickAndUploadNotificationImage(upload);
            } catch (const std::exception &e) {
                // A failed upload is logged and then treated like a cancelled pick: uploaded stays
                // empty and an image added earlier is kept.
                qWarning().noquote() << kLog << "image not uploaded:" << e.what();
            }
            if (!page || cubit->isClosed()) co_return;
            // Reached after success, failure and cancelling alike, so the button is enabled again
            // in all three cases.
            page->uploading_ = false;
            if (uploaded) {
                // The key goes into the request and the URL into the preview, so the two must be
                // replaced together.
                page->imageKey_ = uploaded->s3Key;
                page->imageUrl_ = uploaded->url;
            }
            page->redraw();
        }(QPointer<ComposeSendPage>(this), send_),
        kLog);
}

void ComposeSendPage::markUploading() {
    uploading_ = true;
    redraw();
}

// Checks the form in steps, from the amount over the content to the schedule, and stops at the
// first one that fails, before any dialog is opened. A press while a send is running is ignored,
// which prevents a second broadcast from a double click.
void ComposeSendPage::confirmAndSend() {
    if (!send_ || send_->state().status == ViewStatus::loading) return;
    // An amount the filter cannot take says so under its field, which is opened to show it.
    if (!NumberInput::of(minSpent_)->check()) {
        if (!filtersToggle_->isChecked()) filtersToggle_->setChecked(true);
        minSpent_->setFocus();
        return;
    }
    if (!validate()) {
        showSnack(this, QStringLiteral("Add content, and user IDs if test mode is on."), std::chrono::seconds(4));
        return;
    }
    const bool scheduled = scheduleAt_.has_value();
    // Checked again although pickSchedule() refused past times, because the moment may have gone
    // by while the form stayed open.
    if (scheduled && !isSchedulable(*scheduleAt_, QDateTime::currentDateTime())) {
        showSnack(this, QStringLiteral("%1 has already passed: pick a later time.").arg(scheduleText(*scheduleAt_)),
                  std::chrono::seconds(4));
        return;
    }
    const auto estimate = send_->state().estimate;
    const QString targetLabel = PlatformNotificationTargetX::labelEn(PlatformNotificationTargetX::fromApi(target_->value()));
    QString body;
    if (testModeOn_) {
        body = QStringLiteral("Test send to %1 user(s).").arg(parseUserIds().size());
    } else {
        // A scheduled broadcast can still be cancelled from the history until it goes out.
        body = (scheduled ? QStringLiteral("Will be sent") : QStringLiteral("Sending")) + QStringLiteral(" to ≈ ") +
               (estimate ? QString::number(estimate->total) : QStringLiteral("—")) + QStringLiteral(" recipients (") +
               targetLabel +
               (scheduled ? QStringLiteral(") on %1. Until then it can be cancelled from the history.").arg(scheduleText(*scheduleAt_))
                          : QStringLiteral("). This cannot be undone."));
    }
    const QString title = scheduled ? QStringLiteral("Schedule notification?") : QStringLiteral("Send notification?");
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("ComposeSendConfirm"),
               .title = [title](QWidget *parent) { return new QLabel(title, parent); },
               .message =
                   [body](QWidget *parent) {
                       auto *label = new QLabel(body, parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = scheduled ? QStringLiteral("Schedule") : QStringLiteral("Send"),
               .cancelName = QStringLiteral("composeSendCancel"),
               .confirmName = QStringLiteral("composeSendConfirm"),
               .confirmColor = {},
               .onConfirmColor = Qt::white});
    if (!dialog) return;
    const QPointer<ComposeSendPage> self(this);
    // The dialog is the context object, so the connection ends with it, and the page is guarded
    // separately. A dialog closed without an answer delivers an invalid QVariant, whose toBool()
    // is false, and so counts as cancelled.
    connect(dialog, &ModalSheet::closed, dialog, [self, scheduled](const QVariant &answer) {
        if (!answer.toBool() || !self || !self->send_) return;
        detached(
            [](QPointer<ComposeSendPage> page, std::shared_ptr<SendCubit> cubit, SendNotificationRequest body,
               bool wasScheduled) -> QCoro::Task<> {
                const auto sent = co_await cubit->send(std::move(body));
                if (!page || cubit->isClosed()) co_return;
                // On failure the page stays open with everything typed, so the user can try again.
                // The cubit's error text is shown if there is one, otherwise a general sentence.
                if (!sent) {
                    const auto error = cubit->state().error;
                    showSnack(page, error && !error->isEmpty() ? *error : QStringLiteral("Send failed"));
                    co_return;
                }
                page->closeWithSuccess(wasScheduled ? QStringLiteral("Notification scheduled")
                                                    : QStringLiteral("Notification sent (") +
                                                          PlatformNotificationStatusX::label(sent->status) +
                                                          QStringLiteral(")"));
            }(self, self->send_, self->request(), scheduled),
            kLog);
    });
}

// Leaves the page and reports the success once; done_ makes a repeated call do nothing.
void ComposeSendPage::closeWithSuccess(const QString &message) {
    if (done_) return;
    done_ = true;
    // The navigator and the widget for the message are looked up before the signal and the
    // removal, since afterwards this page may no longer be inside them. The message goes on the
    // widget below because this page is about to disappear; without a navigator, leaving is up to
    // whoever listens to sent().
    Navigator *navigator = Navigator::of(this);
    QWidget *below = navigator ? static_cast<QWidget *>(navigator) : parentWidget();
    Q_EMIT sent();
    if (navigator) navigator->removePage(this);
    showSnack(below ? below : this, message);
}

} // namespace platform_notification

#include "moc_compose_send_page.cpp"
