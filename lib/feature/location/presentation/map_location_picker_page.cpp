/*
 * Lays a search box, a suggestion list, a service note, a locate button and a bottom panel over a
 * full-size tile map. User input goes to the cubit, and each state it emits comes back through
 * render, which refills the widgets and ends in a new layout. Failing map tiles are the one
 * condition the page tracks itself, and the note joins it with the failures kept in the cubit's
 * state. Confirming emits the picked location before the page closes the cubit and leaves the
 * navigator. Callbacks that may outlive the page hold it through a guarded pointer.
 */
#include "feature/location/presentation/map_location_picker_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/geocoding_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/refresh_clock.h"
#include "feature/location/presentation/location_permission_dialog.h"
#include "feature/location/presentation/map_location_picker_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace location {

namespace map_picker_detail {

// Used for the opening view and again whenever the cubit asks the map to follow the pin, so such a
// move also resets the user's zoom.
constexpr double kPickZoom = 15.0;
const QColor kPrimary(0x1E, 0x6F, 0xD9);
constexpr QChar kPlaceGlyph{0xE55F};     // place
constexpr QChar kSearchGlyph{0xE8B6};    // search
constexpr QChar kCloseGlyph{0xE5CD};     // close
constexpr QChar kBackGlyph{0xE5C4};      // arrow_back
constexpr QChar kMyLocationGlyph{0xE55C};
constexpr QChar kCheckGlyph{0xE5CA};

// Fixed notation keeps trailing zeros: 11.5564 and 104.9282 become "11.556400, 104.928200".
QString sixDecimals(double latitude, double longitude) {
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") + QString::number(longitude, 'f', 6);
}

// The pin: a filled circle with a white place mark over a small downward triangle, in a 48x56 box.
class PinMarker final : public QWidget {
public:
    explicit PinMarker(QWidget *parent = nullptr) : QWidget(parent) {
        setFixedSize(48, 56);
        // Clicks pass through the pin to the map below, so a tap on the marker still counts as a
        // map tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kPrimary);
        QPainterPath triangle;
        // The circle ends at y = 38, so the triangle's base at y = 36 lies inside it. With one
        // brush and no outline the two read as a single shape whose tip is at (24, 48).
        triangle.moveTo(17, 36);
        triangle.lineTo(31, 36);
        triangle.lineTo(24, 48);
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawEllipse(QRectF(6, 2, 36, 36));
        // Text is drawn with the pen, which was switched off for the shapes.
        p.setPen(Qt::white);
        QFont font(materialIconFontFamily());
        font.setPixelSize(22);
        p.setFont(font);
        p.drawText(QRectF(6, 2, 36, 36), Qt::AlignCenter, QString(kPlaceGlyph));
    }
};

// The radius of 22 is half the side of 44, which turns the square button into a circle. A change
// of size needs both numbers changed.
QToolButton *roundButton(QChar glyph, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(44, 44);
    button->setIcon(materialGlyphIcon(glyph, QColor(0x22, 0x26, 0x2E), 22));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #DDE1E6; border-radius: 22px; }"
                                         "QToolButton:disabled { background: #F2F4F6; }"));
    return button;
}

