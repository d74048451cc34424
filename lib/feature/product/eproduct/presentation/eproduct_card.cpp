/*
 * Shows one review queue row as a card and offers its moderation actions in a popup menu. The
 * listing state alone decides which actions are offered. The constructor builds all the widgets
 * from its own copy of the row, so a changed row needs a new card. A click on the menu button runs
 * openActions(), the menu closes itself on a choice, and the choice reaches the owner through the
 * card's callback; the card changes no state itself. Resizing clips the long texts again and, on
 * spanning cards, sets the picture's height.
 */
#include "feature/product/eproduct/presentation/eproduct_card.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/menu_placement.h"
#include "feature/product/eproduct/presentation/eproduct_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace product {

namespace eproduct_card_detail {

using namespace eproduct_look;

// How one action looks in the menu. The key is a translation key, turned into words only when a
// menu is built.
struct EProductActionLook {
    EProductAction action;
    const char *key;
    QChar mark;
    QColor color;
};

// Built on the first call and kept until the program ends, so the references handed out by
// epLookOf() stay valid.
const QList<EProductActionLook> &epActionLooks() {
    static const QList<EProductActionLook> looks{
        {EProductAction::approve, "eproduct.card.approve", check, kGreen},
        {EProductAction::reject, "eproduct.card.reject", eproduct_look::close, kRed},
        {EProductAction::suspend, "eproduct.card.suspend", pauseCircle, kOrange},
        {EProductAction::inactivate, "eproduct.card.inactivate", visibilityOff, kGrey},
        {EProductAction::reactivate, "eproduct.card.reactivate", playCircle, kGreen},
    };
    return looks;
}

// An action without a row in the table gets the first row, approve, so a new EProductAction needs
// its own row there.
const EProductActionLook &epLookOf(EProductAction action) {
    for (const auto &look : epActionLooks())
        if (look.action == action) return look;
    return epActionLooks().front();
}

// Compares lower-case text, so the caller lowers the status first; "Active" would end up
// blue-grey.
QColor epProductStatusColor(const QString &status) {
    if (status == QLatin1String("active")) return kGreen;
    if (status == QLatin1String("inactive")) return kGrey;
    if (status == QLatin1String("pending_review")) return kOrange;
    if (status == QLatin1String("rejected")) return kRed;
    return kBlueGrey;
}

// The status becomes the end of a translation key: "active" looks up
// "eproduct.card.product_status.active". A new state therefore needs a translation here and, if it
// should stand out, a colour in epProductStatusColor().
QString epProductStatusLabel(const QString &status) {
    if (status.isEmpty()) return i18n(QStringLiteral("eproduct.card.unknown_status"));
    const QString key = QStringLiteral("eproduct.card.product_status.") + status;
    // A state this build has no words for is not shown as its raw value.
    return hasTranslation(key) ? i18n(key) : i18n(QStringLiteral("eproduct.card.unknown_status"));
}

// There is no default case, so compilers that check enum switches can point out a state added
// later. The last return covers values outside the enum.
QColor epListingColor(EcommerceStatus status) {
    switch (status) {
    case EcommerceStatus::pending:
    case EcommerceStatus::requested: return kOrange;
    case EcommerceStatus::public_: return kGreen;
    case EcommerceStatus::rejected: return kRed;
    case EcommerceStatus::suspended: return kDeepOrange;
    }
    return kBlueGrey;
}

// The colour goes in through the palette, and wrapping is on unless the caller turns it off, as
// the store name does.
QLabel *epCardText(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

// At most `lines` lines of `text` at `width`, the last one cut with an ellipsis.
QString epClipToLines(const QString &text, const QFontMetrics &metrics, int width, int lines) {
    // A label without a width yet keeps its whole text; a later resize clips it.
    if (width <= 0) return text;
    QString kept;
    QString rest = text;
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        // The last allowed line takes all the remaining text, and elidedText leaves it unchanged
        // when it fits.
        if (line == lines - 1) return kept + metrics.elidedText(rest, Qt::ElideRight, width);
        // Starts with all the remaining text and steps back to the previous space until it fits.
        // "Green tea box" is tried whole, then as "Green tea" (9 characters), then as "Green" (5).
        // Where there is no space to step back to, one character is dropped at a time. The line
        // never gets shorter than one character, so the outer loop always moves forward.
        int fit = int(rest.size());
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width) {
            const int space = int(rest.lastIndexOf(QLatin1Char(' '), fit - 1));
            fit = space > 0 ? space : fit - 1;
        }
        kept += rest.left(fit) + QLatin1Char('\n');
        rest = rest.mid(fit).trimmed();
    }
    // Removes the line break left behind when the text ran out before the last allowed line.
    return kept.trimmed();
}

