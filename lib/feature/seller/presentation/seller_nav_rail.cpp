/*
 * Builds and paints the desktop navigation rail: a header, a scrolling column of section items
 * under group headings, and a footer with the language and logout buttons. A click goes through
 * select() to the navigation cubit, whose listener brings the new index back to setSelectedIndex()
 * and so to the items; the click itself marks nothing. Permission guards hide and show most items,
 * and event filters let the headings follow them. The same filters retry the landing, which moves
 * a user without the overview to the first open page and stops once landed_ is set.
 */
#include "feature/seller/presentation/seller_nav_rail.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "feature/seller/presentation/seller_key_label.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_pos_gate.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/seller/presentation/seller_shell_dialogs.h"
#include "shared/language_picker.h"

#include <QEnterEvent>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace seller {

namespace {

constexpr int kItemHeight = 44;

QFont sized(QFont font, int px, QFont::Weight weight) {
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

// A Material glyph centred in `box`, or a small dot when the icon font is missing.
void paintGlyph(QPainter &p, const QRectF &box, QChar glyph, const QColor &color, int px) {
    const QString family = materialIconFontFamily();
    // Saved and restored so that the caller's pen, brush and font survive the glyph.
    p.save();
    p.setPen(color);
    if (family.isEmpty()) {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        // The radius is a sixth of the glyph size: 4 for a glyph of 24 px.
        p.drawEllipse(box.center(), px / 6.0, px / 6.0);
    } else {
        QFont font(family);
        font.setPixelSize(px);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, QString(glyph));
    }
    p.restore();
}

QColor railWithAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// A footer row: a leading glyph, a label and, for the language button, a chip at the end.
class FooterButton final : public QAbstractButton {
public:
    FooterButton(QChar glyph, QString labelKey, bool danger, bool withChip, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), labelKey_(std::move(labelKey)), danger_(danger), withChip_(withChip) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        refresh();
    }
    QString chipText() const {
        // A choice between two names: any code other than "km" shows as English.
        return currentLanguageCode() == QLatin1String("km") ? QStringLiteral("ខ្មែរ")
                                                                        : QStringLiteral("English");
    }
    QSize sizeHint() const override { return {DesktopNavRail::kWidth - 24, 42}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme c = AppColorScheme::light();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased edge inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor accent = danger_ ? c.error : c.onSurfaceVariant;
        if (underMouse() || hasFocus() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(railWithAlpha(danger_ ? c.error : c.primary, isDown() ? 0.14 : 0.08));
            p.drawRoundedRect(r, 10, 10);
        }
        paintGlyph(p, QRectF(10, (height() - 22) / 2.0, 22, 22), glyph_, accent, 20);
        double textRight = width() - 10;
        if (withChip_) {
            const QFont chipFont = sized(font(), 12, QFont::DemiBold);
            const QString chip = chipText();
            // The 16 px are 8 of padding on each side of the text.
            const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chip) + 16;
            const QRectF chipBox(width() - 10 - chipWidth, (height() - 22) / 2.0, chipWidth, 22);
            p.setPen(Qt::NoPen);
            p.setBrush(c.primaryContainer);
            p.drawRoundedRect(chipBox, 11, 11);
            p.setPen(c.onPrimaryContainer);
            p.setFont(chipFont);
            p.drawText(chipBox, Qt::AlignCenter, chip);
            // The label gives way to the chip. In a row 216 wide with a chip of 56, the chip
            // starts at 150, the label must end at 142, and 100 px remain from x 42 before the
            // text is elided.
            textRight = chipBox.left() - 8;
        }
        p.setPen(danger_ ? c.error : c.onSurface);
        p.setFont(sized(font(), 14, QFont::Medium));
        const QRectF textBox(42, 0, textRight - 42, height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    }
    void changeEvent(QEvent *event) override {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) refresh();
    }

private:
    void refresh() {
        setText(i18n(labelKey_));
        setAccessibleName(text());
        update();
    }

    QChar glyph_;
    QString labelKey_;
    bool danger_;
    bool withChip_;
};

// Shows a group's heading only while an item under it is shown: a cashier's rail has no empty
// "More tools". Owned by the heading, it hears the items' guards hide and show.
class RailHeadingWatch final : public QObject {
public:
    explicit RailHeadingWatch(QWidget *heading) : QObject(heading), heading_(heading) {}
    // Does not update the heading itself; call refresh() once the members are added, since a guard
    // may have hidden its item before the filter was installed.
    void watch(QWidget *member) {
        members_.append(member);
        member->installEventFilter(this);
    }
    void refresh() {
        // Deleted members leave null pointers and count as not shown, and a heading without
        // members is hidden.
        const bool any = std::any_of(members_.cbegin(), members_.cend(),
                                     [](const QPointer<QWidget> &member) {
                                         // Hidden by its guard, not merely not shown yet.
                                         return member && !(member->isHidden() && member->testAttribute(Qt::WA_WState_ExplicitShowHide));
                                     });
        heading_->setVisible(any);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent || event->type() == QEvent::Destroy)
            refresh();
        // The events are only observed, so they still reach the member.
        return QObject::eventFilter(watched, event);
    }

