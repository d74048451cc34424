/*
 * Builds the form that creates a warehouse or edits the one passed in, with a card that shows the
 * chosen location. The card displays a location and raises signals; the page decides what they
 * mean and passes the new value back through setLocation(). A location comes from the picker page
 * or, once after the first show, from the default lookup, and locationChosen_ tells the user's own
 * choice from the default. submit() validates and adds one event to the bloc, whose states come
 * back to render(), which drives the button, shows the result and removes the page on success.
 */
#include "feature/warehouse/presentation/warehouse_form_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "feature/location/data/location_repository_impl.h"
#include "feature/location/presentation/location_list_page.h"
#include "feature/warehouse/presentation/warehouse_form_bloc.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace warehouse {

namespace warehouse_form_detail {

constexpr const char *kLog = "[WarehouseFormPage]";
constexpr QChar kAddLocationGlyph{0xE567};
constexpr QChar kPinGlyph{0xE55F};
// Both limits are compared with QString::size(), which counts UTF-16 units, so a character outside
// the basic plane takes two.
constexpr int kNameMost = 100;
constexpr int kCodeMost = 20;

QLabel *sectionHeader(const QString &key, QWidget *parent) {
    auto *label = new QLabel(i18n(key), parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #1F2430;"));
    return label;
}

// A switch row: title, subtitle and the check box at the end.
QCheckBox *switchRow(QVBoxLayout *column, const QString &titleKey, const QString &subtitleKey, const QString &name,
                     bool smallSubtitle, QWidget *parent) {
    // The labels are not tied to the check box, so a click on the texts does not toggle it. The
    // widgets belong to parent, and the caller sets the starting state on the returned box.
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(i18n(titleKey), parent);
    title->setStyleSheet(QStringLiteral("font-size: 15px; color: #1F2430;"));
    auto *subtitle = new QLabel(i18n(subtitleKey), parent);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(smallSubtitle ? QStringLiteral("font-size: 12px; color: #6B7280;")
                                          : QStringLiteral("color: #6B7280;"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The stretch of 1 gives the texts the spare width and so pushes the box to the end of the
    // row.
    row->addLayout(texts, 1);
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    row->addWidget(box, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return box;
}

} // namespace warehouse_form_detail

// --- LocationPickerCard ---

LocationPickerCard::LocationPickerCard(QWidget *parent) : QFrame(parent) {
    using namespace warehouse_form_detail;
    setObjectName(QStringLiteral("LocationPickerCard"));
    // Index 0 is the select button and index 1 the chosen location. setLocation() switches by
    // these numbers, so the order of the two addWidget() calls on the stack must stay.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    // Built without a parent, like the frame below; adding it to the stacked layout makes it a
    // child of the card.
    select_ = new QPushButton(i18n(QStringLiteral("warehouse.form.select_location")));
    select_->setObjectName(QStringLiteral("warehouseSelectLocation"));
    select_->setIcon(materialGlyphIcon(kAddLocationGlyph, QColor(0x1E, 0x6F, 0xD9), 20));
    select_->setFixedHeight(48);
    select_->setCursor(Qt::PointingHandCursor);
    select_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #1E6FD9; border-radius: 8px; color: #1E6FD9;"
                                          " background: transparent; font-weight: 600; }"));
    // Signal to signal: the card opens nothing itself. The change button raises the same signal,
    // so the page has one path for a first pick and for a later one.
    connect(select_, &QPushButton::clicked, this, &LocationPickerCard::pickRequested);
    stack_->addWidget(select_);

    auto *chosen = new QFrame;
    chosen->setObjectName(QStringLiteral("warehouseChosenLocation"));
    chosen->setStyleSheet(QStringLiteral("#warehouseChosenLocation { background: rgba(30,111,217,0.07);"
                                         " border: 1px solid rgba(30,111,217,0.25); border-radius: 10px; }"));
    auto *row = new QHBoxLayout(chosen);
    row->setContentsMargins(12, 10, 8, 10);
    auto *pin = new QLabel(chosen);
    pin->setPixmap(materialGlyphIcon(kPinGlyph, QColor(0x1E, 0x6F, 0xD9), 24).pixmap(24, 24));
    row->addWidget(pin, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLabel(chosen);
    name_->setObjectName(QStringLiteral("warehouseLocationName"));
    name_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    address_ = new QLabel(chosen);
    address_->setObjectName(QStringLiteral("warehouseLocationAddress"));
    address_->setStyleSheet(QStringLiteral("color: #5B6270;"));
    // With the width ignored, a long address cannot widen the card. The label takes the width the
    // row leaves it, and setLocation() cuts the text to fit.
    address_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    coordinates_ = new QLabel(chosen);
    coordinates_->setObjectName(QStringLiteral("warehouseLocationCoordinates"));
    coordinates_->setStyleSheet(QStringLiteral("color: #8A8F98; font-size: 12px;"));
    texts->addWidget(name_);
    texts->addWidget(address_);
    texts->addWidget(coordinates_);
    row->addLayout(texts, 1);
    change_ = new QPushButton(i18n(QStringLiteral("common.change")), chosen);
    change_->setObjectName(QStringLiteral("warehouseChangeLocation"));
    change_->setFlat(true);
    change_->setCursor(Qt::PointingHandCursor);
    change_->setStyleSheet(QStringLiteral("QPushButton { color: #1E6FD9; border: none; font-weight: 600; padding: 4px 8px; }"));
    remove_ = new QPushButton(i18n(QStringLiteral("common.remove")), chosen);
    remove_->setObjectName(QStringLiteral("warehouseRemoveLocation"));
    remove_->setFlat(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; border: none; font-weight: 600; padding: 4px 8px; }"));
    row->addWidget(change_, 0, Qt::AlignVCenter);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    connect(change_, &QPushButton::clicked, this, &LocationPickerCard::pickRequested);
    connect(remove_, &QPushButton::clicked, this, &LocationPickerCard::removeRequested);
    stack_->addWidget(chosen);
    setLocation(std::nullopt);
}

// Stores the location as well as showing it, because resizeEvent() needs the full address again.
// That call passes location_ itself, so the argument may be the very member assigned here;
// clearing location_ before reading the argument would lose the value.
void LocationPickerCard::setLocation(const std::optional<location::LocationModel> &location) {
    location_ = location;
    stack_->setCurrentIndex(location ? 1 : 0);
    // The labels keep the text of the previous location, which stays hidden while index 0 is
    // shown.
    if (!location) return;
    name_->setText(location->name);
    const QString address = location->addressLine1 + QStringLiteral(", ") + location->city;
    // Cut to the width the label has at this moment, which before the first layout is only
    // provisional; the next resize corrects it. The lower bound of 1 covers a label squeezed to no
    // width, and the tooltip carries the uncut address.
    address_->setText(address_->fontMetrics().elidedText(address, Qt::ElideRight, std::max(1, address_->width())));
    address_->setToolTip(address);
    // Both halves must be present before either is dereferenced. With five decimals, 10.5 and
    // 106.7 read "10.50000, 106.70000".
    const bool placed = location->latitude && location->longitude;
    coordinates_->setVisible(placed);
    if (placed)
        coordinates_->setText(QString::number(*location->latitude, 'f', 5) + QStringLiteral(", ") +
                              QString::number(*location->longitude, 'f', 5));
}

void LocationPickerCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // The address was cut for the old width, so it is cut anew from the stored location; a wider
    // card thus gets back text that was elided before.
    setLocation(location_);
}

// --- WarehouseFormPage ---

WarehouseFormPage::WarehouseFormPage(std::optional<Warehouse> warehouse, QWidget *parent)
    : QWidget(parent), warehouse_(std::move(warehouse)),
      bloc_(std::make_shared<WarehouseFormBloc>(sl.get<WarehouseRepository>())) {
    using namespace warehouse_form_detail;
    // The order of the steps counts: the widgets are built first, then filled from warehouse_, and
    // the bloc is listened to last, so render() finds submit_ in place.
    setObjectName(QStringLiteral("WarehouseFormPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new CustomAppBar(
        i18n(isEditing() ? QStringLiteral("warehouse.form.edit_title") : QStringLiteral("warehouse.form.new_title")), {}, nullptr, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setMaximumWidth(720);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 32);
    column->setSpacing(14);

    column->addWidget(sectionHeader(QStringLiteral("warehouse.form.basic_info"), content));
    CustomTextFieldOptions nameOptions;
    nameOptions.label = i18n(QStringLiteral("warehouse.form.name_label"));
    nameOptions.hint = i18n(QStringLiteral("warehouse.form.name_hint"));
    nameOptions.validator = [](const QString &text) -> std::optional<QString> {
        // Both tests use the trimmed name, which is also what submit() sends: a name of 100
        // characters with a blank at either end passes, and one of blanks alone counts as missing.
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) return i18n(QStringLiteral("warehouse.form.name_required"));
        if (trimmed.size() > kNameMost) return i18n(QStringLiteral("warehouse.form.name_max"));
        return std::nullopt;
    };
    name_ = new CustomTextField(std::move(nameOptions), content);
    name_->setObjectName(QStringLiteral("warehouseNameField"));
    column->addWidget(name_);

    CustomTextFieldOptions codeOptions;
    codeOptions.label = i18n(QStringLiteral("warehouse.form.code_label"));
    if (!isEditing()) codeOptions.hint = i18n(QStringLiteral("warehouse.form.code_autogen_hint"));
    // The code can be entered only for a new warehouse; the update payload in submit() does not
    // set it.
    codeOptions.enabled = !isEditing();
    codeOptions.validator = [](const QString &text) -> std::optional<QString> {
        // An empty code passes, since submit() then leaves it out. The length is taken from the
        // text as typed, blanks included.
        if (text.size() > kCodeMost) return i18n(QStringLiteral("warehouse.form.code_max"));
        return std::nullopt;
    };
    code_ = new CustomTextField(std::move(codeOptions), content);
    code_->setObjectName(QStringLiteral("warehouseCodeField"));
    column->addWidget(code_);
    if (QLineEdit *edit = code_->lineEdit())
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            // textEdited is raised by the user's edits and not by setText(), so writing the text
            // back here does not call this lambda again.
            const QString upper = text.toUpper();
            // Written back only if the case changed, because setText() moves the cursor. Typing
            // "ab" gives "AB" with the cursor at the end, while inserting a digit in the middle of
            // "AB" leaves the cursor where it was.
            if (upper != edit->text()) {
                edit->setText(upper);
                edit->setCursorPosition(int(upper.size()));
            }
        });

