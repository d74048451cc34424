/*
 * Builds the banner list, its cards with their menus, and the panel for an empty list. The list
 * makes one card per banner and hands it both callbacks; the card binds them to its own banner and
 * gives them to the menu, so an edit or delete leaves here as a call carrying that banner, and no
 * banner is changed here. Inside a card, the widgets over the picture are placed by hand whenever
 * the picture is resized. In a grid, picture heights come from fitWidth, and until it is called
 * they stay at 120.
 */
#include "feature/banner/presentation/widgets/banner_list_view.h"

#include "core/widgets/menu_placement.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace banner {

namespace {

// Used for the grid's spacing and again in fitWidth's arithmetic, so both change together.
constexpr int kGap = 12;
const QColor kErrorColour(0xD3, 0x2F, 0x2F);

// Wraps the mark in a span with its own font, so one label can hold an icon and ordinary text side
// by side. The result needs a rich text label.
QString glyphText(QChar glyph, int pixelSize, const QString &colour) {
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3;\">%4</span>")
        .arg(materialIconFontFamily())
        .arg(pixelSize)
        .arg(colour, QString(glyph));
}

// A small fact: a mark and a text.
QLabel *factChip(QChar glyph, const QString &text, QWidget *parent) {
    auto *chip = new QLabel(parent);
    chip->setTextFormat(Qt::RichText);
    // The text is escaped because the chip is rich text. The non-breaking space keeps the mark and
    // the first word on the same line.
    chip->setText(glyphText(glyph, 14, QStringLiteral("#616161")) + QStringLiteral("&nbsp;") + text.toHtmlEscaped());
    chip->setStyleSheet(QStringLiteral("QLabel { background: #F1F3F4; border-radius: 10px; padding: 2px 8px; color: #424242; }"));
    return chip;
}

// Darkens the picture toward its bottom, so the white title reads on any image.
class BottomShade final : public QWidget {
public:
    // The shade covers the whole picture, so it lets mouse events through to what lies beneath.
    explicit BottomShade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        // The top 35% stays clear, then the black grows to an alpha of 170 out of 255 at the
        // bottom edge. On a picture 160 high the darkening starts at 56.
        gradient.setColorAt(0.35, QColor(0, 0, 0, 0));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 170));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

// --- CardActionsMenu ---

CardActionsMenu::CardActionsMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("CardActionsMenu"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
    QFont glyphs(materialIconFontFamily());
    glyphs.setPixelSize(20);
    setFont(glyphs);
    setText(QString(glyph::more));
    // A press opens the menu at once; the button has no click action of its own.
    setPopupMode(QToolButton::InstantPopup);
    // The style also removes the menu arrow, which would otherwise share the small round button
    // with the mark. A radius of 16 is half of the fixed 32, which makes it a circle.
    setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,0.55); color: white; border: none; border-radius: 16px; }"
                                 " QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("bannerCardMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 12px; }"));
    edit_ = menu->addAction(materialGlyphIcon(glyph::edit, QColor(0x42, 0x42, 0x42)), i18n(QStringLiteral("common.edit")));
    edit_->setObjectName(QStringLiteral("edit"));
    delete_ = menu->addAction(materialGlyphIcon(glyph::bin, kErrorColour), i18n(QStringLiteral("common.delete")));
    delete_->setObjectName(QStringLiteral("delete"));
    // Either callback may be empty, in which case its entry is still listed but choosing it does
    // nothing.
    connect(edit_, &QAction::triggered, this, [onEdit = std::move(onEdit)] {
        if (onEdit) onEdit();
    });
    connect(delete_, &QAction::triggered, this, [onDelete = std::move(onDelete)] {
        if (onDelete) onDelete();
    });
    setMenu(menu);
    keepMenuInWindow(menu, this);
}

// --- BannerCard ---