// A label that keeps its full text apart from the shown one. Each resize clips from the full text,
// so a label that grows wider gets its words back. The tooltip holds the full text too.
class EProductClippedLabel final : public QLabel {
public:
    EProductClippedLabel(QString text, int lines, QWidget *parent) : QLabel(parent), full_(std::move(text)), lines_(lines) {
        setText(full_);
        setToolTip(full_);
    }
    const QString &fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        const QString clipped = epClipToLines(full_, fontMetrics(), width(), lines_);
        // setText can make the layout run again and resize the label, so it is called only when
        // the clipped text has changed.
        if (clipped != text()) setText(clipped);
    }

private:
    QString full_;
    int lines_;
};

// Holds the card's picture and clips it to the height the card gives it.
class EProductPictureBox final : public QWidget {
public:
    EProductPictureBox(QWidget *picture, QWidget *parent) : QWidget(parent) {
        auto *fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(picture);
        // A starting height only; the card's resizeEvent() replaces it with one worked out from
        // the width.
        setFixedHeight(150);
    }
};

} // namespace eproduct_card_detail

using namespace eproduct_card_detail;

// The constructor and openActions() both use this list, so the button and the menu agree. An empty
// list means the card gets no menu button.
QList<EProductAction> eProductActionsFor(EcommerceStatus status) {
    switch (status) {
    case EcommerceStatus::requested:
    case EcommerceStatus::pending: return {EProductAction::approve, EProductAction::reject};
    case EcommerceStatus::rejected: return {EProductAction::approve};
    case EcommerceStatus::public_: return {EProductAction::suspend, EProductAction::inactivate, EProductAction::reject};
    case EcommerceStatus::suspended: return {EProductAction::reactivate, EProductAction::reject};
    }
    return {};
}

QString eProductActionKey(EProductAction action) { return QLatin1String(epLookOf(action).key); }

// --- EProductActionMenu ---

