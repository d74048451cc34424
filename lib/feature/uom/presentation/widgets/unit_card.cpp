/*
 * Lays out one unit as a card: a badge with its symbol, its name, a row of info chips and, at the
 * right, a lock or the edit and delete buttons. The constructor builds all of this from the unit
 * it is given and nothing here updates it later, so a changed unit needs a new card. What a click
 * does is left to the owner's callbacks, which are tested before use and may be empty.
 */
#include "feature/uom/presentation/widgets/unit_card.h"

#include "core/widgets/permission_guard.h"
#include "feature/uom/presentation/widgets/unit_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace uom {

namespace {

constexpr QChar kGlobeGlyph{0xE80B};
constexpr QChar kPencilGlyph{0xE3C9};
constexpr QChar kBoxGlyph{0xE1A1};
constexpr QChar kLockGlyph{0xE897};
constexpr QChar kBinGlyph{0xE872};

QString rgba(const QColor &color, double alpha) {
    // Builds a style sheet colour with its own opacity. The green of the "Global" chip at 0.1
    // becomes rgba(46,125,50,0.1), a pale tint behind text in the full colour.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A small pill: an optional glyph and a text in `color`.
QWidget *smallChip(const QString &text, QChar glyph, const QColor &color, QWidget *parent) {
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("unitInfoChip"));
    // Fixed in both directions, so the pill hugs its content and does not stretch with the row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setStyleSheet(QStringLiteral("#unitInfoChip { background: %1; border-radius: 8px; }").arg(rgba(color, 0.1)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 1, 7, 1);
    row->setSpacing(3);
    // Callers pass an empty QChar for a chip without a mark. Skipping the label also avoids a
    // stray gap before the text.
    if (!glyph.isNull()) {
        auto *mark = new QLabel(QString(glyph), chip);
        mark->setFont(unitGlyphFont(12));
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        row->addWidget(mark);
    }
    auto *label = new QLabel(text, chip);
    label->setObjectName(QStringLiteral("chipText"));
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    row->addWidget(label);
    return chip;
}

QToolButton *iconButton(QChar glyph, const QString &tooltip, const QColor &color, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString(glyph));
    button->setFont(unitGlyphFont(20));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 4px; }"
                                         "QToolButton:hover { background: %2; border-radius: 16px; }")
                              .arg(color.name(), rgba(color, 0.1)));
    return button;
}

} // namespace

