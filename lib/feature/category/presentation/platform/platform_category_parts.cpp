/*
 * Builds the ready-made widgets of the category screens from plain data and callbacks. Small
 * helpers make styled labels, glyphs and sidebar rows, and the widget constructors assemble them
 * into layouts, with Qt parents owning the children. User actions leave through the std::function
 * callbacks given at construction, and an empty callback is skipped. State comes back in through
 * setters such as setExpanded, setView, setImage and setValue, so a click on a card, filter row or
 * switch reports a wish and the owner must call the setter to show the outcome.
 */
#include "feature/category/presentation/platform/platform_category_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace category {

namespace platform_category_parts_detail {

// These code points lie in Unicode's private use area, so they turn into icons only when drawn
// with the Material Icons font, as platformGlyph and materialGlyphIcon do. In an ordinary text
// font they have no agreed shape.
constexpr QChar kPartsEditGlyph{0xE3C9};
constexpr QChar kPartsDeleteGlyph{0xE872};
constexpr QChar kPartsChevronGlyph{0xE5CC};
constexpr QChar kPartsDotGlyph{0xE061};  // fiber_manual_record
constexpr QChar kPartsFolderGlyph{0xE2C7};
constexpr QChar kPartsAddPhotoGlyph{0xE43E};
constexpr QChar kPartsCloseGlyph{0xE5CD};
constexpr QChar kPartsAddGlyph{0xE145};
constexpr QChar kPartsSearchGlyph{0xE8B6};

// Any status other than active gets the grey, so a value added to the enum later would look
// inactive here.
QColor partsStatusColour(Status status) {
    return status == Status::active ? QColor(0x2E, 0x7D, 0x32) : QColor(0x9E, 0x9E, 0x9E);
}

// Shared maker of the text labels. The colour goes into the style sheet as its #rrggbb name, which
// carries no alpha, so a translucent colour would come out opaque. Names and descriptions ask for
// oneLine because their length is up to the data.
QLabel *partsText(const QString &value, int px, int weight, const QColor &colour, QWidget *parent, bool oneLine = false) {
    auto *label = oneLine ? new OneLineLabel(value, parent) : new QLabel(value, parent);
    // Its whole width while there is room, cut with an ellipsis when there is not.
    if (oneLine) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(colour.name())
                             .arg(px)
                             .arg(weight));
    return label;
}

QString partsProductsText(int count) { return QString::number(count) + QStringLiteral(" products"); }

// A sidebar choice that stays marked while selected. The disabled rule reuses the checked text
// colour because setView disables the row of the current view: that row is checked and disabled at
// once and must still look selected rather than greyed out.
QPushButton *partsSidebarRow(const QString &label, const QString &name, QWidget *parent) {
    auto *row = new QPushButton(label, parent);
    row->setObjectName(name);
    row->setCursor(Qt::PointingHandCursor);
    // A checkable button flips its own mark on a click, before the clicked handler runs. The mark
    // therefore matches the real filter or view only after the owner has called setView again.
    row->setCheckable(true);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px;"
                                      " background: transparent; color: #424242; }"
                                      " QPushButton:checked { background: %1; color: %2; font-weight: 700; }"
                                      " QPushButton:disabled { color: %2; }")
                           .arg(AppColorScheme::light().primaryContainer.name(), AppColorScheme::light().onPrimaryContainer.name()));
    return row;
}

} // namespace platform_category_parts_detail

using namespace platform_category_parts_detail;