QLabel *glyphLabel(QChar glyph, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace map_picker_detail

// Builds the cubit first, since the map and the pin take their starting point from its state. Then
// come the widgets, then the connections, and last a first render, which needs all the widgets to
// exist.
MapLocationPickerPage::MapLocationPickerPage(std::optional<double> initialLatitude,
                                             std::optional<double> initialLongitude, QWidget *parent, Options options)
    : QWidget(parent) {
    using namespace map_picker_detail;
    setObjectName(QStringLiteral("mapLocationPickerPage"));
    // A caller can supply its own geocoder and clock; otherwise the page makes a geocoder and uses
    // the system clock.
    auto geocoding = options.geocoding ? options.geocoding : std::make_shared<GeocodingService>();
    auto clock = options.clock ? options.clock : RefreshClock::system();
    cubit_ = std::make_shared<MapLocationPickerCubit>(std::move(geocoding), std::move(clock), initialLatitude,
                                                      initialLongitude);

    map_ = new TileMapWidget(options.map, this);
    map_->setObjectName(QStringLiteral("pickerMap"));
    const auto &start = cubit_->state();
    // The camera starts on the cubit's point, which is the caller's pair of coordinates or, if
    // either is missing, the default of the state.
    map_->moveTo({start.latitude, start.longitude}, kPickZoom);
    pin_ = new PinMarker;
    pin_->setObjectName(QStringLiteral("pickerPin"));
    pin_->setAccessibleName(i18n(QStringLiteral("location.picker.pin_semantics")));
    map_->addMarker(pin_, {start.latitude, start.longitude}, QPointF(24, 28));

    back_ = roundButton(kBackGlyph, QStringLiteral("pickerBack"), this);
    back_->setAccessibleName(i18n(QStringLiteral("location.picker.back_semantics")));

    searchBox_ = new QFrame(this);
    searchBox_->setObjectName(QStringLiteral("pickerSearchBox"));
    // The name selector keeps the border and background on the frame itself, so the field and the
    // buttons inside do not pick them up.
    searchBox_->setStyleSheet(QStringLiteral("#pickerSearchBox { background: white; border: 1px solid #DDE1E6; border-radius: 22px; }"));
    searchBox_->setFixedHeight(44);
    auto *searchRow = new QHBoxLayout(searchBox_);
    searchRow->setContentsMargins(14, 0, 6, 0);
    searchRow->setSpacing(8);
    searchIcon_ = glyphLabel(kSearchGlyph, 20, QColor(0x6B, 0x72, 0x80), searchBox_);
    searchSpinner_ = new BusySpinner(18, kPrimary, searchBox_);
    searchSpinner_->setObjectName(QStringLiteral("pickerSearchSpinner"));
    // The spinner and the search icon share one place in the row: render shows one and hides the
    // other.
    searchSpinner_->hide();
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setPlaceholderText(i18n(QStringLiteral("location.picker.search_hint")));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("background: transparent; font-size: 14px;"));
    clear_ = new QToolButton(searchBox_);
    clear_->setObjectName(QStringLiteral("pickerSearchClear"));
    clear_->setIcon(materialGlyphIcon(kCloseGlyph, QColor(0x6B, 0x72, 0x80), 18));
    clear_->setAutoRaise(true);
    clear_->hide();
    searchRow->addWidget(searchIcon_);
    searchRow->addWidget(searchSpinner_);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);

    suggestions_ = new QListWidget(this);
    suggestions_->setObjectName(QStringLiteral("pickerSuggestions"));
    suggestions_->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid #DDE1E6; border-radius: 12px; }"
                                               "QListWidget::item { padding: 8px; border-bottom: 1px solid #EEF0F2; }"));
    suggestions_->setWordWrap(false);
    suggestions_->setTextElideMode(Qt::ElideRight);
    // A long name is cut at the edge, never scrolled sideways.
    suggestions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    suggestions_->hide();

    serviceNote_ = new QLabel(this);
    serviceNote_->setObjectName(QStringLiteral("pickerServiceNote"));
    serviceNote_->setWordWrap(true);
    serviceNote_->setStyleSheet(QStringLiteral("QLabel { background: #FFF4E5; color: #7A4100; border: 1px solid #F2C98B;"
                                               " border-radius: 12px; padding: 8px 12px; font-size: 13px; }"));
    serviceNote_->hide();

    locate_ = roundButton(kMyLocationGlyph, QStringLiteral("pickerLocate"), this);
    locate_->setAccessibleName(i18n(QStringLiteral("location.picker.current_location_semantics")));
    locateSpinner_ = new BusySpinner(20, kPrimary, locate_);
    // Centres the spinner in the round button: (44 - 20) / 2 = 12.
    locateSpinner_->move(12, 12);
    locateSpinner_->hide();

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("pickerPanel"));
    // Only the upper corners are rounded because the panel sits on the lower edge of the page.
    panel_->setStyleSheet(QStringLiteral("#pickerPanel { background: white; border-top-left-radius: 20px; border-top-right-radius: 20px; }"));
    auto *panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(20, 16, 20, 16);
    panelLayout->setSpacing(6);
    auto *title = new QLabel(i18n(QStringLiteral("location.picker.selected_title")), panel_);
    title->setObjectName(QStringLiteral("pickerTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    coordinates_ = new QLabel(panel_);
    coordinates_->setObjectName(QStringLiteral("pickerCoordinates"));
    coordinates_->setStyleSheet(QStringLiteral("font-family: monospace; color: #3A404A;"));
    resolvingRow_ = new QWidget(panel_);
    auto *resolvingLayout = new QHBoxLayout(resolvingRow_);
    resolvingLayout->setContentsMargins(0, 0, 0, 0);
    resolvingLayout->setSpacing(8);
    resolvingLayout->addWidget(new BusySpinner(14, kPrimary, resolvingRow_));
    auto *lookingUp = new QLabel(i18n(QStringLiteral("location.picker.looking_up_address")), resolvingRow_);
    lookingUp->setObjectName(QStringLiteral("pickerLookingUp"));
    resolvingLayout->addWidget(lookingUp, 1);
    addressLabel_ = new QLabel(panel_);
    addressLabel_->setObjectName(QStringLiteral("pickerAddress"));
    addressLabel_->setWordWrap(true);
    addressLabel_->setStyleSheet(QStringLiteral("font-size: 14px;"));
    displayName_ = new QLabel(panel_);
    displayName_->setObjectName(QStringLiteral("pickerDisplayName"));
    displayName_->setWordWrap(true);
    displayName_->setStyleSheet(QStringLiteral("font-size: 12px; color: #6B7280;"));
    confirm_ = new QPushButton(materialGlyphIcon(kCheckGlyph, Qt::white, 18),
                               i18n(QStringLiteral("location.picker.confirm_button")), panel_);
    confirm_->setObjectName(QStringLiteral("pickerConfirm"));
    confirm_->setAccessibleName(i18n(QStringLiteral("location.picker.confirm_semantics")));
    confirm_->setMinimumHeight(48);
    confirm_->setCursor(Qt::PointingHandCursor);
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: #1E6FD9; color: white; border: none; border-radius: 12px;"
                                           " font-weight: 600; font-size: 15px; }"
                                           "QPushButton:disabled { background: #A9C4EC; }"));
    panelLayout->addWidget(title);
    panelLayout->addWidget(coordinates_);
    panelLayout->addWidget(resolvingRow_);
    panelLayout->addWidget(addressLabel_);
    panelLayout->addWidget(displayName_);
    panelLayout->addSpacing(6);
    panelLayout->addWidget(confirm_);

    QPointer<MapLocationPickerPage> page(this);
    // The cubit stores this callback and a running coroutine can keep the cubit alive after the
    // page is gone, hence the guarded pointer.
    cubit_->setCameraRequest([page](double latitude, double longitude) {
        if (page) page->map_->moveTo({latitude, longitude}, kPickZoom);
    });
    cubit_->listen(this, [this](const auto &, const auto &now) { render(now); });
    connect(map_, &TileMapWidget::tapped, this, [this](double latitude, double longitude) {
        detached(cubit_->tap(latitude, longitude), "[MapLocationPickerPage]");
    });
    connect(map_, &TileMapWidget::cameraChanged, this, [this](double latitude, double longitude, double, bool byGesture) {
        // Other camera moves must not reach gestureMoved: following a chosen suggestion would then
        // drop the address that the suggestion had just set.
        if (byGesture) cubit_->gestureMoved(latitude, longitude);
    });
    connect(map_, &TileMapWidget::tileFailed, this, [this] {
        // This flag is not part of the cubit's state, so no render follows from it and the note is
        // refreshed directly.
        tilesUnanswered_ = true;
        showServiceNote(cubit_->state());
    });
    connect(map_, &TileMapWidget::tileArrived, this, [this] {
        // Tiles arrive often, so the note and the layout are redone only for the first one after a
        // failure.
        if (!tilesUnanswered_) return;
        tilesUnanswered_ = false;
        showServiceNote(cubit_->state());
    });
    // textEdited fires for the user's typing but not for setText or clear. Text written by render
    // therefore starts no search, and code that empties the field has to call searchEdited itself.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) { cubit_->searchEdited(text); });
    search_->installEventFilter(this);
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        cubit_->searchEdited(QString());
    });
    connect(suggestions_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Rows match the state's suggestions by index because render adds them in that order. The
        // row is read before the choice is made, since the render that follows clears the list and
        // deletes the item.
        const int row = suggestions_->row(item);
        const auto &places = cubit_->state().suggestions;
        if (row >= 0 && row < places.size()) cubit_->chooseSuggestion(places.at(row));
    });
    connect(back_, &QToolButton::clicked, this, [this] { leave(); });
    connect(locate_, &QToolButton::clicked, this, [this] { locate(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });

    // Fills the widgets from the starting state, so the page does not have to wait for a change to
    // show the right texts.
    render(cubit_->state());
    raise();
    // Later entries end up above earlier ones, so where space is short the panel covers the note
    // and the list. The map stays below them all.
    for (QWidget *overlay : {static_cast<QWidget *>(back_), static_cast<QWidget *>(searchBox_),
                             static_cast<QWidget *>(suggestions_), static_cast<QWidget *>(serviceNote_),
                             static_cast<QWidget *>(locate_),
                             static_cast<QWidget *>(panel_)})
        overlay->raise();
}

