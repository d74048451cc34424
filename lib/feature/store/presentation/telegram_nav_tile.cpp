/*
 * Builds the settings card for the chat link and keeps it in step with the server. The constructor
 * creates the widgets, draws them from the default unlinked state, then starts checkStatus(). That
 * coroutine stores its answer in linked_ and chatType_ and calls render(), which derives the
 * entry's glyph, colours and texts and the hint's visibility from those two fields. A tap on the
 * entry runs openPage(), and the destruction of the page it pushed starts another read. Work that
 * may outlive the tile holds a QPointer to it and tests that before using a member.
 */
#include "feature/store/presentation/telegram_nav_tile.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/json.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/store/presentation/telegram_palette.h"
#include "feature/store/presentation/telegram_store_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QDebug>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace store {

namespace telegram_nav_tile_detail {

namespace p = telegram_palette;

// The tappable list entry of the tile.
class TileEntry final : public QFrame {
public:
    TileEntry(std::function<void()> onTap, QWidget *parent) : QFrame(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("telegramTileEntry"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Qt delivers the release to the widget that took the press, even when the pointer has since
    // left it. The rect() test therefore lets a person cancel a tap by dragging off the entry. An
    // empty onTap_ is skipped because calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Rasterises the icon because a QLabel takes a pixmap, not a QIcon.
QPixmap glyph(QChar g, const QColor &colour, int size) { return materialGlyphIcon(g, colour, size).pixmap(size, size); }

} // namespace telegram_nav_tile_detail

TelegramNavTile::TelegramNavTile(StoreModel store, QWidget *parent) : QFrame(parent), store_(std::move(store)) {
    namespace d = telegram_nav_tile_detail;
    namespace p = telegram_palette;
    // The name must match the #TelegramNavTile selector below. QLabel derives from QFrame, so a
    // plain QFrame rule would also put the border and background on each label inside the tile.
    setObjectName(QStringLiteral("TelegramNavTile"));
    // The palette colour is read once and written into the sheet as numbers, with 0.55 alpha so
    // that what lies behind the tile shows through. render() does not recompute it.
    QColor surface = palette().color(QPalette::AlternateBase);
    surface.setAlphaF(0.55f);
    setStyleSheet(QStringLiteral("QFrame#TelegramNavTile { background: %1; border: 1px solid palette(mid); border-radius: 16px; }")
                      .arg(p::css(surface)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *logo = new QLabel(this);
    logo->setPixmap(d::glyph(p::kMessengerGlyph, p::messengerBlue(), 22));
    auto *heading = new QLabel(this);
    setTranslatedText(heading, QStringLiteral("store.telegram_tile.heading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    header->addWidget(logo);
    header->addWidget(heading, 1);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: palette(midlight);"));
    column->addWidget(divider);

    // Becomes null when the tile is destroyed, so the callbacks that copy it can tell whether the
    // tile still exists.
    const QPointer<TelegramNavTile> self(this);
    entry_ = new d::TileEntry([self] { if (self) self->openPage(); }, this);
    auto *line = new QHBoxLayout(entry_);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    square_ = new QLabel(entry_);
    square_->setFixedSize(42, 42);
    square_->setAlignment(Qt::AlignCenter);
    line->addWidget(square_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(entry_);
    title_->setObjectName(QStringLiteral("telegramTileTitle"));
    title_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    subtitle_ = new QLabel(entry_);
    subtitle_->setObjectName(QStringLiteral("telegramTileSubtitle"));
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    auto *arrow = new QLabel(entry_);
    arrow->setPixmap(d::glyph(p::kChevronGlyph, palette().color(QPalette::Mid), 20));
    line->addWidget(arrow);
    column->addWidget(entry_);

    // Shown only while nothing is linked; render() switches it. The named selector keeps the tint
    // off the icon and text labels within.
    hint_ = new QFrame(this);
    hint_->setObjectName(QStringLiteral("telegramTileHint"));
    hint_->setStyleSheet(QStringLiteral("QFrame#telegramTileHint { background: %1; border-radius: 10px; }")
                             .arg(p::css(p::withAlpha(p::messengerBlue(), 0.08))));
    auto *hintLine = new QHBoxLayout(hint_);
    hintLine->setContentsMargins(12, 8, 12, 8);
    auto *bolt = new QLabel(hint_);
    bolt->setPixmap(d::glyph(p::kBoltGlyph, p::messengerBlue(), 18));
    auto *hintText = new QLabel(hint_);
    setTranslatedText(hintText, QStringLiteral("store.telegram_tile.hint"));
    hintText->setWordWrap(true);
    hintText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(p::messengerBlue().name()));
    hintLine->addWidget(bolt, 0, Qt::AlignTop);
    hintLine->addWidget(hintText, 1);
    column->addWidget(hint_);

    // Must come after square_, title_, subtitle_ and hint_ are created, since render() uses them
    // without null checks. With linked_ still false, the first picture is the invitation to
    // connect a group, with the hint visible.
    render();
    // render() stores finished translations in the labels, so a new language needs another pass.
    // It reuses the last known status and sends no request.
    onLanguageChange(this, [self] {
        if (self) self->render();
    });
    // A constructor cannot await, so the read runs detached. A QCoro task starts at once and runs
    // to its first suspension inside this call, which is another reason for the widgets to be
    // complete by now.
    detached(checkStatus(), "[TelegramNavTile]");
}

QString TelegramNavTile::titleText() const { return title_->text(); }
QString TelegramNavTile::subtitleText() const { return subtitle_->text(); }
// Reads the flag that render() sets on the hint itself. isVisible() would also be false whenever
// the tile or its window is not on screen.
bool TelegramNavTile::hintShown() const { return !hint_->isHidden(); }

// Recomputes everything that depends on the status, so a caller changes linked_ and chatType_
// first and then calls this. Repeated calls with the same state give the same result.
void TelegramNavTile::render() {
    namespace d = telegram_nav_tile_detail;
    namespace p = telegram_palette;
    // An empty optional equals neither string, so a missing chat type counts as no group. For
    // example, linked with "supergroup" gives the group glyph and the group_connected subtitle,
    // while linked with no type gives the messenger glyph and the plain connected text.
    const bool group = chatType_ == QLatin1String("group") || chatType_ == QLatin1String("supergroup");
    const QColor accent = linked_ ? p::connectedGreen() : p::messengerBlue();
    square_->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(p::css(p::withAlpha(accent, linked_ ? 0.12 : 0.10))));
    // The group glyph also stands for the unlinked state, where the texts invite the person to
    // connect a group.
    square_->setPixmap(d::glyph(linked_ && !group ? p::kMessengerGlyph : p::kGroupGlyph, accent, 24));
    title_->setText(i18n(linked_ ? QStringLiteral("store.telegram_tile.connected") : QStringLiteral("store.telegram_tile.connect_group")));
    if (!linked_) {
        subtitle_->setText(i18n(QStringLiteral("store.telegram_tile.link_group")));
        subtitle_->setStyleSheet(QStringLiteral("color: palette(dark);"));
    } else {
        subtitle_->setText(i18n(group ? QStringLiteral("store.telegram_tile.group_connected") : QStringLiteral("store.telegram_tile.connected")));
        subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(p::connectedGreen().name()));
    }
    hint_->setHidden(linked_);
}

// The tile can be destroyed while the request is pending, so after the co_await no member is
// touched until self has been tested.
QCoro::Task<> TelegramNavTile::checkStatus() {
    const QPointer<TelegramNavTile> self(this);
    try {
        auto api = sl.get<ApiClient>();
        const auto answer = co_await api->get(QStringLiteral("my/telegram/store-status"));
        if (!self) co_return;
        // A missing or null body is read as an empty object, which turns the tile to unlinked. A
        // body of another kind, such as an array, ends the read below and leaves the shown state
        // alone.
        const Json data = answer.data && !answer.data->is_null() ? *answer.data : Json::object();
        if (!data.is_object()) co_return;
        const auto flag = data.find("linked");
        // Read into a local before either field changes, so an exception here cannot leave a new
        // linked_ beside an old chatType_.
        const auto chatType = json::optString(data, "chat_type");
        // Only a JSON true links the tile: a missing key, the number 1 or the string "true" all
        // give false. The type test comes first because get<bool>() throws on a non-boolean.
        linked_ = flag != data.end() && flag->is_boolean() && flag->get<bool>();
        chatType_ = chatType;
        render();
    } catch (const std::exception &e) {
        // Neither field has been assigned if the request throws, so the previous picture stays.
        qInfo().noquote() << "[TelegramNavTile] Status not read:" << e.what();
    }
}

void TelegramNavTile::openPage() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // The page builder captures its own copy of the store and so does not depend on the tile.
    StoreModel store = store_;
    QWidget *page = navigator->push(PageRoute{RouteSettings{QStringLiteral("/settings/telegram"), {}},
                                              [store](QWidget *parent) { return new TelegramStorePage(store, parent); }});
    if (!page) return;
    const QPointer<TelegramNavTile> self(this);
    // destroyed fires however the page goes away, so each way of leaving it leads to a fresh read.
    // By then the page's derived parts are gone, so the handler uses only the tile. Passing this
    // as context drops the connection if the tile dies first.
    connect(page, &QObject::destroyed, this, [self] {
        if (self) detached(self->checkStatus(), "[TelegramNavTile]");
    });
}

} // namespace store