// Sets the icon font on the label itself and leaves font-size out of the style sheet, so the pixel
// size given here is the one that counts. Without a parent the caller has to place the label or
// hand it on.
QLabel *platformGlyph(QChar glyph, int size, const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(QString(glyph), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

QLabel *sectionTitle(const QString &value, QWidget *parent) {
    // Upper-casing happens here, so callers may pass either form: "Overview" is shown as
    // "OVERVIEW".
    auto *label = partsText(value.toUpper(), 12, 700, QColor(0x61, 0x61, 0x61), parent);
    label->setObjectName(QStringLiteral("platformSectionTitle"));
    return label;
}

// --- StatChip ---

StatChip::StatChip(const QString &label, const QString &value, const QColor &colour, QChar icon, QWidget *parent)
    : QFrame(parent), label_(label), value_(value) {
    // The style sheet below selects by this object name, so the two must change together. The id
    // selector also keeps the background and rounding off the child labels, which a sheet without
    // a selector would pass on to them.
    setObjectName(QStringLiteral("platformStatChip"));
    QColor soft = colour;
    // An alpha of 28 out of 255 is about 11 percent, which gives a pale tint of the same colour
    // that the icon and the value use at full strength.
    soft.setAlpha(28);
    setStyleSheet(QStringLiteral("#platformStatChip { background: rgba(%1,%2,%3,%4); border-radius: 14px; }")
                      .arg(soft.red())
                      .arg(soft.green())
                      .arg(soft.blue())
                      .arg(soft.alpha()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(6);
    row->addWidget(platformGlyph(icon, 15, colour, this));
    auto *valueLabel = partsText(value, 13, 700, colour, this);
    valueLabel->setObjectName(QStringLiteral("statValue"));
    row->addWidget(valueLabel);
    auto *name = partsText(label, 12, 500, QColor(0x55, 0x55, 0x55), this);
    name->setObjectName(QStringLiteral("statLabel"));
    row->addWidget(name);
}

// --- cards ---

QWidget *CategoryCardBase::iconBox(const CategoryModel &category, int size) {
    // An address that is unset and one that is an empty string are treated alike: both go to the
    // folder glyph below, so no image is requested for them.
    if (category.iconUrl && !category.iconUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.width = size;
        options.height = size;
        // The glyph takes two thirds of the box in whole numbers, multiplied first so the division
        // loses little: 32 gives 64 / 3 = 21 and 40 gives 80 / 3 = 26. The same glyph stands in
        // for a failed load and for a missing address, so both cases look the same.
        options.errorWidget = platformGlyph(kPartsFolderGlyph, size * 2 / 3, QColor(0x9E, 0x9E, 0x9E));
        auto *image = new AppNetworkImage(*category.iconUrl, options, this);
        image->setFixedSize(size, size);
        return image;
    }
    auto *fallback = platformGlyph(kPartsFolderGlyph, size * 2 / 3, QColor(0x9E, 0x9E, 0x9E), this);
    // Fixed to the same square as the image, so names line up between cards with and without a
    // picture.
    fallback->setFixedSize(size, size);
    return fallback;
}

QHBoxLayout *CategoryCardBase::nameRow(const QString &name, bool active) {
    // The layout is made without a parent. The caller must add it to its own layout, which then
    // takes ownership; the labels in it already belong to the card.
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *label = partsText(name, 14, 600, QColor(0x21, 0x21, 0x21), this, true);
    label->setObjectName(QStringLiteral("categoryName"));
    row->addWidget(label);
    row->addWidget(platformGlyph(kPartsDotGlyph, 8, partsStatusColour(active ? Status::active : Status::inactive), this));
    // Takes up the spare width at the end, which keeps the dot right beside the name instead of at
    // the far edge.
    row->addStretch(1);
    return row;
}

QWidget *CategoryCardBase::badge(const QString &value, const QColor &colour, const QString &name) {
    // The result is a QLabel even though the return type is QWidget. NodeCard relies on this when
    // it casts its toggle badge back, so another widget type here would break that cast.
    auto *label = new QLabel(value, this);
    label->setObjectName(name);
    QColor soft = colour;
    soft.setAlpha(30);
    label->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,%5); border-radius: 6px; padding: 1px 6px;"
                                        " font-size: 11px; font-weight: 600;")
                             .arg(colour.name())
                             .arg(soft.red())
                             .arg(soft.green())
                             .arg(soft.blue())
                             .arg(soft.alpha()));
    return label;
}

QWidget *CategoryCardBase::actions(Action onEdit, Action onDelete) {
    // Fills edit_ and delete_, so editButton() and deleteButton() return null until this has run.
    // Each card calls it once in its constructor; a second call would leave the pointers on the
    // newer pair.
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The action is taken by value so that it can be moved on into the button's own handler, where
    // it lives as long as the button does.
    const auto make = [box](QChar glyph, const QString &label, const QString &name, const QColor &colour, Action action) {
        auto *button = new QPushButton(label, box);
        button->setObjectName(name);
        button->setIcon(materialGlyphIcon(glyph, colour, 16));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 4px 6px;"
                                             " font-size: 12px; } QPushButton:hover { background: #F0F0F0; border-radius: 6px; }")
                                  .arg(colour.name()));
        QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
            // Calling an empty std::function throws, so a card built without an edit or delete
            // action just ignores the click.
            if (action) action();
        });
        return button;
    };
    edit_ = make(kPartsEditGlyph, QStringLiteral("Edit"), QStringLiteral("categoryEdit"), AppColorScheme::light().primary, std::move(onEdit));
    delete_ = make(kPartsDeleteGlyph, QStringLiteral("Delete"), QStringLiteral("categoryDelete"), AppColorScheme::light().error,
                   std::move(onDelete));
    row->addWidget(edit_);
    row->addWidget(delete_);
    return box;
}