BannerCard::BannerCard(BannerModel banner, std::function<void(const BannerModel &)> onEdit,
                       std::function<void(const BannerModel &)> onDelete, bool compact, QWidget *parent)
    : QFrame(parent), banner_(std::move(banner)), compact_(compact) {
    setObjectName(QStringLiteral("BannerCard"));
    // Vertically the card keeps to its hint, so the fixed height of the picture decides how tall
    // it is and spare room in the list does not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#BannerCard { border: 1px solid #E0E0E0; border-radius: 16px; background: palette(base); }"));
    auto *column = new QVBoxLayout(this);
    // The margin of 1 keeps the children off the card's border. A full card gets 10 at the bottom,
    // below its row of facts.
    column->setContentsMargins(1, 1, 1, compact_ ? 1 : 10);
    column->setSpacing(10);

    picture_ = new QWidget(this);
    picture_->setObjectName(QStringLiteral("bannerPicture"));
    picture_->setFixedHeight(compact_ ? 120 : 160);
    // The picture has no layout, so its resize events drive placeOverlays. That method uses the
    // image, shade, status, menu guard and title, so all five must exist before the first resize
    // arrives.
    picture_->installEventFilter(this);
    AppNetworkImage::Options imageOptions;
    imageOptions.fit = ImageFit::cover;
    auto *fallback = new QLabel(QString(glyph::noImage));
    QFont glyphs(materialIconFontFamily());
    glyphs.setPixelSize(40);
    fallback->setFont(glyphs);
    fallback->setAlignment(Qt::AlignCenter);
    fallback->setStyleSheet(QStringLiteral("color: #BDBDBD; background: #EEEEEE;"));
    imageOptions.errorWidget = fallback;
    image_ = new AppNetworkImage(banner_.imageUrl, imageOptions, picture_);
    image_->setObjectName(QStringLiteral("bannerImage"));
    // Made after the image, because later siblings are stacked higher and the shade has to lie
    // over the picture.
    shade_ = new BottomShade(picture_);

    status_ = new QLabel(i18n(banner_.isActive ? QStringLiteral("common.enabled") : QStringLiteral("common.disabled")), picture_);
    status_->setObjectName(QStringLiteral("bannerStatus"));
    status_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; padding: 2px 10px;"
                                          " font-size: 11px; font-weight: 700; }")
                               .arg(banner_.isActive ? QStringLiteral("#2E7D32") : kErrorColour.name()));

    // The menu's callbacks take no argument, so each lambda keeps a copy of the banner and passes
    // it on. The constructor's parameter has already been moved into banner_, hence the copy from
    // the member.
    const BannerModel shown = banner_;
    menu_ = new CardActionsMenu(
        [onEdit, shown] {
            if (onEdit) onEdit(shown);
        },
        [onDelete, shown] {
            if (onDelete) onDelete(shown);
        });
    // The guard receives the button and stands in for it from here on: placeOverlays sizes and
    // moves the guard, not the button.
    menuGuard_ = new PermissionGuard(menu_, QStringLiteral("banner"), QStringLiteral("manage"), PermissionGuardMode::hide, picture_);

    title_ = new QLabel(picture_);
    title_->setObjectName(QStringLiteral("bannerTitle"));
    title_->setWordWrap(!compact_);
    // Set as a font, not in the style sheet, so its metrics hold before the label is polished.
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    title_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Holds the full title, since the label may show it cut short.
    title_->setToolTip(banner_.title);
    column->addWidget(picture_);

    if (!compact_) {
        auto *facts = new QHBoxLayout;
        facts->setContentsMargins(12, 0, 12, 0);
        facts->setSpacing(8);
        placementChip_ = factChip(glyph::place, placementLabel(banner_.placement), this);
        placementChip_->setObjectName(QStringLiteral("bannerPlacementChip"));
        facts->addWidget(placementChip_);
        // A banner for all platforms gets no chip, although platformLabel has a text for that
        // case.
        if (banner_.platform) {
            platformChip_ = factChip(glyph::devices, platformLabel(banner_.platform), this);
            platformChip_->setObjectName(QStringLiteral("bannerPlatformChip"));
            facts->addWidget(platformChip_);
        }
        // Pushes the click count to the right edge, away from the chips.
        facts->addStretch(1);
        clicks_ = new QLabel(this);
        clicks_->setObjectName(QStringLiteral("bannerClicks"));
        clicks_->setTextFormat(Qt::RichText);
        clicks_->setText(glyphText(glyph::click, 16, QStringLiteral("#757575")) + QStringLiteral("&nbsp;") +
                         QString::number(banner_.clickCount));
        facts->addWidget(clicks_);
        column->addLayout(facts);
    }
}

void BannerCard::setPictureHeight(int height) {
    // Full cards ignore the call and keep 160. For a compact card 120 is the floor, so a request
    // for 60 gives 120.
    if (compact_) picture_->setFixedHeight(std::max(height, 120));
}

bool BannerCard::eventFilter(QObject *watched, QEvent *event) {
    // Watching the picture rather than the card catches a change of its height as well as of its
    // width. The event is not consumed; the base class decides what is returned.
    if (watched == picture_ && event->type() == QEvent::Resize) placeOverlays();
    return QFrame::eventFilter(watched, event);
}