// A coroutine still waiting may hold the cubit longer than the page does. Closing it makes that
// coroutine stop at its next check instead of changing the state.
MapLocationPickerPage::~MapLocationPickerPage() { cubit_->close(); }

void MapLocationPickerPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A page that is hidden and shown again does not repeat the opening lookup.
    if (started_) return;
    started_ = true;
    // The first lookup waits for the first frame.
    QPointer<MapLocationPickerPage> page(this);
    QTimer::singleShot(0, this, [page] {
        if (page) detached(page->cubit_->lookUpPin(), "[MapLocationPickerPage]");
    });
}

// Escape belongs to the search field while it has the focus: it clears the text, and an empty
// field gives the focus back to the map. The picker itself is left only by Back.
bool MapLocationPickerPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape with a modifier held is left to the normal handling.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (!search_->text().isEmpty() || cubit_->state().showSuggestions) {
                // The first Escape empties the field and, through the cubit, closes the list; a
                // second one finds nothing to clear and moves the focus.
                search_->clear();
                cubit_->searchEdited(QString());
            } else {
                map_->setFocus(Qt::ShortcutFocusReason);
            }
            // Reports the key as handled, so it goes neither to the field nor on to the page's
            // parents.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MapLocationPickerPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

// Places everything by hand, from the top down and then from the bottom up. It runs on each resize
// and at the end of each render, because list, note and panel change height with their content.
void MapLocationPickerPage::layoutOverlays() {
    constexpr int margin = 16;
    map_->setGeometry(rect());
    back_->move(margin, margin);
    // With the margin of 16, the 44 wide back button and a gap of 10 the search starts at x = 70.
    const int searchLeft = margin + back_->width() + 10;
    // A page 400 wide leaves 400 - 70 - 16 = 314 for the search box. At 1000 the 914 left are cut
    // to 560, and on a very narrow page the box keeps at least 120.
    const int searchWidth = std::min(width() - searchLeft - margin, 560);
    searchBox_->setGeometry(searchLeft, margin, std::max(120, searchWidth), 44);
    // Rows as wide as the list, so a long name is cut with an ellipsis, and up to five of them as
    // tall as they are drawn, so both lines of each show whole.
    const int rows = suggestions_->count();
    // The frame is counted on both sides, once for the width of the rows and once for the height
    // of the list.
    const int frame = 2 * suggestions_->frameWidth();
    const int rowWidth =
        searchBox_->width() - frame - (rows > 5 ? suggestions_->verticalScrollBar()->sizeHint().width() : 0);
    int listHeight = frame;
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem *item = suggestions_->item(row);
        // The hint set by an earlier layout would be returned as the row's size, so it is cleared
        // first to measure the natural height again.
        item->setSizeHint({});
        const int height = suggestions_->sizeHintForRow(row);
        item->setSizeHint({rowWidth, height});
        // Only the first five rows add to the height; further ones are reached by scrolling, which
        // is why the row width above leaves room for the scroll bar.
        if (row < 5) listHeight += height;
    }
    // The offset of 50 is the box height of 44 plus a gap of 6, so the list begins at y = 66.
    suggestions_->setGeometry(searchLeft, margin + 50, searchBox_->width(), listHeight);
    // The note stands under the search and its list, never over the controls below.
    const int noteTop = margin + 50 + (!suggestions_->isHidden() ? suggestions_->height() + 6 : 0);
    // The width is fixed before adjustSize so that the wrapped text settles the height. The note's
    // top is 66 without a list; below a list 200 high it is 16 + 50 + 200 + 6 = 272. The test uses
    // isHidden because isVisible would also be false while the page itself is not yet shown.
    serviceNote_->setFixedWidth(searchBox_->width());
    serviceNote_->adjustSize();
    serviceNote_->move(searchLeft, noteTop);
    const int panelWidth = std::min(width(), 640);
    // As with the note, the width comes first and the height follows from the wrapped labels.
    panel_->setFixedWidth(panelWidth);
    panel_->adjustSize();
    // Centred on the lower edge: on a page 1000 wide the panel is 640 wide and starts at x = 180.
    panel_->move((width() - panelWidth) / 2, height() - panel_->height());
    // Comes last because the button stands 12 above the panel, whose position is known only now.
    locate_->move(width() - margin - locate_->width(), panel_->y() - 12 - locate_->height());
}

