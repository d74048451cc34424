/*
 * Shows the form that creates or edits one location and sends the result through its bloc. The
 * name and first address line live in text fields, while the other address parts, the coordinates
 * and the caption are members, filled from the edited location or by applyPicked. Picks from the
 * map and from the device position both arrive there. submit merges fields and members into a
 * payload, and render reacts to the states that follow, closing the page after a success.
 * Callbacks and coroutines that may outlast the page hold it through a QPointer.
 */
#include "feature/location/presentation/location_form_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/geocoding_service.h"
#include "core/services/location_permission_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "feature/location/presentation/location_form_bloc.h"
#include "feature/location/presentation/location_permission_dialog.h"
#include "feature/location/presentation/map_location_picker_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace location {

namespace location_form_page_detail {

// Used both when the preview is built and when it is moved, so a new pin does not change the
// scale.
constexpr double kPreviewZoom = 15.0;
// The widest the form grows, in pixels; a wider page leaves space at its sides.
constexpr int kColumnWidth = 720;
// Code points that materialGlyphIcon draws as icons.
constexpr QChar kMyLocationGlyph{0xE55C};
constexpr QChar kMapGlyph{0xE55B};
constexpr QChar kAddLocationGlyph{0xE567};
constexpr QChar kEditLocationGlyph{0xE568};
constexpr QChar kPinGlyph{0xE55F};

// Returns a translated title above a one-pixel line. The box has no parent yet; it gets one when
// the caller adds it to the form's layout.
QWidget *sectionHeader(const QString &key) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    auto *title = new QLabel(i18n(key), box);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    auto *line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E6E8EC;"));
    layout->addWidget(title);
    layout->addWidget(line);
    return box;
}

// The visible text and the accessible name come from separate keys, so a screen reader can be
// given a fuller description than the button shows. The button has no parent until a layout takes
// it.
QPushButton *outlinedButton(QChar glyph, const QString &textKey, const QString &accessibleKey, const QString &name) {
    auto *button = new QPushButton(materialGlyphIcon(glyph, QColor(0x1E, 0x6F, 0xD9), 20), i18n(textKey));
    button->setObjectName(name);
    button->setAccessibleName(i18n(accessibleKey));
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #1E6FD9; border-radius: 10px; color: #1E6FD9;"
                                         " background: white; font-weight: 600; padding: 0 12px; }"));
    return button;
}

// A box that answers a click: the no-location placeholder and the preview's chip.
class ClickableFrame final : public QFrame {
public:
    // May be left empty, in which case a click does nothing.
    std::function<void()> onClick;

protected:
    // Acts on the release and not on the press, so dragging off the box before letting go cancels
    // the click. The callback comes last, and the frame is not touched after it.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }
};

// White text of at most two lines, cut with an ellipsis at its width.
class TwoLineCaption final : public QLabel {
public:
    void setFullText(const QString &text) {
        // The complete text is kept apart from the label's own, which may already be cut. Without
        // it a label that grows wider could not show the lost words again.
        full_ = text;
        elide();
    }
    const QString &fullText() const { return full_; }

protected:
    // The width decides how many lines the text wraps to, so the cut is worked out anew after each
    // resize.
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() {
        const QFontMetrics metrics(font());
        // The floor of 40 px keeps the measuring sensible while the label has no real width yet.
        const int width = std::max(40, contentsRect().width());
        // Starts from the full text and is cut only when the wrapped text is higher than two
        // lines. With a width of 300 px and an average character of 7 px, the cut text may take 2
        // * 300 - 6 * 7 = 558 px.
        QString shown = full_;
        // Two lines of wrapped text hold about twice the width, less what the wrap wastes.
        if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, shown).height() > 2 * metrics.lineSpacing())
            shown = metrics.elidedText(full_, Qt::ElideRight, 2 * width - 6 * metrics.averageCharWidth());
        // Setting a label's text makes the layout recalculate, which can bring another resize and
        // so another call of elide. Skipping an unchanged text ends that circle.
        if (text() != shown) setText(shown);
    }
    QString full_;
};