UnitCard::UnitCard(Unit unit, bool compact, Actions actions, QWidget *parent)
    : QFrame(parent), unit_(std::move(unit)), compact_(compact), actions_(std::move(actions)) {
    // The parameter was moved into unit_ above, so from here on only the member may be read.
    setObjectName(QStringLiteral("unitCard-") + unit_.id);
    // The style rule selects by this property because QLabel is a QFrame too. A plain QFrame rule
    // would draw the card's border around every label and chip inside.
    setProperty("card", true);
    setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: white; border: 1px solid #E6E8EC; border-radius: 14px; }"));
    const auto style = unitTypeStyle(unit_.unitType);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(compact_ ? 12 : 14, compact_ ? 10 : 14, compact_ ? 6 : 8, compact_ ? 10 : 14);
    row->setSpacing(compact_ ? 10 : 14);

    const int badgeSize = compact_ ? 44 : 54;
    badge_ = new QLabel(unit_.symbol, this);
    badge_->setObjectName(QStringLiteral("unitBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(badgeSize, badgeSize);
    QFont badgeFont = badge_->font();
    badgeFont.setWeight(QFont::Bold);
    // Symbols of four or more characters get a smaller font to fit the fixed badge: "pcs" is drawn
    // at 18 pixels on a full card and "pack" at 13, or at 15 and 11 when compact.
    const bool longSymbol = unit_.symbol.size() >= 4;
    badgeFont.setPixelSize(longSymbol ? (compact_ ? 11 : 13) : (compact_ ? 15 : 18));
    badge_->setFont(badgeFont);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; border: none;")
                              .arg(rgba(style.color, 0.1), style.color.name()));
    row->addWidget(badge_);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(compact_ ? 4 : 6);
    texts->addStretch();
    // The label renders rich text, so names are escaped. A name such as "a<b" would otherwise be
    // read as markup and lose part of its text.
    QString title = QStringLiteral("<span style=\"font-weight:600;\">%1</span>").arg(unit_.name.toHtmlEscaped());
    if (unit_.nameKm && !unit_.nameKm->isEmpty())
        title += QStringLiteral(" <span style=\"color:#8A8F98; font-weight:normal;\">/ %1</span>").arg(unit_.nameKm->toHtmlEscaped());
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("unitName"));
    name_->setTextFormat(Qt::RichText);
    name_->setText(title);
    name_->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    QFont nameFont = name_->font();
    nameFont.setPixelSize(compact_ ? 14 : 15);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    // The name's width hint is ignored, so a long name is cut off at the card's edge and does not
    // widen its column.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name_);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(smallChip(style.label, {}, style.color, this));
    if (unit_.isGlobal) chips->addWidget(smallChip(QStringLiteral("Global"), kGlobeGlyph, QColor(0x2E, 0x7D, 0x32), this));
    else chips->addWidget(smallChip(QStringLiteral("Custom"), kPencilGlyph, QColor(0x15, 0x65, 0xC0), this));
    // The count chip appears only for units in use, so a count of zero shows no chip.
    if (unit_.productCount > 0)
        chips->addWidget(smallChip(QString::number(unit_.productCount), kBoxGlyph, QColor(0x75, 0x75, 0x75), this));
    chips->addStretch();
    texts->addLayout(chips);
    texts->addStretch();
    row->addLayout(texts, 1);

    // A global unit gets the lock and the constructor ends here, so it has no edit or delete
    // button whatever the user's permission.
    if (unit_.isGlobal) {
        lock_ = new QLabel(QString(kLockGlyph), this);
        lock_->setObjectName(QStringLiteral("unitLock"));
        lock_->setFont(unitGlyphFont(18));
        lock_->setStyleSheet(QStringLiteral("color: #9E9E9E; border: none; padding-right: 8px;"));
        row->addWidget(lock_);
        return;
    }
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    edit_ = iconButton(kPencilGlyph, QStringLiteral("Edit"), QColor(0x15, 0x65, 0xC0), QStringLiteral("unitEdit"), buttons);
    // A unit in use keeps a working delete button, only greyed and with another tooltip. The click
    // still reaches the remove callback, where the page explains why deletion is refused.
    const bool inUse = unit_.productCount > 0;
    delete_ = iconButton(kBinGlyph, inUse ? QStringLiteral("In use — cannot delete") : QStringLiteral("Delete"),
                         inUse ? QColor(0x9E, 0x9E, 0x9E) : QColor(0xD3, 0x2F, 0x2F), QStringLiteral("unitDelete"), buttons);
    buttonRow->addWidget(edit_);
    buttonRow->addWidget(delete_);
    connect(edit_, &QToolButton::clicked, this, [this] {
        if (actions_.edit) actions_.edit();
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (actions_.remove) actions_.remove();
    });
    // One guard wraps both buttons, so they appear or vanish together with the permission.
    row->addWidget(new PermissionGuard(buttons, QStringLiteral("unit"), QStringLiteral("manage"),
                                       PermissionGuardMode::hide, this));
}

void UnitCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // Only a left button released inside the card counts as a tap. Moving off the card before
    // letting go cancels it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Global units do not react to taps. A missing mayManage callback counts as no permission, and
    // the callback is asked at each tap, so a change of rights takes effect without a new card.
    if (unit_.isGlobal || !actions_.mayManage || !actions_.mayManage()) return;
    if (actions_.tap) actions_.tap();
}

} // namespace uom

#include "moc_unit_card.cpp"