private:
    // A raw pointer is enough, because the heading is this object's parent and deletes it.
    QWidget *heading_;
    QList<QPointer<QWidget>> members_;
};

} // namespace

// --- SidebarItem ---

SidebarItem::SidebarItem(int index, int selectedIndex, QChar icon, QChar activeIcon, QString label, bool labelIsKey,
                         QWidget *trailing, QWidget *parent)
    : QAbstractButton(parent), index_(index), selectedIndex_(selectedIndex), icon_(icon), activeIcon_(activeIcon),
      label_(std::move(label)), labelIsKey_(labelIsKey), trailing_(trailing) {
    setObjectName(QStringLiteral("seller_rail_item_%1").arg(index_));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A label that is not a key is shown as it stands and stays the same in every language.
    setText(labelIsKey_ ? i18n(label_) : label_);
    setToolTip(text());
    setAccessibleName(text());
    if (trailing_) {
        // The item becomes the owner of the trailing widget and positions it in placeTrailing(),
        // without a layout.
        trailing_->setParent(this);
        // Lets a click on the badge fall through to the item, which would otherwise not be
        // triggered there.
        trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void SidebarItem::setSelectedIndex(int selectedIndex) {
    // The value is the selection of the whole rail, not this item's own index, and the rail sends
    // it to every item; the check saves a repaint when nothing changed.
    if (selectedIndex_ == selectedIndex) return;
    selectedIndex_ = selectedIndex;
    update();
}

QSize SidebarItem::sizeHint() const { return {DesktopNavRail::kWidth - 24, kItemHeight}; }
QSize SidebarItem::minimumSizeHint() const { return {80, kItemHeight}; }

void SidebarItem::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5);
    const bool selected = isSelected();
    // Selection wins over hover, press and focus: a selected item shows the same fill in all of
    // them, plus the 4 by 20 bar at its left edge.
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(railWithAlpha(c.primary, 0.16));
        p.drawRoundedRect(r, 10, 10);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(r.left(), r.center().y() - 10, 4, 20), 2, 2);
    } else if (hovered_ || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(railWithAlpha(c.primary, isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(r, 10, 10);
    }
    const QColor iconColor = selected ? c.primary : c.onSurfaceVariant;
    paintGlyph(p, QRectF(14, (height() - 22) / 2.0, 22, 22), selected ? activeIcon_ : icon_, iconColor, 20);

    double right = width() - 12;
    // Only a visible badge takes room from the label; with a hidden one the text may run to 12 px
    // from the right edge.
    if (trailing_ && trailing_->isVisible()) right = trailing_->geometry().left() - 6;
    p.setPen(selected ? c.onSurface : c.onSurfaceVariant);
    p.setFont(sized(font(), 14, selected ? QFont::Bold : QFont::Medium));
    const QRectF textBox(46, 0, right - 46, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

void SidebarItem::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void SidebarItem::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void SidebarItem::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    placeTrailing();
}

bool SidebarItem::event(QEvent *event) {
    // The trailing badge asks for new geometry when its text changes.
    if (event->type() == QEvent::LayoutRequest) placeTrailing();
    return QAbstractButton::event(event);
}

void SidebarItem::placeTrailing() {
    if (!trailing_) return;
    // The badge gets at most half the row's width and its full height. In a row of 216 by 44, a
    // hint of 30 by 18 is placed at x 176 and y 13, and the label then ends at x 170.
    const QSize hint = trailing_->sizeHint().boundedTo(QSize(width() / 2, height()));
    trailing_->setGeometry(width() - 10 - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
}

void SidebarItem::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    // The texts were translated when they were set, so a language change has to fetch all three
    // again; the badge is left to handle its own.
    if (event->type() == QEvent::LanguageChange) {
        setText(labelIsKey_ ? i18n(label_) : label_);
        setToolTip(text());
        setAccessibleName(text());
        update();
    }
}

// --- SidebarHeader ---

SidebarHeader::SidebarHeader(std::function<void()> onTap, QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("seller_rail_header"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(QStringLiteral("Orvane Inventory"));
    setAccessibleName(text());
    // The subtitle is kept only as the accessible description, and paintEvent draws it from there,
    // so the spoken and the painted text cannot differ.
    setAccessibleDescription(i18n(QStringLiteral("seller.sections.rail_subtitle")));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        // An empty callback is allowed and makes the header do nothing.
        if (onTap) onTap();
    });
}

QSize SidebarHeader::sizeHint() const { return {DesktopNavRail::kWidth, 76}; }

void SidebarHeader::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(20, (height() - 42) / 2.0, 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primary);
    p.drawRoundedRect(mark, 12, 12);
    paintGlyph(p, mark, QChar(0xE8D1), c.onPrimary, 24);
    p.setPen(c.onSurface);
    p.setFont(sized(font(), 16, QFont::Bold));
    // The two lines are 24 and 18 high, together the 42 of the mark beside them. They start at x
    // 74 and end 12 px before the right edge.
    const QRectF first(mark.right() + 12, mark.top() - 1, width() - mark.right() - 24, 24);
    p.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orvane Inventory"));
    p.setPen(c.onSurfaceVariant);
    p.setFont(sized(font(), 12, QFont::Medium));
    const QRectF second(first.left(), first.bottom(), first.width(), 18);
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, accessibleDescription());
}