// The preview's marker: a 28 px circle in the primary colour with a white pin.
QLabel *previewMarker() {
    auto *marker = new QLabel;
    marker->setObjectName(QStringLiteral("locationPreviewMarker"));
    // The 14 px radius below is half of this size, which is what makes the square a circle; change
    // the two together, along with the marker's offset in rebuildMapArea.
    marker->setFixedSize(28, 28);
    marker->setAlignment(Qt::AlignCenter);
    marker->setPixmap(materialGlyphIcon(kPinGlyph, Qt::white, 18).pixmap(18, 18));
    marker->setStyleSheet(QStringLiteral("background: #1E6FD9; border-radius: 14px;"));
    return marker;
}

// Six decimals, latitude first: 11.5564 and 104.9282 give "11.556400, 104.928200". The last digit
// stands for roughly 0.1 m of latitude.
QString coordinatesText(double latitude, double longitude) {
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") + QString::number(longitude, 'f', 6);
}

// Folds an empty string into no value, so the caller has one case to test. A string of blanks
// still counts as text.
std::optional<QString> nonEmpty(const std::optional<QString> &text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace location_form_page_detail

// With a location the page edits it, without one it creates a new one; location_ keeps that choice
// for the titles, the messages and submit.
LocationFormPage::LocationFormPage(std::optional<LocationModel> location, QWidget *parent, Options options)
    : QWidget(parent), location_(std::move(location)), options_(std::move(options)) {
    using namespace location_form_page_detail;
    setObjectName(QStringLiteral("locationFormPage"));
    // A repository given in the options wins over the registered one, so the page can run without
    // the locator having one.
    auto repository = options_.repository ? options_.repository : sl.get<LocationRepository>();
    bloc_ = std::make_shared<LocationFormBloc>(std::move(repository));
    geocoding_ = options_.geocoding ? options_.geocoding : std::make_shared<GeocodingService>();

    const bool editing = location_.has_value();
    // These parts have no input of their own. They are copied into members so that submit sends
    // them back as they were unless a pick replaces them.
    if (editing) {
        addressLine2_ = location_->addressLine2.value_or(QString());
        city_ = location_->city;
        state_ = location_->state;
        country_ = location_->country;
        postalCode_ = location_->postalCode;
        latitude_ = location_->latitude;
        longitude_ = location_->longitude;
        active_ = location_->status == Status::active;
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new CustomAppBar(i18n(editing ? QStringLiteral("location.form.edit_title")
                                                   : QStringLiteral("location.form.new_title"))));
    auto *scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area; otherwise it would stay at its own size
    // and the column could not grow with the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *centring = new QHBoxLayout(body);
    centring->setContentsMargins(16, 16, 16, 24);
    auto *column = new QWidget(body);
    column->setMaximumWidth(kColumnWidth);
    // With no stretch at the sides the column takes the width first. Once it reaches kColumnWidth,
    // the rest goes to both sides and centres it.
    centring->addStretch(0);
    centring->addWidget(column, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto *form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    form->addWidget(sectionHeader(QStringLiteral("location.form.section_basic")));
    name_ = new CustomTextField({.label = i18n(QStringLiteral("location.form.name_label")),
                                 .hint = i18n(QStringLiteral("location.form.name_hint")),
                                 .validator = [](const QString &text) -> std::optional<QString> {
                                     // Text made of blanks counts as missing, which matches
                                     // submit, where the value is trimmed before it is sent.
                                     if (text.trimmed().isEmpty()) return i18n(QStringLiteral("location.form.name_required"));
                                     return std::nullopt;
                                 }});
    name_->setObjectName(QStringLiteral("locationName"));
    addressLine1_ = new CustomTextField({.label = i18n(QStringLiteral("location.form.address1_label")),
                                         .hint = i18n(QStringLiteral("location.form.address1_hint")),
                                         .validator = [](const QString &text) -> std::optional<QString> {
                                             if (text.trimmed().isEmpty())
                                                 return i18n(QStringLiteral("location.form.address1_required"));
                                             return std::nullopt;
                                         }});
    addressLine1_->setObjectName(QStringLiteral("locationAddressLine1"));
    if (editing) {
        name_->setText(location_->name);
        addressLine1_->setText(location_->addressLine1);
    }
    form->addWidget(name_);
    form->addWidget(addressLine1_);
    auto *autofill = new QLabel(i18n(QStringLiteral("location.form.address_autofill_hint")), column);
    autofill->setWordWrap(true);
    autofill->setStyleSheet(QStringLiteral("color: #8A8F98; font-size: 12px;"));
    form->addWidget(autofill);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *gps = outlinedButton(kMyLocationGlyph, QStringLiteral("location.form.gps_button"),
                               QStringLiteral("location.form.gps_semantics"), QStringLiteral("locationGpsButton"));
    auto *map = outlinedButton(kMapGlyph, QStringLiteral("location.form.map_button"),
                               QStringLiteral("location.form.map_semantics"), QStringLiteral("locationMapButton"));
    buttons->addWidget(gps, 1);
    buttons->addWidget(map, 1);
    form->addLayout(buttons);
    connect(gps, &QPushButton::clicked, this, [this] { useDevicePosition(); });
    connect(map, &QPushButton::clicked, this, [this] { openPicker(); });

    // A layout of its own inside the form, so rebuildMapArea can swap the content while the rows
    // after it keep their place.
    mapArea_ = new QVBoxLayout;
    mapArea_->setContentsMargins(0, 0, 0, 0);
    form->addLayout(mapArea_);
    // Needs latitude_ and longitude_ to be set already, since they decide between the placeholder
    // and the preview.
    rebuildMapArea();

    form->addWidget(sectionHeader(QStringLiteral("location.form.section_settings")));
    activeSwitch_ = new QCheckBox(i18n(QStringLiteral("location.form.active_title")), column);
    activeSwitch_->setObjectName(QStringLiteral("locationActiveSwitch"));
    // Set before the signal is connected, so the starting value does not run the handler.
    activeSwitch_->setChecked(active_);
    connect(activeSwitch_, &QCheckBox::toggled, this, [this](bool on) { active_ = on; });
    auto *activeSubtitle = new QLabel(i18n(QStringLiteral("location.form.active_subtitle")), column);
    activeSubtitle->setWordWrap(true);
    activeSubtitle->setStyleSheet(QStringLiteral("color: #8A8F98; font-size: 12px; margin-left: 26px;"));
    form->addWidget(activeSwitch_);
    form->addWidget(activeSubtitle);

    // The button gets a plain callback with no receiver that Qt could disconnect, so the callback
    // itself has to check that the page still exists.
    QPointer<LocationFormPage> page(this);
    save_ = CustomButtons::primaryElevatedButton(
        i18n(editing ? QStringLiteral("location.form.update_button") : QStringLiteral("location.form.save_button")),
        [page] {
            if (page) page->submit();
        });
    save_->setObjectName(QStringLiteral("locationSaveButton"));
    form->addWidget(save_);
    form->addStretch(1);

    // Connected last, because render uses save_, which must exist before the first state arrives.
    bloc_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
}

// Closing the bloc makes a save that is still waiting end without emitting, so no state is
// rendered on a destroyed page.
LocationFormPage::~LocationFormPage() { bloc_->close(); }

// Replaces the whole map area: a clickable placeholder while there is no point, otherwise a card
// with the preview and a row with the coordinates. Afterwards mapContent_ is the one widget in
// mapArea_, ready to be replaced by the next call.
void LocationFormPage::rebuildMapArea() {
    using namespace location_form_page_detail;
    if (mapContent_) {
        mapArea_->removeWidget(mapContent_);
        // Deletion waits for the event loop, so a child of the old content that is still handling
        // an event is not destroyed under it.
        mapContent_->deleteLater();
    }
    // These pointed into the old content. A null preview_ also tells applyPicked that there is no
    // map to move, and mapReady_ stays false until the new map reports in.
    preview_ = nullptr;
    captionLabel_ = nullptr;
    coordinates_ = nullptr;
    mapReady_ = false;
    QPointer<LocationFormPage> page(this);
    // Shared by the placeholder, the chip and the adjust button, all of which open the picker.
    const auto pick = [page] {
        if (page) page->openPicker();
    };

    // A point needs both halves; one coordinate alone still shows the placeholder.
    if (!latitude_ || !longitude_) {
        auto *placeholder = new ClickableFrame;
        placeholder->setObjectName(QStringLiteral("locationNoLocation"));
        placeholder->setAccessibleName(i18n(QStringLiteral("location.form.no_location_semantics")));
        placeholder->setFixedHeight(120);
        placeholder->setCursor(Qt::PointingHandCursor);
        // The selector confines the style to the box itself. Without it the labels inside would
        // take on the border and background too.
        placeholder->setStyleSheet(QStringLiteral("#locationNoLocation { background: #F5F7FA; border: 1px dashed #C9CED6; border-radius: 12px; }"));
        placeholder->onClick = pick;
        auto *layout = new QVBoxLayout(placeholder);
        layout->setSpacing(4);
        auto *icon = new QLabel(placeholder);
        icon->setPixmap(materialGlyphIcon(kAddLocationGlyph, QColor(0x1E, 0x6F, 0xD9), 32).pixmap(32, 32));
        auto *title = new QLabel(i18n(QStringLiteral("location.form.no_location_title")), placeholder);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto *subtitle = new QLabel(i18n(QStringLiteral("location.form.no_location_subtitle")), placeholder);
        subtitle->setStyleSheet(QStringLiteral("color: #8A8F98; font-size: 12px;"));
        for (QLabel *label : {icon, title, subtitle}) {
            label->setAlignment(Qt::AlignCenter);
            layout->addWidget(label);
        }
        mapContent_ = placeholder;
        mapArea_->addWidget(mapContent_);
        // preview_ stays null on this path, so the next pick builds the preview instead of moving
        // one.
        return;
    }

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("locationPreviewCard"));
    card->setFixedHeight(180);
    card->setStyleSheet(QStringLiteral("#locationPreviewCard { border-radius: 12px; background: #E6EBEF; }"));
    // A grid cell can hold two widgets at once: the map fills it and the caption strip lies on
    // top, being the later child of the card.
    auto *cardLayout = new QGridLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    // A copy of the page's map options with interaction turned off. The preview only shows the
    // point; changing it is left to the picker.
    TileMapOptions previewOptions = options_.map;
    previewOptions.interactive = false;
    preview_ = new TileMapWidget(previewOptions, card);
    preview_->setObjectName(QStringLiteral("locationPreviewMap"));
    preview_->moveTo({*latitude_, *longitude_}, kPreviewZoom);
    previewPin_ = previewMarker();
    // The offset (14, 14) is the middle of the 28 px marker.
    preview_->addMarker(previewPin_, {*latitude_, *longitude_}, QPointF(14, 14));
    cardLayout->addWidget(preview_, 0, 0);
    // Until this signal arrives, applyPicked rebuilds the area instead of moving this map.
    connect(preview_, &TileMapWidget::ready, this, [this] { mapReady_ = true; });

    // Along the bottom edge: the caption strip, leaving room at the right for the chip.
    auto *bottom = new QWidget(card);
    bottom->setObjectName(QStringLiteral("locationPreviewBottom"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 8, 8);
    bottomLayout->setSpacing(8);
    auto *caption = new TwoLineCaption;
    caption->setParent(bottom);
    // The member is a plain QLabel, but applyPicked casts it back to TwoLineCaption, so no other
    // kind of label may be stored here.
    captionLabel_ = caption;
    captionLabel_->setObjectName(QStringLiteral("locationPreviewCaption"));
    captionLabel_->setWordWrap(true);
    captionLabel_->setStyleSheet(QStringLiteral("background: rgba(20, 24, 30, 170); color: white; padding: 6px 10px; font-size: 12px;"));
    const QString captionText = caption_.value_or(QString());
    // Without an address there is nothing to caption, and an empty strip would still paint its
    // dark background.
    captionLabel_->setVisible(!captionText.isEmpty());
    caption->setFullText(captionText);
    auto *chip = new ClickableFrame;
    chip->setParent(bottom);
    chip->setObjectName(QStringLiteral("locationAdjustChip"));
    chip->setAccessibleName(i18n(QStringLiteral("location.form.adjust_semantics")));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("#locationAdjustChip { background: rgba(20, 24, 30, 200); border-radius: 14px; }"
                                       "QLabel { color: white; font-size: 12px; }"));
    chip->onClick = pick;
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(8, 4, 10, 4);
    chipLayout->setSpacing(4);
    auto *chipIcon = new QLabel(chip);
    chipIcon->setPixmap(materialGlyphIcon(kEditLocationGlyph, Qt::white, 16).pixmap(16, 16));
    chipLayout->addWidget(chipIcon);
    chipLayout->addWidget(new QLabel(i18n(QStringLiteral("location.form.adjust_pin")), chip));
    bottomLayout->addWidget(captionLabel_, 1, Qt::AlignBottom);
    // A hidden label takes no room in the layout, so this stretch is what keeps the chip at the
    // right edge.
    if (captionText.isEmpty()) bottomLayout->addStretch(1);
    bottomLayout->addWidget(chip, 0, Qt::AlignBottom);
    // Over the map's bottom edge, in the same cell.
    cardLayout->addWidget(bottom, 0, 0, Qt::AlignBottom);
    layout->addWidget(card);

    auto *row = new QHBoxLayout;
    auto *pin = new QLabel(content);
    pin->setPixmap(materialGlyphIcon(kPinGlyph, QColor(0x1E, 0x6F, 0xD9), 18).pixmap(18, 18));
    coordinates_ = new QLabel(coordinatesText(*latitude_, *longitude_), content);
    coordinates_->setObjectName(QStringLiteral("locationCoordinates"));
    coordinates_->setStyleSheet(QStringLiteral("font-family: monospace;"));
    auto *adjust = new QPushButton(i18n(QStringLiteral("location.form.adjust_button")), content);
    adjust->setObjectName(QStringLiteral("locationAdjustButton"));
    adjust->setFlat(true);
    adjust->setStyleSheet(QStringLiteral("color: #1E6FD9; font-weight: 600;"));
    connect(adjust, &QPushButton::clicked, this, pick);
    row->addWidget(pin);
    row->addWidget(coordinates_, 1);
    row->addWidget(adjust);
    auto *rowBox = new QWidget(content);
    // Setting the layout moves the three widgets from content into rowBox. applyPicked relies on
    // this: it reaches the box as the parent of coordinates_ to renew its accessible name.
    rowBox->setLayout(row);
    rowBox->setAccessibleName(i18n(QStringLiteral("location.form.coordinates_semantics"),
                                   {{QStringLiteral("lat"), QString::number(*latitude_, 'f', 6)},
                                    {QStringLiteral("lng"), QString::number(*longitude_, 'f', 6)}}));
    layout->addWidget(rowBox);
    mapContent_ = content;
    mapArea_->addWidget(mapContent_);
}

// Takes over a point from the map picker or the device. Coordinates and caption are replaced in
// any case, address parts only by non-empty values, so a point without an address leaves the
// form's address as it was.
void LocationFormPage::applyPicked(const PickedLocation &picked) {
    using location_form_page_detail::nonEmpty;
    const bool hadPreview = preview_ != nullptr;
    latitude_ = picked.latitude;
    longitude_ = picked.longitude;
    caption_ = picked.displayName;
    if (nonEmpty(picked.addressLine1)) {
        // Replaces whatever the field held. "Street 51", "Siem Reap", "Siem Reap" and "Cambodia"
        // give "Street 51, Siem Reap, Siem Reap Cambodia".
        addressLine1_->setText(*picked.addressLine1 + QStringLiteral(", ") + picked.city.value_or(QString()) +
                               QStringLiteral(", ") + picked.state.value_or(QString()) + QLatin1Char(' ') +
                               picked.country.value_or(QString()));
    }
    if (const auto city = nonEmpty(picked.city)) city_ = *city;
    if (const auto state = nonEmpty(picked.state)) state_ = *state;
    if (const auto country = nonEmpty(picked.country)) country_ = *country;
    if (const auto postcode = nonEmpty(picked.postcode)) postalCode_ = *postcode;

    // A map that has reported ready is moved in place, which spares building a new one for every
    // pick.
    if (hadPreview && mapReady_) {
        // The preview follows the new point; its caption and coordinates are redrawn.
        preview_->moveTo({picked.latitude, picked.longitude}, location_form_page_detail::kPreviewZoom);
        preview_->moveMarker(previewPin_, {picked.latitude, picked.longitude});
        const QString caption = caption_.value_or(QString());
        // The cast holds because rebuildMapArea stores a TwoLineCaption whenever it creates a
        // preview.
        static_cast<location_form_page_detail::TwoLineCaption *>(captionLabel_)->setFullText(caption);
        captionLabel_->setVisible(!caption.isEmpty());
        coordinates_->setText(location_form_page_detail::coordinatesText(picked.latitude, picked.longitude));
        coordinates_->parentWidget()->setAccessibleName(
            i18n(QStringLiteral("location.form.coordinates_semantics"),
                 {{QStringLiteral("lat"), QString::number(picked.latitude, 'f', 6)},
                  {QStringLiteral("lng"), QString::number(picked.longitude, 'f', 6)}}));
        return;
    }
    // There is no preview yet, or its map is not ready: the area is built afresh from the members
    // set above.
    rebuildMapArea();
}

// Validates the two text fields, gathers the values and sends the event that fits the mode. The
// outcome comes back later through render.
void LocationFormPage::submit() {
    // Both fields show their messages, not only the first.
    const bool nameValid = name_->validate();
    const bool addressValid = addressLine1_->validate();
    if (!nameValid || !addressValid) return;
    // Trimmed once here, so that a second line of blanks is recognised as empty below.
    const QString line2 = addressLine2_.trimmed();
    // Both bodies carry the same values; the contact fields stay empty.
    const auto fill = [&](auto &payload) {
        // The same assignments fit both payloads: a QString is stored directly in the one and
        // fills an optional in the other, which marks the field as given.
        payload.name = name_->text().trimmed();
        payload.addressLine1 = addressLine1_->text().trimmed();
        // A blank second line goes out as no value, not as an empty string.
        payload.addressLine2 = line2.isEmpty() ? std::nullopt : std::optional<QString>(line2);
        payload.city = city_.trimmed();
        payload.state = state_.trimmed();
        payload.country = country_.trimmed();
        payload.postalCode = postalCode_.trimmed();
        payload.latitude = latitude_;
        payload.longitude = longitude_;
        payload.status = active_ ? Status::active : Status::inactive;
    };
    if (!location_) {
        CreateLocationPayload payload;
        fill(payload);
        bloc_->add(CreateLocation{std::move(payload)});
        return;
    }
    UpdateLocationPayload payload;
    fill(payload);
    // The id comes from the location the page was opened with; no input of the form can change it.
    bloc_->add(UpdateLocation{location_->id, std::move(payload)});
}

void LocationFormPage::render(const LocationFormState &previous, const LocationFormState &state) {
    // Stands before the early return, so the button follows the state on every call.
    save_->setLoading(state.status == LocationFormStatus::loading);
    // Messages belong to a change of status, so a state that repeats the status shows nothing
    // again. A second failed save is still reported, because loading lies between the two
    // failures.
    if (previous.status == state.status) return;
    if (state.status == LocationFormStatus::success && state.location) {
        AppMessage::success(this, i18n(location_ ? QStringLiteral("location.form.update_success")
                                                 : QStringLiteral("location.form.create_success")));
        // A copy, because a receiver of saved may delete the page and with it the bloc that holds
        // the state. The QPointer then tells whether there is still a page to remove.
        const LocationModel stored = *state.location;
        QPointer<LocationFormPage> page(this);
        Q_EMIT saved(stored);
        if (page)
            if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
    } else if (state.status == LocationFormStatus::failure) {
        // The general message stands in when the failure brought no text of its own.
        AppMessage::error(this, state.errorMessage.value_or(i18n(QStringLiteral("common.error_occurred"))));
    }
}

// Opens the map picker as a new route above the form. Without a navigator around the page the
// click has no effect.
void LocationFormPage::openPicker() {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    QPointer<LocationFormPage> page(this);
    MapLocationPickerPage::Options pickerOptions;
    pickerOptions.map = options_.map;
    pickerOptions.geocoding = options_.geocoding;
    // Copied here so that the route's builder needs nothing from the page, which may be gone by
    // the time the builder runs.
    const auto latitude = latitude_, longitude = longitude_;
    navigator->push(PageRoute{{QStringLiteral("/location-picker"), {}},
                              [page, latitude, longitude, pickerOptions](QWidget *parent) -> QWidget * {
                                  auto *picker = new MapLocationPickerPage(latitude, longitude, parent, pickerOptions);
                                  // The picker is the connection's context, so the connection ends
                                  // with it. The page is checked separately, as it may be deleted
                                  // before the picker.
                                  QObject::connect(picker, &MapLocationPickerPage::picked, picker,
                                                   [page](const PickedLocation &picked) {
                                                       if (page) page->applyPicked(picked);
                                                   });
                                  return picker;
                              }});
}

// Asks for permission, reads the position and looks up its address, one after the other and
// without blocking the interface. After each wait the coroutine checks the page and ends quietly
// if it was closed.
void LocationFormPage::useDevicePosition() {
    QPointer<LocationFormPage> page(this);
    // The lambda captures nothing and takes its inputs as parameters. Parameters are copied into
    // the coroutine frame, whereas captures live in the closure, a temporary that is destroyed
    // while the coroutine is still suspended.
    detached([](QPointer<LocationFormPage> page, std::shared_ptr<GeocodingService> geocoding) -> QCoro::Task<> {
        auto check = LocationPermissionService::checkAndRequest();
        const LocationPermissionStatus status = co_await std::move(check);
        if (!page) co_return;
        // Handled before the general refusal, because here the location service is switched off
        // and the permission dialog would not fit.
        if (status == LocationPermissionStatus::serviceDisabled) {
            AppMessage::warning(page, i18n(QStringLiteral("location.form.gps_services_disabled")));
            co_return;
        }
        if (status != LocationPermissionStatus::granted) {
            // Chooses the message and is also passed to the dialog, so both agree on whether the
            // refusal is final.
            const bool permanent = status == LocationPermissionStatus::deniedPermanently;
            showLocationPermissionDialog(page,
                                         {QStringLiteral("location.form.permission.title"),
                                          permanent ? QStringLiteral("location.form.permission.permanent_message")
                                                    : QStringLiteral("location.form.permission.temporary_message"),
                                          QStringLiteral("location.form.permission.not_now")},
                                         permanent);
            co_return;
        }
        // Tells the user that work is under way, since neither the position nor the address lookup
        // shows any progress of its own.
        AppMessage::info(page, i18n(QStringLiteral("location.form.gps_getting")));
        auto fix = LocationPermissionService::getCurrentPosition();
        const auto position = co_await std::move(fix);
        if (!page) co_return;
        // The permission was granted but no position came back; the form keeps the point it had.
        if (!position) {
            AppMessage::error(page, i18n(QStringLiteral("location.form.gps_failed")));
            co_return;
        }
        // The service is held by the coroutine's own shared pointer, so it lives through the
        // lookup even if the page does not.
        auto lookup = geocoding->reverseGeocode(position->latitude, position->longitude);
        const auto place = co_await std::move(lookup);
        if (!page) co_return;
        PickedLocation picked;
        picked.latitude = position->latitude;
        picked.longitude = position->longitude;
        // A position without an address is still used: the coordinates are taken over and the
        // address parts stay unset.
        if (place) {
            picked.displayName = place->displayName;
            picked.addressLine1 = place->addressLine1;
            picked.city = place->city;
            picked.state = place->state;
            picked.country = place->country;
            picked.postcode = place->postcode;
        }
        // Goes the same way as a point from the map picker, so both fill the form by the same
        // rules.
        page->applyPicked(picked);
    }(page, geocoding_), "[LocationFormPage]");
}

} // namespace location

#include "moc_location_form_page.cpp"