NodeCard::NodeCard(const CategoryModel &category, bool hasChildren, bool expanded, bool isActive, const QColor &levelColour,
                   int depth, Action onToggle, Action onEdit, Action onDelete, QWidget *parent)
    : CategoryCardBase(parent), onToggle_(std::move(onToggle)) {
    // The level colour ties the card together: it paints the left border here, then the chevron or
    // dot, and the level badge.
    setObjectName(QStringLiteral("platformNodeCard"));
    setProperty("depth", depth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#platformNodeCard { background: white; border: 1px solid #E6E6E6; border-left: 3px solid %1;"
                                 " border-radius: 10px; }")
                      .arg(levelColour.name()));
    // Tests the member, because the constructor's parameter was already moved from in the
    // initializer list. The hand cursor is shown only where a click on the card does something.
    if (onToggle_) setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(8);
    // A card with children gets a chevron, a leaf gets a small dot. Both sit in the same 20 pixel
    // column, so the icons and names behind them start at the same place.
    chevron_ = hasChildren ? platformGlyph(kPartsChevronGlyph, 20, levelColour, this) : platformGlyph(kPartsDotGlyph, 8, levelColour, this);
    chevron_->setFixedWidth(20);
    row->addWidget(chevron_);
    row->addWidget(iconBox(category, 32));
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    // The dot follows the isActive argument and not category.status, so the caller decides what
    // counts as active for a node. CategoryListTile reads the status directly.
    column->addLayout(nameRow(category.name, isActive));
    auto *badges = new QHBoxLayout;
    badges->setSpacing(4);
    badges->addWidget(badge(QStringLiteral("L%1").arg(category.level), levelColour, QStringLiteral("levelBadge")));
    badges->addWidget(badge(partsProductsText(category.productCount), QColor(0x61, 0x61, 0x61), QStringLiteral("productBadge")));
    if (category.isFeatured) badges->addWidget(badge(QStringLiteral("Featured"), QColor(0xF5, 0x7F, 0x17), QStringLiteral("featuredBadge")));
    // toggleBadge_ stays null on a leaf. setExpanded uses that null as its sign that there is
    // nothing to open, so the badge must be made for cards with children and for no others.
    if (hasChildren) {
        // The cast is valid because badge() creates a QLabel. The pointer is kept so that
        // setExpanded can change the text in place.
        toggleBadge_ = static_cast<QLabel *>(badge(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"),
                                                   AppColorScheme::light().primary, QStringLiteral("toggleBadge")));
        badges->addWidget(toggleBadge_);
    }
    badges->addStretch(1);
    column->addLayout(badges);
    // The stretch factor of 1 gives the spare width to the text column, which pushes the edit and
    // delete buttons to the right edge.
    row->addLayout(column, 1);
    row->addWidget(actions(std::move(onEdit), std::move(onDelete)));
    // Comes last because it needs chevron_ and toggleBadge_ in place. The chevron was made in its
    // closed form, and this call turns it for a card that starts expanded.
    setExpanded(expanded);
}

