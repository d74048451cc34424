/*
 * Builds one review as a card, from top to bottom: product, reviewer, title, comment, photos,
 * counts, then the store's reply or a button to write one. The constructor stores the review and
 * the callbacks and calls build(), which adds the optional parts just when the review has them and
 * leaves the larger ones to the row methods. Clicks go out through the callbacks in actions_; the
 * card itself changes no data. Ages such as "2h ago" are worked out once during building from
 * now(), which a test can pin for every card at once.
 */
#include "feature/product_review/presentation/widgets/review_card.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/permission_guard.h"
#include "feature/product_review/presentation/widgets/review_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace product_review {

namespace {

// One override shared by all cards. While it is empty, now() reads the system clock.
std::optional<QDateTime> &fixedNow() {
    static std::optional<QDateTime> now;
    return now;
}

// One line that ends in an ellipsis when the text does not fit.
class ElidedLine final : public QLabel {
public:
    // The Ignored width policy keeps a long name from widening the card: the layout gives this
    // label whatever is left, down to 40 pixels. Plain text format shows a name with markup
    // characters literally. The tooltip keeps the whole text readable when the line is cut.
    ElidedLine(QString text, QWidget *parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setText(full_);
        setToolTip(full_);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // Cuts from full_ and not from the text on show, so a line that was shortened grows back
        // when the card widens.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

QString firstLetter(const QString &name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

// A round avatar: the picture when there is one, else the name's first letter.
QWidget *cardAvatar(const std::optional<QString> &avatar, const QString &name, int size, QWidget *parent) {
    const AppColorScheme c = AppColorScheme::light();
    // An empty address counts as no picture and falls through to the letter.
    if (avatar && !avatar->isEmpty()) {
        auto *image = new AppNetworkImage(*avatar, {.width = double(size), .height = double(size)}, parent);
        image->setFixedSize(size, size);
        image->setObjectName(QStringLiteral("review_avatar_image"));
        return image;
    }
    auto *letter = reviewText(firstLetter(name), size * 0.45, 700, c.onPrimaryContainer, parent);
    letter->setObjectName(QStringLiteral("review_avatar_letter"));
    letter->setAlignment(Qt::AlignCenter);
    letter->setFixedSize(size, size);
    // Half the side as radius makes the square a circle: size 36 gives 18px.
    letter->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                              .arg(c.onPrimaryContainer.name(), c.primaryContainer.name())
                              .arg(size / 2));
    return letter;
}

// A glyph and a text in one colour on a faint tint of that colour. The tint has alpha 28 of 255,
// about 11%, and needs HexArgb because the plain name() drops the alpha: 1976D2 becomes #1c1976d2.
QWidget *metricChip(QChar icon, const QString &text, const QColor &color, QWidget *parent) {
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("review_metric"));
    chip->setStyleSheet(QStringLiteral("QFrame#review_metric { background: %1; border-radius: 10px; }")
                            .arg(QColor(color.red(), color.green(), color.blue(), 28).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(reviewGlyphLabel(icon, color, 14, chip));
    auto *label = reviewText(text, 12, 600, color, chip);
    label->setObjectName(QStringLiteral("review_metric_text"));
    row->addWidget(label);
    return chip;
}

} // namespace

// The object name carries the review's id, so a card can be found by it. The Maximum height policy
// stops a layout from stretching the card beyond its content. review_ and actions_ must be set
// before build(), which reads both.
ReviewCard::ReviewCard(ProductReview review, Actions actions, QWidget *parent)
    : QFrame(parent), review_(std::move(review)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("review_card_") + review_.id);
    setProperty("card", true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    build();
}

// Passing an empty value returns to the system clock. Cards already built keep the ages they show.
void ReviewCard::setNowForTesting(std::optional<QDateTime> now) { fixedNow() = std::move(now); }

QDateTime ReviewCard::now() { return fixedNow().value_or(QDateTime::currentDateTime()); }

// Gives the age in its largest whole unit, rounded down, or an empty string for a missing or
// invalid time. 59 seconds is "just now", 90 minutes "1h ago", 45 days "1mo ago". Months count 30
// days and years 365, so 364 days reads "12mo ago" and 365 "1y ago". A time in the future gives
// zero or negative minutes and also reads "just now".
QString ReviewCard::timeAgo(const std::optional<QDateTime> &time, const QDateTime &now) {
    if (!time || !time->isValid()) return {};
    const qint64 micros = time->msecsTo(now) * 1000;
    const qint64 minutes = micros / 60'000'000LL;
    const qint64 hours = micros / 3'600'000'000LL;
    const qint64 days = micros / 86'400'000'000LL;
    if (minutes < 1) return QStringLiteral("just now");
    if (hours < 1) return QString::number(minutes) + QStringLiteral("m ago");
    if (days < 1) return QString::number(hours) + QStringLiteral("h ago");
    if (days < 30) return QString::number(days) + QStringLiteral("d ago");
    if (days < 365) return QString::number(days / 30) + QStringLiteral("mo ago");
    return QString::number(days / 365) + QStringLiteral("y ago");
}

void ReviewCard::build() {
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    // productRow() dereferences the product, so this test has to stay in front of it.
    if (review_.product) column->addWidget(productRow());
    column->addWidget(reviewerHeader(timeAgo(review_.createdAt, now())));
    const QString title = review_.title.value_or(QString()).trimmed();
    // Title and comment are trimmed first, so one made of spaces adds no empty row and no extra
    // spacing.
    if (!title.isEmpty()) {
        auto *label = reviewText(title, 15, 700, c.onSurface, this);
        label->setObjectName(QStringLiteral("review_title"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    const QString comment = review_.comment.value_or(QString()).trimmed();
    if (!comment.isEmpty()) {
        auto *label = reviewText(comment, 14, 400, c.onSurfaceVariant, this);
        label->setObjectName(QStringLiteral("review_comment"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    if (!review_.images.isEmpty()) {
        auto *strip = new QScrollArea(this);
        strip->setObjectName(QStringLiteral("review_photos"));
        strip->setFrameShape(QFrame::NoFrame);
        // The 78 pixel thumbnails plus 4 pixels of slack; the vertical scroll bar is switched off,
        // so the strip moves sideways.
        strip->setFixedHeight(78 + 4);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto *content = new QWidget(strip);
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (const QString &url : review_.images) {
            auto *thumb = new QPushButton(content);
            thumb->setObjectName(QStringLiteral("review_photo"));
            thumb->setProperty("url", url);
            thumb->setFixedSize(78, 78);
            thumb->setCursor(Qt::PointingHandCursor);
            thumb->setFlat(true);
            thumb->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; padding: 0; }"));
            auto *image = new AppNetworkImage(url, {.width = 78.0, .height = 78.0, .fit = ImageFit::cover}, thumb);
            image->setGeometry(0, 0, 78, 78);
            // The picture covers the whole button. Letting mouse events through is what makes the
            // click reach the button below.
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The address is captured by value because the loop variable is just a reference. The
            // callback is tested first, since calling an empty std::function throws.
            connect(thumb, &QPushButton::clicked, this, [this, url] {
                if (actions_.onOpenImage) actions_.onOpenImage(url);
            });
            row->addWidget(thumb);
        }
        row->addStretch(1);
        // Set after the row is filled, because a scroll area takes the content's size from its
        // layout at this point. The strip is not widget-resizable, so the content keeps its full
        // width and scrolls instead of being squeezed.
        strip->setWidget(content);
        column->addWidget(strip);
    }
    // metricsRow() returns null when there is nothing to count.
    if (QWidget *metrics = metricsRow()) column->addWidget(metrics);
    // The bubble and the reply button exclude each other, so a card sets either menuButton_ or
    // replyButton_ and leaves the other as it was.
    if (review_.hasReply()) {
        column->addWidget(replyBubble(timeAgo(review_.repliedAt, now())));
    } else {
        replyButton_ = new QPushButton(QStringLiteral("Reply to customer"));
        replyButton_->setObjectName(QStringLiteral("review_reply_button"));
        replyButton_->setProperty("variant", "outlined");
        replyButton_->setIcon(materialGlyphIcon(glyph::reply, c.primary, 18));
        replyButton_->setCursor(Qt::PointingHandCursor);
        connect(replyButton_, &QPushButton::clicked, this, [this] {
            if (actions_.onReply) actions_.onReply();
        });
        // The guard stands in the layout in place of the button and ties it to the "review" and
        // "manage" permission in hide mode. The reply menu uses the same pair, so writing, editing
        // and deleting follow one rule.
        auto *guard = new PermissionGuard(replyButton_, QStringLiteral("review"), QStringLiteral("manage"),
                                          PermissionGuardMode::hide, this);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(guard);
        row->addStretch(1);
        column->addLayout(row);
    }
}

// Needs review_.product to be set; build() checks that. The picture and the placeholder tile share
// the size 38 by 38, so the name starts at the same place in both cases.
QWidget *ReviewCard::productRow() {
    const AppColorScheme c = AppColorScheme::light();
    const ReviewProduct &product = *review_.product;
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("review_product_row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString thumbnail = product.thumbnailUrl.value_or(QString());
    if (!thumbnail.isEmpty()) {
        auto *image = new AppNetworkImage(thumbnail, {.width = 38.0, .height = 38.0}, row);
        image->setFixedSize(38, 38);
        layout->addWidget(image);
    } else {
        auto *tile = reviewGlyphLabel(glyph::product, c.onSurfaceVariant, 20, row);
        tile->setFixedSize(38, 38);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(c.surfaceContainerHigh.name()));
        layout->addWidget(tile);
    }
    auto *name = new ElidedLine(product.name.isEmpty() ? QStringLiteral("Product") : product.name, row);
    name->setObjectName(QStringLiteral("review_product_name"));
    name->setFont(reviewFont(13, 600));
    name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.onSurface.name()));
    // The stretch gives the name the spare width, which its Ignored policy depends on, and pushes
    // the chevron to the right edge.
    layout->addWidget(name, 1);
    layout->addWidget(reviewGlyphLabel(glyph::chevronRight, c.outline, 18, row));
    return row;
}

// Lays the avatar beside the name, with stars and age below it. A review without a user is shown
// as "Anonymous", so its avatar is the letter "A". An empty time leaves the age label blank.
QWidget *ReviewCard::reviewerHeader(const QString &time) {
    const AppColorScheme c = AppColorScheme::light();
    const QString name = review_.user ? review_.user->displayName() : QStringLiteral("Anonymous");
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(cardAvatar(review_.user ? review_.user->avatar : std::nullopt, name, 36, header), 0, Qt::AlignTop);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *nameLabel = reviewText(name, 14, 700, c.onSurface, header);
    nameLabel->setObjectName(QStringLiteral("review_reviewer"));
    middle->addWidget(nameLabel);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(reviewStarRow(review_.rating, 14, kStarAmber, c.outlineVariant, header));
    auto *timeLabel = reviewText(time, 12, 400, c.onSurfaceVariant, header);
    timeLabel->setObjectName(QStringLiteral("review_time"));
    line->addWidget(timeLabel);
    line->addStretch(1);
    middle->addLayout(line);
    // The stretch on the middle column moves the badge, if there is one, to the right edge.
    row->addLayout(middle, 1);
    // The same test as in build(), so the badge appears together with the reply bubble.
    if (review_.hasReply()) {
        auto *badge = new QFrame(header);
        badge->setObjectName(QStringLiteral("review_replied_badge"));
        badge->setStyleSheet(QStringLiteral("QFrame#review_replied_badge { background: #E6F4EA; border-radius: 10px; }"));
        auto *inner = new QHBoxLayout(badge);
        inner->setContentsMargins(8, 3, 10, 3);
        inner->setSpacing(4);
        const QColor green(0x1E, 0x6B, 0x34);
        inner->addWidget(reviewGlyphLabel(glyph::check, green, 14, badge));
        inner->addWidget(reviewText(QStringLiteral("Replied"), 12, 700, green, badge));
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    return header;
}

// Collects a chip for each count above zero: 3 likes, 2 pictures and no reports give "3 likes" and
// "2 photos". The caller has to handle null.
QWidget *ReviewCard::metricsRow() {
    const AppColorScheme c = AppColorScheme::light();
    QList<QWidget *> chips;
    // Created before it is known to be needed, because the chips take it as their parent.
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("review_metrics"));
    if (review_.likeCount > 0)
        chips << metricChip(glyph::thumbUp, QString::number(review_.likeCount) + QStringLiteral(" likes"),
                            QColor(0x19, 0x76, 0xD2), row);
    if (!review_.images.isEmpty())
        chips << metricChip(glyph::image, QString::number(review_.images.size()) + QStringLiteral(" photos"),
                            QColor(0x7B, 0x1F, 0xA2), row);
    if (review_.reportCount > 0)
        chips << metricChip(glyph::flag, QString::number(review_.reportCount) + QStringLiteral(" reports"), c.error, row);
    if (chips.isEmpty()) {
        // The row is already a child of the card, so without the delete it would stay behind as an
        // empty widget outside the layout.
        delete row;
        return nullptr;
    }
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget *chip : chips) layout->addWidget(chip);
    layout->addStretch(1);
    return row;
}

// Shows the stored reply with its age and a menu to edit or delete it. Relies on build() having
// checked hasReply(), because the reply text is dereferenced below.
QWidget *ReviewCard::replyBubble(const QString &time) {
    const AppColorScheme c = AppColorScheme::light();
    auto *bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("review_reply_bubble"));
    bubble->setStyleSheet(QStringLiteral("QFrame#review_reply_bubble { background: %1; border-radius: 12px; }")
                              .arg(c.surfaceContainerLow.name()));
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 8, 6, 10);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(reviewGlyphLabel(glyph::store, c.primary, 16, bubble));
    QString heading = QStringLiteral("Your reply");
    // An age of two hours gives "Your reply · 2h ago". Without a reply time the heading stays
    // "Your reply", with no dangling dot.
    if (!time.isEmpty()) heading += QStringLiteral(" · ") + time;
    auto *headingLabel = reviewText(heading, 12, 700, c.primary, bubble);
    headingLabel->setObjectName(QStringLiteral("review_reply_heading"));
    header->addWidget(headingLabel);
    header->addStretch(1);

    menuButton_ = new QToolButton;
    menuButton_->setObjectName(QStringLiteral("review_reply_menu"));
    menuButton_->setToolTip(QStringLiteral("Reply actions"));
    menuButton_->setAutoRaise(true);
    menuButton_->setIcon(materialGlyphIcon(glyph::moreVert, c.onSurfaceVariant, 18));
    // InstantPopup opens the menu on the press itself, so the button needs no click handler. The
    // style below removes the arrow Qt would draw for a button with a menu.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is the menu's parent because setMenu() does not take ownership; this way the menu
    // is deleted with the button.
    auto *menu = new QMenu(menuButton_);
    menu->setObjectName(QStringLiteral("review_reply_actions"));
    QAction *edit = menu->addAction(materialGlyphIcon(glyph::edit, c.onSurface, 16), QStringLiteral("Edit reply"));
    // The data string identifies the action independently of its visible label.
    edit->setData(QStringLiteral("edit"));
    QAction *remove = menu->addAction(materialGlyphIcon(glyph::remove, c.error, 16), QStringLiteral("Delete reply"));
    remove->setData(QStringLiteral("delete"));
    menu->setStyleSheet(QStringLiteral("QMenu::item:last { color: %1; }").arg(c.error.name()));
    // Using the card as the connection's context ends the connection when the card is destroyed,
    // so the lambda cannot run on a dead card.
    connect(edit, &QAction::triggered, this, [this] {
        if (actions_.onEditReply) actions_.onEditReply();
    });
    connect(remove, &QAction::triggered, this, [this] {
        if (actions_.onDeleteReply) actions_.onDeleteReply();
    });
    menuButton_->setMenu(menu);
    keepMenuInWindow(menu, menuButton_);
    header->addWidget(new PermissionGuard(menuButton_, QStringLiteral("review"), QStringLiteral("manage"),
                                          PermissionGuardMode::hide, bubble));
    column->addLayout(header);
    auto *text = reviewText(*review_.reply, 14, 400, c.onSurface, bubble);
    text->setObjectName(QStringLiteral("review_reply_text"));
    text->setWordWrap(true);
    column->addWidget(text);
    return bubble;
}

} // namespace product_review

#include "moc_review_card.cpp"