    card_ = new LocationPickerCard(content);
    column->addWidget(card_);
    // Shared by the callbacks below; it reads as null once the page is destroyed.
    QPointer<WarehouseFormPage> self(this);
    connect(card_, &LocationPickerCard::pickRequested, this, [self] {
        if (self) self->pickLocation();
    });
    connect(card_, &LocationPickerCard::removeRequested, this, [self] {
        // Removing counts as the user's choice, hence true: a default location that arrives later
        // must not fill the card again.
        if (self) self->setLocation(std::nullopt, true);
    });

    column->addSpacing(6);
    column->addWidget(sectionHeader(QStringLiteral("warehouse.form.settings"), content));
    active_ = switchRow(column, QStringLiteral("warehouse.form.active_title"), QStringLiteral("warehouse.form.active_subtitle"),
                        QStringLiteral("warehouseActiveSwitch"), false, content);
    default_ = switchRow(column, QStringLiteral("warehouse.form.default_title"), QStringLiteral("warehouse.form.default_subtitle"),
                         QStringLiteral("warehouseDefaultSwitch"), true, content);

    submit_ = CustomButtons::primaryElevatedButton(
        i18n(isEditing() ? QStringLiteral("warehouse.form.submit_update") : QStringLiteral("warehouse.form.submit_create")),
        [self] {
            if (self) self->submit();
        },
        false, 0, content);
    submit_->setObjectName(QStringLiteral("warehouseSubmit"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(8);
    column->addWidget(submit_);
    column->addStretch(1);

    // The scroll area stretches its widget to the viewport, so the content, capped at 720 pixels,
    // sits in a wrapper that can grow while the content stays centred at the top.
    auto *centre = new QWidget;
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(content, 1, Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(centre);
    outer->addWidget(scroll, 1);

    if (warehouse_) {
        name_->setText(warehouse_->name);
        code_->setText(warehouse_->code);
        default_->setChecked(warehouse_->isDefault);
        // The box knows two values, so a status other than active leaves it unchecked, and
        // submit() then sends inactive.
        active_->setChecked(warehouse_->status == Status::active);
    } else {
        active_->setChecked(true);
    }
    bloc_->listen(this, [this](const WarehouseFormState &previous, const WarehouseFormState &now) { render(previous, now); });
}

// A save still waiting for its answer then ends without emitting, because it tests isClosed()
// after the wait.
WarehouseFormPage::~WarehouseFormPage() { bloc_->close(); }

void WarehouseFormPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag keeps the default lookup to one per page, so
    // it is not repeated when the page comes back into view.
    if (defaultAsked_) return;
    defaultAsked_ = true;
    QPointer<WarehouseFormPage> self(this);
    // After the first frame, like the form's own first paint.
    QTimer::singleShot(0, this, [self] {
        if (self) self->loadDefaultLocation();
    });
}

void WarehouseFormPage::loadDefaultLocation() {
    // Without a registered ApiClient the lookup is skipped, and the user picks a location by hand.
    if (!sl.isRegistered<ApiClient>()) return;
    auto repository = std::make_shared<location::LocationRepositoryImpl>(sl.get<ApiClient>());
    QPointer<WarehouseFormPage> self(this);
    // The lambda captures nothing and takes its values as parameters on purpose. Parameters are
    // copied into the coroutine frame, while captures would live in the lambda object, a temporary
    // that is gone at the end of this statement even if the coroutine is still suspended.
    detached([](QPointer<WarehouseFormPage> self, std::shared_ptr<location::LocationRepositoryImpl> repository) -> QCoro::Task<> {
        std::optional<location::LocationModel> found;
        try {
            auto call = repository->getDefaultLocation();
            found = co_await std::move(call);
        } catch (const std::exception &e) {
            // Nothing is shown: the user picks one.
            qInfo().noquote() << warehouse_form_detail::kLog << "no default location:" << e.what();
        }
        // The answer is dropped if the page is gone, if nothing was found, or if the user picked
        // or removed a location during the wait, since that choice outranks the default.
        if (!self || !found || self->locationChosen_) co_return;
        // Passing false marks this as not chosen by the user, so a later update does not send its
        // id.
        self->setLocation(found, false);
    }(self, repository), warehouse_form_detail::kLog);
}

void WarehouseFormPage::setLocation(std::optional<location::LocationModel> location, bool chosen) {
    location_ = std::move(location);
    // The flag is set here and not cleared by a call with false, so a choice once made by the user
    // stays on record. The card below gets location_ because the parameter has been moved from.
    if (chosen) locationChosen_ = true;
    card_->setLocation(location_);
}

void WarehouseFormPage::pickLocation() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    QPointer<WarehouseFormPage> self(this);
    // The callback must remove the page that push() returns, but it is built before that page
    // exists. It therefore shares this holder, which is empty at first and filled after the push.
    auto picker = std::make_shared<QPointer<QWidget>>();
    QWidget *page = navigator->push(PageRoute{{QStringLiteral("/warehouse/location-picker"), {}}, [self, picker](QWidget *parent) -> QWidget * {
        return new location::LocationListPage(
            [self, picker](const location::LocationModel &chosen) {
                // The location is taken over before the picker is removed, and the form and the
                // picker are tested separately, as either may be gone by then.
                if (self) self->setLocation(chosen, true);
                QPointer<QWidget> shown = *picker;
                if (!shown) return;
                // The navigator is looked up from the picker, not the form, so the picker can
                // close even when the form no longer exists.
                if (Navigator *nav = Navigator::of(shown)) nav->removePage(shown);
            },
            parent);
    }});
    *picker = page;
}

void WarehouseFormPage::submit() {
    // render() disables the button during a save, but this method can also be reached by other
    // callers, and a second event would send the form twice.
    if (bloc_->state().status == WarehouseFormStatus::loading) return;
    // Both fields are validated before either result is tested; joining the calls with && would
    // skip the code whenever the name fails.
    const bool nameOk = name_->validate();
    const bool codeOk = code_->validate();
    if (!nameOk || !codeOk) return;
    // Applies to create and update alike, and the code below relies on it when it dereferences
    // location_.
    if (!location_) {
        AppMessage::error(this, i18n(QStringLiteral("warehouse.form.location_required")));
        return;
    }
    const Status status = active_->isChecked() ? Status::active : Status::inactive;
    if (!warehouse_) {
        CreateWarehousePayload payload;
        payload.name = name_->text().trimmed();
        payload.locationId = location_->id;
        // Trimmed and put in capitals once more, whatever the field holds: " ab1 " is sent as
        // "AB1". A blank code leaves payload.code unset instead of sending an empty string.
        const QString code = code_->text().trimmed().toUpper();
        if (!code.isEmpty()) payload.code = code;
        // Fixed, as the form has no control for the type; an update does not set it.
        payload.type = WarehouseType::storage;
        payload.isDefault = default_->isChecked();
        payload.status = status;
        bloc_->add(CreateWarehouse{std::move(payload)});
        return;
    }
    UpdateWarehousePayload payload;
    payload.name = name_->text().trimmed();
    payload.isDefault = default_->isChecked();
    payload.status = status;
    // Only a location the user picked here moves the warehouse.
    if (locationChosen_) payload.locationId = location_->id;
    bloc_->add(UpdateWarehouse{warehouse_->id, std::move(payload)});
}

void WarehouseFormPage::render(const WarehouseFormState &previous, const WarehouseFormState &state) {
    // The button follows each state passed in, so these lines come before the early return.
    submit_->setLoading(state.status == WarehouseFormStatus::loading);
    submit_->setEnabled(state.status != WarehouseFormStatus::loading);
    // Messages and closing belong to a change of status, so a state with the same status does not
    // repeat them. A second failed attempt is still reported, because loading comes between the
    // two failures.
    if (state.status == previous.status) return;
    if (state.status == WarehouseFormStatus::success) {
        AppMessage::success(this, i18n(isEditing() ? QStringLiteral("warehouse.form.updated_success")
                                                   : QStringLiteral("warehouse.form.created_success")));
        // Raised while the page is still in the navigator, so that listeners hear of it before
        // removal. Q_EMIT is used because the bloc has a method named emit, which Qt's macro of
        // that name would erase.
        Q_EMIT finished(true);
        // Kept as the last step, since the page may not outlive its removal; nothing after it
        // should touch members.
        if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
    } else if (state.status == WarehouseFormStatus::failure) {
        // A missing or empty message falls back to the general error text, so the user does not
        // get a blank one.
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("common.error_occurred")));
    }
}

} // namespace warehouse

#include "moc_warehouse_form_page.cpp"