void NodeCard::setExpanded(bool expanded) {
    // Changes only how this card looks; showing or hiding the child cards is up to the owner. On a
    // leaf both lines do nothing, so the dot is never swapped for a chevron.
    if (toggleBadge_) toggleBadge_->setText(expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    if (toggleBadge_) chevron_->setText(QString(expanded ? QChar(0xE5CF) : kPartsChevronGlyph));  // expand_more when open
}

void NodeCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // Counts as a click only if the left button is released inside the card, so dragging out
    // before letting go cancels it. Plain labels pass the mouse event up to the card, while the
    // edit and delete buttons keep theirs, so pressing those does not toggle the node as well. The
    // card does not flip itself: the owner answers with setExpanded.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onToggle_) onToggle_();
}

CategoryListTile::CategoryListTile(const CategoryModel &category, Action onEdit, Action onDelete, QWidget *parent)
    : CategoryCardBase(parent) {
    setObjectName(QStringLiteral("platformListTile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#platformListTile { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(iconBox(category, 40), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addLayout(nameRow(category.name, category.status == Status::active));
    // With no description the label is left out altogether, so the badges move up and no blank
    // line remains.
    if (category.description && !category.description->isEmpty()) {
        auto *description = partsText(*category.description, 12, 400, QColor(0x75, 0x75, 0x75), this, true);
        description->setObjectName(QStringLiteral("categoryDescription"));
        column->addWidget(description);
    }
    auto *badges = new QHBoxLayout;
    badges->setSpacing(4);
    const QColor grey(0x61, 0x61, 0x61);
    badges->addWidget(badge(QStringLiteral("L%1").arg(category.level), AppColorScheme::light().primary, QStringLiteral("levelBadge")));
    badges->addWidget(badge(partsProductsText(category.productCount), grey, QStringLiteral("productBadge")));
    badges->addWidget(badge(QStringLiteral("#%1").arg(category.sortOrder), grey, QStringLiteral("sortBadge")));
    if (category.isFeatured) badges->addWidget(badge(QStringLiteral("Featured"), QColor(0xF5, 0x7F, 0x17), QStringLiteral("featuredBadge")));
    badges->addStretch(1);
    column->addLayout(badges);
    // Keeps name, description and badges together at the top if the tile is given more height than
    // it needs, in line with the icon and buttons, which are aligned to the top too.
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(actions(std::move(onEdit), std::move(onDelete)), 0, Qt::AlignTop);
}

// --- DesktopSidebar ---

DesktopSidebar::DesktopSidebar(QLineEdit *searchField, Actions actions, QWidget *parent)
    : QFrame(parent), actions_(std::move(actions)), search_(searchField) {
    // The search field is made by the caller and must not be null, since it is used below without
    // a check. It becomes a child of the sidebar's search box, so it is destroyed together with
    // the sidebar unless it is moved to another parent first.
    setObjectName(QStringLiteral("platformSidebar"));
    setFixedWidth(260);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#platformSidebar { background: white; border-right: 1px solid #E6E6E6; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(8);
    column->addWidget(partsText(QStringLiteral("Categories"), 18, 700, QColor(0x21, 0x21, 0x21), this));
    column->addWidget(partsText(QStringLiteral("Platform-wide"), 12, 400, QColor(0x75, 0x75, 0x75), this));
    create_ = new QPushButton(QStringLiteral("New Category"), this);
    create_->setObjectName(QStringLiteral("sidebarCreate"));
    create_->setIcon(materialGlyphIcon(kPartsAddGlyph, Qt::white, 18));
    create_->setCursor(Qt::PointingHandCursor);
    create_->setMinimumHeight(40);
    create_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                          " font-weight: 700; }")
                               .arg(AppColorScheme::light().primary.name()));
    connect(create_, &QPushButton::clicked, this, [this] {
        if (actions_.create) actions_.create();
    });
    column->addSpacing(6);
    column->addWidget(create_);
    column->addSpacing(6);

    auto *searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("sidebarSearchBox"));
    // The box draws the grey rounded background, while the QLineEdit rule strips the field inside
    // of its own frame, so the glyph, field and clear button read as one control.
    searchBox->setStyleSheet(QStringLiteral("#sidebarSearchBox { background: #F5F5F5; border-radius: 10px; }"
                                            " QLineEdit { border: none; background: transparent; padding: 6px 0; }"));
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 0, 4, 0);
    searchRow->addWidget(platformGlyph(kPartsSearchGlyph, 18, QColor(0x75, 0x75, 0x75), searchBox));
    // Moves the caller's field into the box. From here on Qt's parent chain owns it, so the caller
    // must not delete it after the sidebar is gone.
    search_->setParent(searchBox);
    search_->setPlaceholderText(QStringLiteral("Search…"));
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(searchBox);
    clear_->setObjectName(QStringLiteral("sidebarSearchClear"));
    clear_->setIcon(materialGlyphIcon(kPartsCloseGlyph, QColor(0x75, 0x75, 0x75), 16));
    clear_->setAutoRaise(true);
    // Hidden until setView reports a non-empty search text. Clearing the field does not hide the
    // button by itself; the next setView does.
    clear_->hide();
    searchRow->addWidget(clear_);
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();  // the field's change searches with the empty text
    });
    column->addWidget(searchBox);

    column->addSpacing(10);
    column->addWidget(sectionTitle(QStringLiteral("STATUS"), this));
    all_ = partsSidebarRow(QStringLiteral("All statuses"), QStringLiteral("sidebarAll"), this);
    active_ = partsSidebarRow(QStringLiteral("Active only"), QStringLiteral("sidebarActive"), this);
    inactive_ = partsSidebarRow(QStringLiteral("Inactive only"), QStringLiteral("sidebarInactive"), this);
    // The empty optional stands for no filter at all, which is how "All statuses" differs from the
    // two rows that carry a Status. statusButton maps the same values back to the buttons, so both
    // places must agree.
    for (const auto &entry : {std::pair{all_, std::optional<Status>()}, std::pair{active_, std::optional(Status::active)},
                              std::pair{inactive_, std::optional(Status::inactive)}}) {
        QPushButton *button = entry.first;
        // Copied out and captured by value, since the handler runs long after the list in the loop
        // has gone.
        const std::optional<Status> value = entry.second;
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, value] {
            if (actions_.applyStatusFilter) actions_.applyStatusFilter(value);
        });
    }
    column->addSpacing(10);
    column->addWidget(sectionTitle(QStringLiteral("VIEW"), this));
    tree_ = partsSidebarRow(QStringLiteral("Tree"), QStringLiteral("sidebarTree"), this);
    list_ = partsSidebarRow(QStringLiteral("List"), QStringLiteral("sidebarList"), this);
    // Both rows run the same toggle and do not say which view is wanted. This works because
    // setView disables the row of the current view, leaving only the other one to click.
    for (auto *button : {tree_, list_}) {
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this] {
            if (actions_.toggleView) actions_.toggleView();
        });
    }
    column->addSpacing(10);
    overview_ = new QWidget(this);
    overview_->setObjectName(QStringLiteral("sidebarOverview"));
    auto *overviewColumn = new QVBoxLayout(overview_);
    overviewColumn->setContentsMargins(0, 0, 0, 0);
    overviewColumn->setSpacing(4);
    overviewColumn->addWidget(sectionTitle(QStringLiteral("Overview"), overview_));
    // The lines start empty and get their text in setView, which addresses them by index. The
    // order is total, active, featured, pages, and the object names below follow it.
    for (auto &row : overviewRows_) {
        row = partsText({}, 13, 500, QColor(0x42, 0x42, 0x42), overview_);
        overviewColumn->addWidget(row);
    }
    overviewRows_[0]->setObjectName(QStringLiteral("overviewTotal"));
    overviewRows_[1]->setObjectName(QStringLiteral("overviewActive"));
    overviewRows_[2]->setObjectName(QStringLiteral("overviewFeatured"));
    overviewRows_[3]->setObjectName(QStringLiteral("overviewPages"));
    column->addWidget(overview_);
    column->addStretch(1);
}