// Brings all the widgets in line with one state, whichever field changed. Nothing is compared with
// the state before it, so new fields only need to be applied here.
void MapLocationPickerPage::render(const MapLocationPickerState &state) {
    using namespace map_picker_detail;
    map_->moveMarker(pin_, {state.latitude, state.longitude});

    // While the user types, the state already holds the same text and the field is left alone;
    // setText would move the cursor to the end. The texts differ when a suggestion was chosen, and
    // then its short label is written into the field.
    if (!settingSearch_ && search_->text() != state.searchText) {
        settingSearch_ = true;
        search_->setText(state.searchText);
        settingSearch_ = false;
    }
    clear_->setVisible(!search_->text().isEmpty());
    searchIcon_->setVisible(!state.searching);
    searchSpinner_->setVisible(state.searching);

    // The list is rebuilt on each state, so item pointers must not be kept from one render to the
    // next. The order has to stay that of the state, because a click is resolved by its row
    // number.
    suggestions_->clear();
    for (const auto &place : state.suggestions) {
        // Giving the list as parent already adds the item to it. The label has two lines, the
        // short label above the full display name.
        auto *item = new QListWidgetItem(place.shortLabel() + QLatin1Char('\n') + place.displayName, suggestions_);
        item->setIcon(materialGlyphIcon(kPlaceGlyph, QColor(0x6B, 0x72, 0x80), 20));
        item->setData(Qt::AccessibleTextRole, place.displayName);
        item->setToolTip(place.displayName);
    }
    suggestions_->setVisible(state.showSuggestions);

    locate_->setEnabled(!state.locating);
    // The empty icon clears the middle of the button for the spinner.
    locate_->setIcon(state.locating ? QIcon() : materialGlyphIcon(kMyLocationGlyph, QColor(0x22, 0x26, 0x2E), 22));
    locateSpinner_->setVisible(state.locating);

    // While an address is looked up, a waiting text stands in place of the coordinates.
    const QString coordinates = state.resolving ? i18n(QStringLiteral("location.picker.resolving"))
                                                : sixDecimals(state.latitude, state.longitude);
    coordinates_->setText(coordinates);
    coordinates_->setAccessibleName(i18n(QStringLiteral("location.picker.coordinates_label")) + QStringLiteral(": ") +
                                    coordinates);
    resolvingRow_->setVisible(state.resolving);
    // The address is read below only when this is true, which guards the access to the optional
    // value.
    const bool withAddress = !state.resolving && state.address.has_value();
    addressLabel_->setVisible(withAddress);
    displayName_->setVisible(withAddress && !state.address->displayName.isEmpty());
    if (withAddress) {
        addressLabel_->setText(state.address->shortLabel());
        addressLabel_->setAccessibleName(i18n(QStringLiteral("location.picker.address_label")) + QStringLiteral(": ") +
                                         state.address->shortLabel());
        // At most two lines of the display name.
        const QFontMetrics metrics(displayName_->font());
        // Before the first layout the label may still be very narrow, so at least 100 pixels are
        // assumed for measuring.
        const int width = std::max(100, displayName_->width());
        QString shown = state.address->displayName;
        // Text that wraps to more than two lines is cut to two label widths less four average
        // characters, as word wrapping leaves part of the first line unused. With a width of 300
        // and characters of 7 that is 600 - 28 = 572 pixels.
        if (metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, shown).height() > 2 * metrics.lineSpacing())
            shown = metrics.elidedText(shown, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
        displayName_->setText(shown);
    }
    // Confirming waits for the lookup, so its address can go into the result. A pin without an
    // address can still be confirmed once nothing is being looked up.
    confirm_->setEnabled(!state.resolving);
    // Has to come last: it ends in layoutOverlays, which measures the texts and visibility set
    // above.
    showServiceNote(state);
}