EProductActionMenu::EProductActionMenu(const QList<EProductAction> &actions, std::function<void(EProductAction)> onChoice,
                                       QWidget *parent)
    : QFrame(parent, Qt::Popup) {
    // The style sheet below selects the frame by this name, so the two must change together.
    setObjectName(QStringLiteral("eproduct_action_menu"));
    // A popup also closes on a click outside it. Closing deletes it, so whoever keeps a pointer to
    // the menu needs a QPointer, as the card does.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(180);
    setStyleSheet(QStringLiteral("#eproduct_action_menu { background: white; border: 1px solid #DDDDDD; border-radius: 8px; }"
                                 " QPushButton { border: none; background: transparent; text-align: left; padding: 0 16px; }"
                                 " QPushButton:hover { background: #F2F2F2; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    // All entries share one callback object instead of each holding a copy of the function.
    auto shared = std::make_shared<std::function<void(EProductAction)>>(std::move(onChoice));
    for (const EProductAction action : actions) {
        const EProductActionLook &look = epLookOf(action);
        auto *entry = new QPushButton(materialGlyphIcon(look.mark, look.color, 18), i18n(QLatin1String(look.key)), this);
        // The name ends in the enum's number, so suspend is "eproduct_action_2"; reordering
        // EProductAction changes these names.
        entry->setObjectName(QStringLiteral("eproduct_action_") + QString::number(int(action)));
        entry->setIconSize(QSize(18, 18));
        entry->setFixedHeight(48);
        entry->setCursor(Qt::PointingHandCursor);
        QPalette palette = entry->palette();
        palette.setColor(QPalette::ButtonText, look.color);
        entry->setPalette(palette);
        entry->setStyleSheet(QStringLiteral("color: %1;").arg(look.color.name()));
        QPointer<EProductActionMenu> self(this);
        // The menu closes before the callback runs, so the callback does not work under an open
        // popup. Deletion on close waits for the event loop, which leaves the clicked button alive
        // during this handler. An empty callback is skipped.
        connect(entry, &QPushButton::clicked, this, [self, shared, action] {
            if (self) self->close();
            if (*shared) (*shared)(action);
        });
        column->addWidget(entry);
        entries_.append(entry);
    }
}

void EProductActionMenu::popUpBelow(QWidget *anchor) {
    // The size must be settled before the position is worked out from it, and the move comes
    // before show() so that the menu does not appear elsewhere first.
    adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    move(menuPositionWithin(anchorRect, size(), windowRectOf(anchor)));
    show();
}

// --- EProductCard ---

EProductCard::EProductCard(EProductItem item, bool spanning, bool isActing, std::function<void(EProductAction)> onAction,
                           QWidget *parent)
    : QFrame(parent), item_(std::move(item)), spanning_(spanning), onAction_(std::move(onAction)) {
    setObjectName(QStringLiteral("eproduct_card"));
    setProperty("card", true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#eproduct_card { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }"));
    const AppColorScheme c = AppColorScheme::light();

    const QString address = item_.thumbnailUrl.value_or(QString()).isEmpty() ? item_.image.value_or(QString())
                                                                              : *item_.thumbnailUrl;
    if (address.isEmpty()) {
        picture_ = pictureStandIn(noImage, 28, 8, this);
    } else {
        AppNetworkImage::Options options;
        options.fit = ImageFit::cover;
        options.errorWidget = pictureStandIn(brokenImage, 28, 8);
        picture_ = new AppNetworkImage(address, options, this);
    }
    picture_->setObjectName(QStringLiteral("eproduct_card_picture"));

    // The body is the same for both card shapes; it joins an outer layout only at the end, once
    // the shape is chosen.
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    // The font is set after the text, but clipping happens on resize and so measures with the
    // final font.
    auto *name = new EProductClippedLabel(item_.name, 2, body);
    name->setObjectName(QStringLiteral("eproduct_card_name"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(14);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setWordWrap(true);
    name->setMinimumWidth(40);
    top->addWidget(name, 1, Qt::AlignTop);
    const QList<EProductAction> offered = eProductActionsFor(item_.ecommerceStatus);
    if (!offered.isEmpty()) {
        menuButton_ = new QToolButton(body);
        menuButton_->setObjectName(QStringLiteral("eproduct_card_menu"));
        menuButton_->setAutoRaise(true);
        menuButton_->setIcon(materialGlyphIcon(moreVert, c.onSurfaceVariant, 20));
        menuButton_->setIconSize(QSize(20, 20));
        menuButton_->setToolTip(i18n(QStringLiteral("eproduct.card.actions_tooltip")));
        // The flag is used here and not stored. A disabled button also stops openActions(), so no
        // second move starts from this card while one is running.
        menuButton_->setEnabled(!isActing);
        connect(menuButton_, &QToolButton::clicked, this, [this] { openActions(); });
        top->addWidget(menuButton_, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    // The store's name decides whether the row appears; a logo without a name is not shown.
    if (item_.storeName) {
        auto *storeRow = new QHBoxLayout;
        storeRow->setSpacing(6);
        storeRow->addWidget(storeAvatar(item_.storeLogo.value_or(QString()), 14, true, body));
        auto *store = epCardText(*item_.storeName, 11, 400, kGrey, body);
        store->setObjectName(QStringLiteral("eproduct_card_store"));
        store->setWordWrap(false);
        storeRow->addWidget(store, 1);
        column->addLayout(storeRow);
    }

    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    // Lowered once for both the label and the colour, so "ACTIVE" and "active" give the same pill.
    const QString status = item_.status.toLower();
    // The order matters: pillTexts() returns the product status first and the listing state
    // second.
    pills_.append(pill(epProductStatusLabel(status), epProductStatusColor(status), body));
    pills_.append(pill(i18n(QStringLiteral("eproduct.card.ecommerce_status.") + wireValue(item_.ecommerceStatus)),
                       epListingColor(item_.ecommerceStatus), body));
    for (QWidget *p : pills_) pills->addWidget(p);
    pills->addStretch(1);
    column->addLayout(pills);

    if (item_.ecommerceSubmissionAt) {
        // The time is shown in the user's own time zone.
        const QString date = item_.ecommerceSubmissionAt->toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm"));
        auto *submitted = epCardText(i18n(QStringLiteral("eproduct.card.submitted"), {{QStringLiteral("date"), date}}), 11, 400,
                                   kGrey, body);
        submitted->setObjectName(QStringLiteral("eproduct_card_submitted"));
        column->addWidget(submitted);
    }
    // The reason is shown whenever the row carries one, whatever its listing state, so a row that
    // moves on must have it cleared.
    if (item_.ecommerceRejectionReason) {
        auto *reason = new EProductClippedLabel(
            i18n(QStringLiteral("eproduct.card.reason"), {{QStringLiteral("reason"), *item_.ecommerceRejectionReason}}), 3, body);
        reason->setObjectName(QStringLiteral("eproduct_card_reason"));
        QFont font = reason->font();
        font.setPixelSize(11);
        reason->setFont(font);
        reason->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
        reason->setWordWrap(true);
        column->addWidget(reason);
    }

    // Only this branch sets pictureBox_; resizeEvent() takes a null one to mean a picture of fixed
    // size.
    if (spanning_) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(12, 12, 12, 12);
        outer->setSpacing(10);
        pictureBox_ = new EProductPictureBox(picture_, this);
        outer->addWidget(pictureBox_);
        outer->addWidget(body);
    } else {
        picture_->setFixedSize(64, 64);
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(12, 12, 12, 12);
        outer->setSpacing(12);
        outer->addWidget(picture_, 0, Qt::AlignTop);
        outer->addWidget(body, 1);
    }
}

QStringList EProductCard::pillTexts() const {
    QStringList out;
    // The cast relies on pill() returning a QLabel.
    for (QWidget *p : pills_) out << static_cast<QLabel *>(p)->text();
    return out;
}

QStringList EProductCard::texts() const {
    QStringList out;
    for (auto *label : findChildren<QLabel *>()) {
        // Clipped labels report their full text, so the result does not depend on the card's
        // width. The class has no Q_OBJECT macro, so qobject_cast could not tell it from a plain
        // QLabel.
        if (auto *clipped = dynamic_cast<EProductClippedLabel *>(label)) out << clipped->fullText();
        else if (!label->text().isEmpty()) out << label->text();
    }
    return out;
}

void EProductCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    if (!pictureBox_) return;
    // The picture keeps 1.35 : 1 across the card's inner width.
    const int height = int(std::max(1, event->size().width() - 24) / 1.35);
    // The 24 is the left and right margin of 12 each: a card 300 wide has 276 inside and gets a
    // picture 204 high. Below 25 the width counts as 1, which keeps the height from going
    // negative. A new height can resize the card again, but at the same width the result is equal
    // and the sequence stops.
    if (pictureBox_->height() != height) pictureBox_->setFixedHeight(height);
}

void EProductCard::openActions() {
    if (!menuButton_ || !menuButton_->isEnabled()) return;
    // The card may be gone by the time an entry is chosen, so the callback goes through a guarded
    // pointer.
    QPointer<EProductCard> self(this);
    auto *menu = new EProductActionMenu(eProductActionsFor(item_.ecommerceStatus), [self](EProductAction action) {
        if (self && self->onAction_) self->onAction_(action);
    }, this);
    // A QPointer, so openMenu() gives null again once the closed menu has been deleted.
    menu_ = menu;
    menu->popUpBelow(menuButton_);
}

} // namespace product

#include "moc_eproduct_card.cpp"