QPushButton *DesktopSidebar::statusButton(std::optional<Status> status) const {
    // No status gives the "All statuses" row; a status other than active gives the inactive row.
    if (!status) return all_;
    return *status == Status::active ? active_ : inactive_;
}

void DesktopSidebar::setView(const QString &search, std::optional<Status> filter, bool tree, std::optional<Overview> overview) {
    // Brings the whole sidebar in line with the given state. setChecked does not emit clicked, so
    // none of these calls runs applyStatusFilter or toggleView, and the owner can call this from
    // inside those callbacks without a loop. With an empty search, the filter set to active and
    // tree true, the clear button is hidden, only "Active only" is checked among the statuses, and
    // Tree is checked but disabled while List can be clicked.
    clear_->setVisible(!search.isEmpty());
    all_->setChecked(!filter);
    // Comparing an empty optional with a value gives false, so with no filter both status rows are
    // cleared and only all_ is checked.
    active_->setChecked(filter == Status::active);
    inactive_->setChecked(filter == Status::inactive);
    tree_->setChecked(tree);
    list_->setChecked(!tree);
    tree_->setEnabled(!tree);
    list_->setEnabled(tree);
    overview_->setVisible(bool(overview));
    // The lines keep their old texts while the block is hidden; they are written anew before it
    // matters, whenever an overview is given.
    if (!overview) return;
    overviewRows_[0]->setText(QStringLiteral("Total loaded: ") + overview->total);
    overviewRows_[1]->setText(QStringLiteral("Active: %1").arg(overview->active));
    overviewRows_[2]->setText(QStringLiteral("Featured: %1").arg(overview->featured));
    // The page line is optional on its own: without a page text it is hidden and the other three
    // lines stay.
    overviewRows_[3]->setVisible(bool(overview->pages));
    if (overview->pages) overviewRows_[3]->setText(QStringLiteral("Pages: ") + *overview->pages);
}