void SidebarHeader::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // Only the subtitle is translated; the title is a fixed text.
    setAccessibleDescription(i18n(QStringLiteral("seller.sections.rail_subtitle")));
    update();
}

// --- SidebarFooter ---

SidebarFooter::SidebarFooter(std::function<void()> onLanguage, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("seller_rail_footer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(4);
    language_ = new FooterButton(QChar(0xE894), QStringLiteral("language.title"), false, true, this);
    language_->setObjectName(QStringLiteral("seller_language_button_rail"));
    logout_ = new FooterButton(QChar(0xE9BA), QStringLiteral("common.logout"), true, false, this);
    logout_->setObjectName(QStringLiteral("seller_logout_button_rail"));
    layout->addWidget(language_);
    layout->addWidget(logout_);
    // The footer learns of the pointer entering and leaving its buttons through this filter and
    // keeps the result in its two hover flags.
    language_->installEventFilter(this);
    logout_->installEventFilter(this);
    connect(language_, &QAbstractButton::clicked, this, [onLanguage = std::move(onLanguage)] {
        if (onLanguage) onLanguage();
    });
    connect(logout_, &QAbstractButton::clicked, this, [this] { confirmLogout(this); });
}

bool SidebarFooter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool inside = event->type() == QEvent::Enter;
        if (watched == language_) languageHovered_ = inside;
        if (watched == logout_) logoutHovered_ = inside;
    }
    // Passed on unhandled, because the buttons need the same events for their own hover painting.
    return QWidget::eventFilter(watched, event);
}

// --- DesktopNavRail ---