void BannerCard::placeOverlays() {
    const QRect area = picture_->rect();
    image_->setGeometry(area);
    shade_->setGeometry(area);
    // No layout sizes the badge, so it has to be fitted to its text here.
    status_->adjustSize();
    status_->move(10, 10);
    const QSize menuSize = menuGuard_->sizeHint();
    // Keeps 8 pixels to the top and right edges: with a picture 300 wide and a hint 32 wide, x is
    // 300 - 32 - 8 = 260.
    menuGuard_->setGeometry(area.width() - menuSize.width() - 8, 8, menuSize.width(), menuSize.height());
    // One line when compact, two when not, cut with an ellipsis.
    const int lines = compact_ ? 1 : 2;
    // Leaves 12 pixels on each side. The lower bound of 1 keeps the width positive while the
    // picture is still very narrow.
    const int textWidth = std::max(1, area.width() - 24);
    const QFontMetrics metrics(title_->font());
    // Starts from the full title on each pass, not from the label's text, so a card that grows
    // wider gets back what was cut before.
    QString text = banner_.title;
    if (lines == 1) {
        text = metrics.elidedText(text, Qt::ElideRight, textWidth);
    } else if (metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text).height() > 2 * metrics.lineSpacing()) {
        // elidedText handles a single line, so for two lines characters are dropped one by one
        // until the wrapped text plus the ellipsis fits. At least one character stays. The height
        // of 10000 is merely room enough for measuring.
        while (text.size() > 1 &&
               metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text + QStringLiteral("…")).height() >
                   2 * metrics.lineSpacing())
            text.chop(1);
        text += QStringLiteral("…");
    }
    title_->setText(text);
    const int titleHeight = lines * metrics.lineSpacing() + 4;
    // Anchors the title 10 pixels above the bottom. With a line spacing of 18, two lines need 2 *
    // 18 + 4 = 40, so on a picture 160 high the title starts at 110.
    title_->setGeometry(12, area.height() - titleHeight - 10, textWidth, titleHeight);
    // Keeps the badge, the menu and the title above the shade and the image.
    status_->raise();
    menuGuard_->raise();
    title_->raise();
}

// --- BannerListView ---

BannerListView::BannerListView(QList<BannerModel> banners, std::function<void(const BannerModel &)> onEdit,
                               std::function<void(const BannerModel &)> onDelete, int columns, QWidget *parent)
    : QWidget(parent), columns_(std::clamp(columns, 1, 3)) {
    setObjectName(QStringLiteral("BannerListView"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kGap);
    grid_->setVerticalSpacing(kGap);
    // Equal stretch gives the columns equal widths, which fitWidth assumes when it divides the
    // list's width.
    for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
    const bool compact = columns_ > 1;
    for (qsizetype i = 0; i < banners.size(); ++i) {
        auto *card = new BannerCard(banners.at(i), onEdit, onDelete, compact, this);
        // Fills the grid row by row: with three columns, index 4 lands in row 1, column 1.
        // columns_ is clamped to 1 to 3, so the divisor is never zero.
        grid_->addWidget(card, int(i / columns_), int(i % columns_));
        cards_ << card;
    }
}

QList<BannerCard *> BannerListView::cards() const {
    QList<BannerCard *> out;
    // The list holds QPointers, so a card destroyed elsewhere reads as null and is left out.
    for (const auto &card : cards_)
        if (card) out << card.data();
    return out;
}

void BannerListView::fitWidth(int width) {
    // Repeating a width does no work. fittedWidth_ starts at -1, so the first real width gets
    // through.
    if (columns_ == 1 || width == fittedWidth_) return;
    fittedWidth_ = width;
    // Cells 1.6 times as wide as high in two columns, 1.8 in three.
    const double aspect = columns_ == 2 ? 1.6 : 1.8;
    // The gaps come off before dividing: 1000 wide in two columns gives (1000 - 12) / 2 = 494, and
    // 494 / 1.6 cuts to a cell height of 308.
    const int cellWidth = std::max(1, (width - kGap * (columns_ - 1)) / columns_);
    // The 2 taken off are the compact card's top and bottom margins, so 308 becomes a picture of
    // 306 and the card fills the cell height.
    for (const auto &card : cards_)
        if (card) card->setPictureHeight(int(cellWidth / aspect) - 2);
}

// --- EmptyBanners ---

EmptyBanners::EmptyBanners(std::function<void()> onAdd, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EmptyBanners"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which centres the group
    // vertically.
    column->addStretch(1);
    auto *disc = new QLabel(QString(glyph::noImage), this);
    QFont glyphs(materialIconFontFamily());
    glyphs.setPixelSize(44);
    disc->setFont(glyphs);
    disc->setAlignment(Qt::AlignCenter);
    // The style's radius of 48 is half of this size, which turns the label into a disc.
    disc->setFixedSize(96, 96);
    disc->setStyleSheet(QStringLiteral("QLabel { background: #E3F2FD; color: #1565C0; border-radius: 48px; }"));
    column->addWidget(disc, 0, Qt::AlignHCenter);
    auto *title = new QLabel(i18n(QStringLiteral("banner.empty_title")), this);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new QLabel(i18n(QStringLiteral("banner.empty_subtitle")), this);
    subtitle->setObjectName(QStringLiteral("emptySubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: #757575;"));
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    add_ = new QPushButton(i18n(QStringLiteral("banner.add")));
    add_->setObjectName(QStringLiteral("emptyAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setIcon(materialGlyphIcon(glyph::add, Qt::white));
    add_->setMinimumHeight(40);
    add_->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: 20px;"
                                       " padding: 0 20px; font-weight: 600; }"));
    connect(add_, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd) onAdd();
    });
    // Asks for the same permission as the card menus, so adding, editing and deleting are offered
    // on the same terms. The guard is what goes into the layout, in the button's place.
    addGuard_ = new PermissionGuard(add_, QStringLiteral("banner"), QStringLiteral("manage"), PermissionGuardMode::hide, this);
    column->addWidget(addGuard_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace banner

#include "moc_banner_list_view.cpp"