// --- ShimmerList ---

ShimmerList::ShimmerList(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("platformShimmer"));
    // One loop rises from 0 to 1 and falls back to 0. Start and end are equal, so the endless
    // repeat shows no jump.
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.0);
    pulse_->setDuration(2400);  // 1200 ms each way
    // The easing covers the whole loop and not each half. At 600 of 2400 ms the progress of 0.25
    // is eased to 0.125, a quarter of the way to the key at 0.5, so the value is 0.25.
    pulse_->setEasingCurve(QEasingCurve::InOutQuad);
    pulse_->setLoopCount(-1);
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments, and
    // each new value then asks for a repaint.
    connect(pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    pulse_->start();
}

void ShimmerList::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the pulse from 0..1 to an opacity from 0.3 to 0.7, so the rows fade but do not vanish.
    // A value of 0.25 gives 0.3 + 0.1 = 0.4.
    painter.setOpacity(0.3 + 0.4 * pulse_->currentValue().toDouble());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
    for (int i = 0; i < 8; ++i) {
        // Rows are 68 high with a gap of 8, so row 2 starts at 152 and the last ends at 7 * 76 +
        // 68 = 600. sizeHint works out the same 600 from its own copy of these numbers, so change
        // them together.
        const int top = i * (68 + 8);
        painter.drawRoundedRect(QRect(0, top, width(), 68), 10, 10);
        painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
        painter.drawRoundedRect(QRect(14, top + 14, 40, 40), 8, 8);
        // The title bar's width cycles through 120, 150 and 180 from row to row, which makes the
        // placeholder look like names of different length. It starts at 66, which is 12 past the
        // icon square's right edge (14 + 40).
        painter.drawRoundedRect(QRect(66, top + 20, 120 + 30 * (i % 3), 12), 4, 4);
        painter.drawRoundedRect(QRect(66, top + 40, 80, 9), 4, 4);
        // Back to the lighter grey for the next row's background, since the brush carries over to
        // the next pass of the loop.
        painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
    }
}