// Gathers one line per failing service, so failed tiles and a failed search give a note of two
// lines, and no failure hides it.
void MapLocationPickerPage::showServiceNote(const MapLocationPickerState &state) {
    QStringList lines;
    if (tilesUnanswered_) lines << i18n(QStringLiteral("location.picker.tiles_unavailable"));
    if (state.searchUnanswered) lines << i18n(QStringLiteral("location.picker.search_unavailable"));
    // A lookup under way may still succeed, so the failure of the one before it is not shown
    // meanwhile.
    if (state.addressUnanswered && !state.resolving) lines << i18n(QStringLiteral("location.picker.address_unavailable"));
    serviceNote_->setText(lines.join(QLatin1Char('\n')));
    serviceNote_->setVisible(!lines.isEmpty());
    // Runs even when the note is hidden, since render relies on this call to lay out the list and
    // the panel too.
    layoutOverlays();
}

// The result is copied out before the signal, and the page is checked after it, because a receiver
// may delete the page while handling it.
void MapLocationPickerPage::confirm() {
    if (cubit_->state().resolving) return;
    const PickedLocation result = cubit_->picked();
    QPointer<MapLocationPickerPage> page(this);
    Q_EMIT picked(result);
    if (page) leave();
}

// Closes the cubit before the page is removed, so answers still on their way no longer change the
// state. Without a navigator around it the page stays where it is, with its cubit closed.
void MapLocationPickerPage::leave() {
    cubit_->close();
    if (auto *navigator = Navigator::of(this)) navigator->removePage(this);
}