DesktopNavRail::DesktopNavRail(std::shared_ptr<SellerNavigationCubit> navigation, std::shared_ptr<AuthService> session,
                               std::function<void()> onLanguage,
                               std::function<QWidget *()> badge, QWidget *parent)
    : QWidget(parent), navigation_(std::move(navigation)) {
    setObjectName(QStringLiteral("DesktopNavRail"));
    setFixedWidth(kWidth);
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const AppColorScheme c = AppColorScheme::light();
    setStyleSheet(QStringLiteral("#DesktopNavRail { background-color: %1; border-right: 1px solid %2; }")
                      .arg(c.surfaceContainerLowest.name(), c.outlineVariant.name()));
    // Must be set before the items are built, since addItem() hands it to each new item as the
    // initial selection.
    selectedIndex_ = navigation_ ? navigation_->state() : 0;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new SidebarHeader([this] { select(section_index::overview); }, this);
    layout->addWidget(header_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("seller_rail_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("seller_rail_column"));
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(12, 4, 12, 12);
    items->setSpacing(2);

    platformShown_ = signedInAsAdmin(session);
    // Read when the rail is built, like the user type: a store is chosen at sign-in.
    const bool withStore = storeChosen(session);
    // Empty at first, so the first section that passes the checks opens a group whatever its group
    // is.
    std::optional<SellerRailGroup> group;
    RailHeadingWatch *heading = nullptr;
    QList<RailHeadingWatch *> headings;
    for (const SellerSection &section : sellerSections()) {
        if (section.adminOnly() && !platformShown_) continue;
        // A right held for the platform opens no store's page.
        if (section.needsStore() && !withStore) continue;
        // A heading is made at each change of group, so sections of one group must be neighbours
        // in the list. Skipped sections do not get this far, and a group with nothing but skipped
        // sections gets no heading.
        if (section.group != group) {
            group = section.group;
            // Cleared so that the items of a group without a title are not watched by the previous
            // group's heading.
            heading = nullptr;
            if (const auto title = railGroupTitle(section.group)) {
                auto *label = new KeyLabel(title->text, column, title->isKey, true);
                label->setObjectName(QStringLiteral("seller_rail_section"));
                label->setFont(sized(label->font(), 11, QFont::Bold));
                label->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(c.onSurfaceVariant.name()));
                // The gap above belongs to the heading, so a hidden heading leaves none.
                label->setContentsMargins(14, 14, 8, 4);
                items->addWidget(label);
                heading = new RailHeadingWatch(label);
                headings.append(heading);
            }
        }
        // What comes back is the widget that gets hidden, the guard or a bare administrator item,
        // and that is the one the heading has to watch.
        QWidget *shown = addItem(items, section, badge);
        if (heading) heading->watch(shown);
    }
    // Run after the loop, when every heading knows all its members; guards that were hidden from
    // the start send no event later.
    for (RailHeadingWatch *watch : std::as_const(headings)) watch->refresh();
    items->addStretch();
    scroll->setWidget(column);
    layout->addWidget(scroll, 1);

    footer_ = new SidebarFooter(std::move(onLanguage), this);
    layout->addWidget(footer_);

    if (navigation_)
        navigation_->listen(this, [this](const int &, const int &now) {
            // A move to another page, by a click or from elsewhere, ends the landing, so rights
            // that arrive later do not pull the user away.
            if (now != section_index::overview) landed_ = true;
            setSelectedIndex(now);
        });
    // The guards show or hide as the rights arrive; the landing waits for them.
    for (PermissionGuard *guard : std::as_const(guards_)) guard->installEventFilter(this);
    // Runs when control returns to the event loop, after the constructor has finished, and is
    // dropped if the rail is destroyed first.
    QTimer::singleShot(0, this, [this] { landOnAnOpenPage(); });
}

bool DesktopNavRail::eventFilter(QObject *watched, QEvent *event) {
    // Deferred so that the guard has finished its change before it is asked. Several guards may
    // queue several calls; those after a successful landing return at once.
    if (!landed_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        QTimer::singleShot(0, this, [this] { landOnAnOpenPage(); });
    return QWidget::eventFilter(watched, event);
}

void DesktopNavRail::landOnAnOpenPage() {
    // Only the overview, the default page, is ever left automatically; a rail that starts on
    // another page stays there.
    if (landed_ || !navigation_ || navigation_->state() != section_index::overview) return;
    if (showsItem(section_index::overview)) {
        landed_ = true;
        return;
    }
    // Takes the first shown section in list order. If none is shown, landed_ stays false and the
    // next guard to appear triggers another try.
    for (const SellerSection &section : sellerSections()) {
        // The point of sale is skipped because select() sends it through its own handler, while
        // the call below goes straight to the cubit.
        if (section.index == section_index::overview || section.index == section_index::pos || !showsItem(section.index))
            continue;
        // Set before the selection, so that anything the change triggers already finds the landing
        // done.
        landed_ = true;
        navigation_->select(section.index);
        return;
    }
}

QWidget *DesktopNavRail::addItem(QLayout *column, const SellerSection &section, std::function<QWidget *()> &badge) {
    // The badge factory is called for the notifications item only, and it may be empty.
    QWidget *trailing = section.index == section_index::notifications && badge ? badge() : nullptr;
    auto *item = new SidebarItem(section.index, selectedIndex_, section.icon, section.activeIcon, section.label,
                                 section.labelIsKey, trailing);
    connect(item, &QAbstractButton::clicked, this, [this, index = section.index] { select(index); });
    items_.insert(section.index, item);
    // Administrator items get no guard: the constructor has already left them out for everyone
    // else, so they stay shown as long as the rail exists.
    if (section.adminOnly()) {
        item->setParent(column->parentWidget());
        column->addWidget(item);
        return item;
    }
    auto *guard = new PermissionGuard(item, section.resource, section.action, PermissionGuardMode::hide,
                                      column->parentWidget());
    guards_.insert(section.index, guard);
    column->addWidget(guard);
    return guard;
}

// Answers from the rights and not from the widget's visibility, so it also works before the window
// is shown. An item without a guard counts as shown, and a section left out of the rail does not.
bool DesktopNavRail::showsItem(int index) const {
    if (!items_.contains(index)) return false;
    const PermissionGuard *guard = guards_.value(index);
    return !guard || guard->isAllowed();
}

void DesktopNavRail::select(int index) {
    // The point of sale does not become the selected index here, so the highlight stays on the
    // current page. The handler gets a QPointer, which turns null if the rail is destroyed while
    // it is still running.
    if (index == section_index::pos) {
        detached(handlePosNavigation(QPointer<QWidget>(this)), "[SellerPage]");
        return;
    }
    if (navigation_) navigation_->select(index);
}

// Only mirrors the cubit's state and does not call select(), so the listener cannot set off
// another round.
void DesktopNavRail::setSelectedIndex(int index) {
    selectedIndex_ = index;
    for (SidebarItem *item : std::as_const(items_)) item->setSelectedIndex(index);
}

} // namespace seller

#include "moc_seller_nav_rail.cpp"