// --- ImagePickerTile ---

ImagePickerTile::ImagePickerTile(const QString &label, const QString &placeholder, std::function<void()> onPick,
                                 std::function<void()> onRemove, QWidget *parent)
    : QFrame(parent), onPick_(std::move(onPick)), placeholderText_(placeholder) {
    setObjectName(QStringLiteral("platformImageTile"));
    setFixedHeight(96);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#platformImageTile { background: #F5F5F5; border: 1px dashed #BDBDBD; border-radius: 12px; }"));
    // The caption, remove button and badge are placed by hand in place() and not by a layout,
    // because they lie on top of the picture.
    caption_ = new QLabel(label, this);
    caption_->setObjectName(QStringLiteral("imageTileLabel"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,110); font-size: 11px; font-weight: 600;"
                                           " border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;"));
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("imageTileRemove"));
    remove_->setIcon(materialGlyphIcon(kPartsCloseGlyph, Qt::white, 14));
    remove_->setFixedSize(24, 24);
    remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); border: none; border-radius: 12px; }"));
    // Only reports the click. The picture stays until the owner calls setImage with the new state.
    connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove) onRemove();
    });
    new_ = new QLabel(QStringLiteral("NEW"), this);
    new_->setObjectName(QStringLiteral("imageTileNew"));
    new_->setStyleSheet(QStringLiteral("color: white; background: #2E7D32; border-radius: 6px; padding: 1px 6px; font-size: 10px;"
                                       " font-weight: 700;"));
    // Must stay at the end: it runs place(), which uses caption_, remove_ and new_ without a
    // check. shownKey_ is still empty here and differs from "placeholder:", so the placeholder is
    // built on this first call.
    setImage(std::nullopt, std::nullopt, false);
}