void MapLocationPickerPage::locate() {
    QPointer<MapLocationPickerPage> page(this);
    auto cubit = cubit_;
    // Page and cubit are passed as parameters and not captured: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    // The shared pointer keeps the cubit alive until locate has finished.
    detached([](QPointer<MapLocationPickerPage> page, std::shared_ptr<MapLocationPickerCubit> cubit) -> QCoro::Task<> {
        const LocateOutcome outcome = co_await cubit->locate();
        // The page may have gone while the permission or the position was awaited.
        if (!page) co_return;
        switch (outcome) {
        case LocateOutcome::deniedFirstTime: page->showPermissionDialog(false); break;
        case LocateOutcome::deniedPermanently: page->showPermissionDialog(true); break;
        case LocateOutcome::serviceDisabled:
            AppMessage::warning(page, i18n(QStringLiteral("location.picker.services_disabled")));
            break;
        // A moved pin has already been drawn by render; a missing position or a closed cubit shows
        // no message.
        default: break;
        }
    }(page, cubit), "[MapLocationPickerPage]");
}

// The flag selects the message and also decides whether the dialog offers the button to the system
// settings.
void MapLocationPickerPage::showPermissionDialog(bool permanent) {
    showLocationPermissionDialog(this,
                                 {QStringLiteral("location.picker.permission.title"),
                                  permanent ? QStringLiteral("location.picker.permission.permanent_message")
                                            : QStringLiteral("location.picker.permission.temporary_message"),
                                  QStringLiteral("location.picker.permission.skip")},
                                 permanent);
}

} // namespace location

#include "moc_map_location_picker_page.cpp"