void ImagePickerTile::setImage(const std::optional<QString> &existingUrl, const std::optional<QString> &pickedFile, bool isNew) {
    // An empty address counts as no address. A picked file wins over an address, so the tile shows
    // the new choice while the old image is still set.
    const bool hasUrl = existingUrl && !existingUrl->isEmpty();
    const QString kind = pickedFile ? QStringLiteral("file") : hasUrl ? QStringLiteral("url") : QStringLiteral("placeholder");
    // Names what is on show, with the kind in front so that a file and an address with the same
    // text stay distinct. When the key has not changed the picture widget is kept, so repeated
    // calls do not load or decode the image again.
    const QString key = kind + QLatin1Char(':') + (pickedFile ? *pickedFile : hasUrl ? *existingUrl : QString());
    if (key != shownKey_) {
        shownKey_ = key;
        // Deleted at once so that the old and new picture never overlap. The QPointer turns null
        // by itself when the widget goes, so no stale pointer is left behind.
        if (picture_) delete picture_.data();
        QWidget *next = nullptr;
        if (kind == QLatin1String("file")) {
            auto *label = new QLabel(this);
            label->setObjectName(QStringLiteral("imageTilePicked"));
            label->setAlignment(Qt::AlignCenter);
            // Fits the picture into 200 by 90 with its proportions kept: 800 by 600 becomes 120 by
            // 90, and 1000 by 200 becomes 200 by 40.
            label->setPixmap(QPixmap(*pickedFile).scaled(200, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            next = label;
        } else if (kind == QLatin1String("url")) {
            AppNetworkImage::Options options;
            options.fit = ImageFit::contain;
            next = new AppNetworkImage(*existingUrl, options, this);
        } else {
            auto *box = new QWidget(this);
            auto *column = new QVBoxLayout(box);
            // The bottom margin keeps the hint clear of the 20 pixel caption strip that place()
            // lays over the lower edge.
            column->setContentsMargins(0, 8, 0, 22);
            column->setSpacing(2);
            column->addWidget(platformGlyph(kPartsAddPhotoGlyph, 26, QColor(0x9E, 0x9E, 0x9E), box));
            auto *hint = partsText(placeholderText_, 11, 400, QColor(0x75, 0x75, 0x75), box);
            hint->setObjectName(QStringLiteral("imageTilePlaceholder"));
            hint->setAlignment(Qt::AlignCenter);
            column->addWidget(hint);
            next = box;
        }
        // Lets clicks fall through to the tile, so its mouseReleaseEvent opens the picker
        // whichever kind of picture is showing.
        next->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_ = next;
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        next->show();
    }
    shows_ = kind;
    remove_->setVisible(kind != QLatin1String("placeholder"));
    // Set on each call, outside the key check, because the badge can change while the picture
    // stays the same.
    new_->setVisible(isNew);
    place();
}

void ImagePickerTile::place() {
    // Leaves 2 pixels on each side so that the dashed border stays visible. At a height of 96 the
    // picture is 92 high and the caption starts at 76.
    if (picture_) picture_->setGeometry(rect().adjusted(2, 2, -2, -2));
    caption_->setGeometry(0, height() - 20, width(), 20);
    // Measured from the right edge, so it has to be worked out again on each resize: at a width of
    // 200 the 24 wide button lands at 200 - 24 - 6 = 170.
    remove_->move(width() - remove_->width() - 6, 6);
    new_->adjustSize();
    new_->move(8, 8);
    // A newly made picture is the topmost child and would cover the others, so the overlays are
    // lifted again each time. The last one raised ends on top.
    caption_->raise();
    remove_->raise();
    new_->raise();
}

void ImagePickerTile::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // With no layout in the tile, nothing else would move the picture and overlays to the new
    // size.
    place();
}

void ImagePickerTile::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // The caption and the NEW badge are plain labels and let the click through, while the remove
    // button keeps its own, so removing an image does not open the picker too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPick_) onPick_();
}

// --- ToggleCard ---

ToggleCard::ToggleCard(QChar icon, const QString &label, std::function<void(bool)> onChanged, QWidget *parent)
    : QFrame(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("platformToggleCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#platformToggleCard { background: #F7F7F7; border: 1px solid #E6E6E6; border-radius: 10px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(platformGlyph(icon, 18, AppColorScheme::light().primary, this));
    auto *name = partsText(label, 13, 500, QColor(0x21, 0x21, 0x21), this);
    name->setObjectName(QStringLiteral("toggleLabel"));
    row->addWidget(name, 1);
    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("toggleSwitch"));
    // A dynamic property read from outside this class, if a style looks for it; it does not alter
    // the checkbox's behaviour here.
    switch_->setProperty("variant", QStringLiteral("switch"));
    row->addWidget(switch_);
    // The switch shows the value it is given; a tap asks for the opposite.
    connect(switch_, &QCheckBox::clicked, this, [this](bool wanted) {
        // The checkbox has already flipped itself when clicked arrives, so this puts the old value
        // back. It must happen before the callback: onChanged_ may call setValue at once, and
        // restoring afterwards would undo that. If the switch is off, a tap arrives as true, the
        // switch returns to off, and onChanged_(true) is called.
        switch_->setChecked(!wanted);
        if (onChanged_) onChanged_(wanted);
    });
}

// Does not call onChanged_, since only clicked is connected and setChecked does not emit it. The
// owner can therefore answer a request with setValue without starting another.
void ToggleCard::setValue(bool value) { switch_->setChecked(value); }
bool ToggleCard::value() const { return switch_->isChecked(); }

void ToggleCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // Makes the rest of the card act like the switch. The value is not changed here, so !value()
    // is the opposite of what is shown, the same request a tap on the switch sends. A click the
    // switch handles itself does not arrive here, so one tap gives one request.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChanged_) onChanged_(!value());
}

} // namespace category

#include "moc_platform_category_parts.cpp"
