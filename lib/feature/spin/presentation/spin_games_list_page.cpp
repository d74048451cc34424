/*
 * Shows the spin games as a grid of cards under the overall figures, and starts creating, editing,
 * switching and deleting them. Each state from the cubit goes through render(), which picks
 * spinner, retry or list and rebuilds the chosen content from scratch. User actions run as
 * detached coroutines that call the cubit, whose reload brings the result back through render().
 * As the page can be destroyed while one of them is suspended, they hold a QPointer to it and test
 * that before touching the page again.
 */
#include "feature/spin/presentation/spin_games_list_page.h"

#include "core/widgets/menu_placement.h"
#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/coin/presentation/seller_coin_cubit.h"
#include "feature/spin/domain/spin_admin_repository.h"
#include "feature/spin/presentation/spin_game_editor_page.h"
#include "feature/spin/presentation/spin_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace spin {

namespace spin_games_page_detail {

// Adds the feature's key prefix: t("items") looks up "spin_admin.items". Keys outside it, such as
// "common.delete", go to i18n() directly.
QString t(const char *key) { return i18n(QStringLiteral("spin_admin.") + QLatin1String(key)); }

// Grey, amber and green mark the three statuses. Green also marks a net of zero or more in the
// overview, red a negative net and the coins spent.
const QColor kGreen(0x2E, 0x9E, 0x5B);
const QColor kAmber(0xE0, 0xA5, 0x00);
const QColor kRed(0xD6, 0x45, 0x45);
const QColor kGrey(0x8A, 0x8A, 0x8A);

// The fixed rules are appended straight to the given style, so a non-empty style must end with a
// semicolon.
QLabel *label(const QString &text, const QString &style, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    return l;
}

// The status of a game, first match wins.
std::pair<QString, QColor> status(const SpinGameSummary &game) {
    if (!game.isActive) return {t("status_inactive"), kGrey};
    // A wheel needs two enabled slices to count as live: an active, enabled game with one enabled
    // slice is paused, with two it is live.
    if (!game.isEnabled || game.enabledItemCount < 2) return {t("status_paused"), kAmber};
    return {t("status_live"), kGreen};
}

QWidget *statusChip(const SpinGameSummary &game, QWidget *parent) {
    const auto [text, color] = status(game);
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("spinStatusChip"));
    QColor tint = color;
    tint.setAlphaF(0.12);
    // Alpha 31 is 12% of 255, rounded up from 30.6. The object name in the selector keeps the tint
    // off the dot and the caption, which are QFrames too.
    chip->setStyleSheet(QStringLiteral("QFrame#spinStatusChip{background:rgba(%1,%2,%3,31);border-radius:9px;}")
                            .arg(tint.red()).arg(tint.green()).arg(tint.blue()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(5);
    auto *dot = new QFrame(chip);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(color.name()));
    row->addWidget(dot);
    auto *caption = label(text, QStringLiteral("font-size:11px;font-weight:700;color:%1;").arg(color.name()), chip);
    caption->setObjectName(QStringLiteral("spinStatusText"));
    row->addWidget(caption);
    return chip;
}

QWidget *metricCell(QChar icon, const QString &caption, const QString &value, const QColor &muted, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(materialGlyphIcon(icon, muted, 16).pixmap(16, 16));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    auto *number = label(value, QStringLiteral("font-size:14px;font-weight:800;"), box);
    number->setObjectName(QStringLiteral("spinMetricValue"));
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    auto *name = label(caption, QStringLiteral("font-size:10.5px;color:%1;").arg(muted.name()), box);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    return box;
}

// The win rate as a whole percent: 0.456 gives "46%".
QString winRateText(double rate) { return QString::number(std::llround(rate * 100.0)) + QLatin1Char('%'); }

// The inside of one game's card. It copies the figures into labels when built and keeps no link to
// the game, so a changed game needs a new card, which render() creates. What a tap or a menu
// choice does is left to the two callbacks.
class GameCard final : public QWidget {
public:
    GameCard(const SpinGameSummary &game, std::function<void()> onTap,
             std::function<void(const QString &)> onMenu, QWidget *parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("spinGameCard"));
        setCursor(Qt::PointingHandCursor);
        const QColor muted = spinMutedText(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        const QColor theme = spinHex(game.themeColor);
        auto *circle = new QLabel(this);
        // The radius of 19 in the style is half of this size, which turns the square into a
        // circle; both must change together.
        circle->setFixedSize(38, 38);
        circle->setAlignment(Qt::AlignCenter);
        circle->setPixmap(materialGlyphIcon(QChar(0xEB40), theme, 20).pixmap(20, 20));
        circle->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,38);border-radius:19px;")
                                  .arg(theme.red()).arg(theme.green()).arg(theme.blue()));
        top->addWidget(circle, 0, Qt::AlignTop);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(4);
        auto *name = label(game.name, QStringLiteral("font-size:15px;font-weight:800;"), this);
        name->setObjectName(QStringLiteral("spinGameName"));
        name->setMinimumWidth(0);
        // Ignored drops the label's width hint, so a long name is cut off at the space left beside
        // the menu button instead of widening the card.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(name);
        titles->addWidget(statusChip(game, this), 0, Qt::AlignLeft);
        top->addLayout(titles, 1);
        menuButton_ = new QToolButton(this);
        menuButton_->setObjectName(QStringLiteral("spinGameMenu"));
        menuButton_->setIcon(materialGlyphIcon(QChar(0xE5D4), muted, 20));
        menuButton_->setAutoRaise(true);
        menuButton_->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton_);
        QAction *toggle = menu->addAction(t(game.isActive ? "deactivate" : "activate"));
        // The data strings, not the translated captions, are what onMenu() compares, so they must
        // match the words tested there.
        toggle->setData(QStringLiteral("toggle"));
        QAction *remove = menu->addAction(i18n(QStringLiteral("common.delete")));
        remove->setData(QStringLiteral("delete"));
        menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:40px;padding:0 16px;}"));
        QObject::connect(menu, &QMenu::triggered, this, [onMenu = std::move(onMenu)](QAction *action) {
            if (onMenu) onMenu(action->data().toString());
        });
        menuButton_->setMenu(menu);
        keepMenuInWindow(menu, menuButton_);
        top->addWidget(menuButton_, 0, Qt::AlignTop);
        column->addLayout(top);

        // The array order is the display order. The first figure reads enabled slices over all
        // slices, such as 3/5.
        const std::pair<QChar, std::pair<QString, QString>> figures[] = {
            {QChar(0xE9B0), {t("items"), QStringLiteral("%1/%2").arg(game.enabledItemCount).arg(game.itemCount)}},
            {QChar(0xEB40), {t("spins"), QString::number(game.totalSpins)}},
            {QChar(0xEA65), {t("win_rate"), winRateText(game.winRate)}},
            {QChar(0xEA25), {t("cost"), QString::number(game.costPerSpin)}},
        };
        metrics_ = new QWidget(this);
        metricsGrid_ = new QGridLayout(metrics_);
        metricsGrid_->setContentsMargins(0, 0, 0, 0);
        metricsGrid_->setSpacing(8);
        for (const auto &[icon, texts] : figures) cells_.append(metricCell(icon, texts.first, texts.second, muted, metrics_));
        column->addWidget(metrics_);
        // Places the cells for the first time: perRow_ starts at 0, which equals neither possible
        // column count, so the early return is not taken.
        arrange();
    }

    QToolButton *menuButton() const { return menuButton_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Releasing outside the card cancels the tap. Clicks on the menu button are consumed by
        // the button and do not open the editor as well.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    // One row when there are 300 px for the figures, else two columns.
    void arrange() {
        const int perRow = width() >= 300 ? 4 : 2;
        // Resize events come in quick succession; the grid is touched just when the column count
        // flips between 4 and 2.
        if (perRow == perRow_) return;
        perRow_ = perRow;
        for (QWidget *cell : cells_) metricsGrid_->removeWidget(cell);
        // With two per row, cell 2 lands in row 1, column 0, and cell 3 in row 1, column 1.
        for (int i = 0; i < cells_.size(); ++i) metricsGrid_->addWidget(cells_[i], i / perRow, i % perRow);
        // Resets the stretch of columns 2 and 3 when going from four columns to two; otherwise the
        // emptied columns would still claim half of the width.
        for (int c = 0; c < 4; ++c) metricsGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
    }

    std::function<void()> onTap_;
    QToolButton *menuButton_ = nullptr;
    QWidget *metrics_ = nullptr;
    QGridLayout *metricsGrid_ = nullptr;
    QList<QWidget *> cells_;
    int perRow_ = 0;
};

// Lays the four totals out in as many columns as the window width allows, filling row by row: with
// two columns, the fourth tile (i = 3) goes to row 1, column 1. The column count is fixed when
// built, so another width class needs a rebuild, which resizeEvent() triggers.
QWidget *overview(const SpinStats &stats, int windowWidth, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("spinOverviewStats"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int columns = CoinResponsive::statGridColumns(windowWidth);
    const QColor primary = spinPrimary(box);
    const struct {
        const char *key;
        qint64 value;
        QChar icon;
        QColor accent;
    } tiles[] = {
        {"total_spins", stats.totalSpins, QChar(0xEB40), primary},
        {"spins_today", stats.spinsToday, QChar(0xE8DF), primary},
        {"coins_spent", stats.coinsSpent, QChar(0xE5DB), kRed},
        {"net_coins", stats.netCoins, QChar(0xE850), stats.netCoins < 0 ? kRed : kGreen},
    };
    int i = 0;
    for (const auto &tile : tiles) {
        auto *widget = new SpinStatTile(t(tile.key), QString::number(tile.value), tile.icon, tile.accent, box);
        widget->setObjectName(QStringLiteral("spinStat_") + QLatin1String(tile.key));
        grid->addWidget(widget, i / columns, i % columns);
        ++i;
    }
    return box;
}

} // namespace spin_games_page_detail

namespace sgp = spin_games_page_detail;

SpinGamesListPage::SpinGamesListPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spinGamesListPage"));
    // Without the repository the page shows the missing-service notice and cubit_ stays null. The
    // destructor, resizeEvent(), shownBody() and placeFab() test for this half-built page.
    auto repository = sl.maybeGet<SpinAdminRepository>();
    if (!repository) {
        showMissingService(this, sgp::t("title"), "[SpinGamesListPage]");
        return;
    }
    cubit_ = std::make_shared<SpinGamesCubit>(std::move(repository));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<SpinGamesListPage> self(this);
    barButton_ = new QPushButton(materialGlyphIcon(QChar(0xE145), Qt::white, 18), sgp::t("new_game"));
    barButton_->setObjectName(QStringLiteral("spinNewGameButton"));
    barButton_->setProperty("variant", QStringLiteral("filled"));
    connect(barButton_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->createGame(), "[SpinGamesListPage]");
    });
    column->addWidget(new CustomAppBar(sgp::t("title"), {barButton_}, nullptr, this));

    // The order of the addWidget() calls sets the indexes that render() selects and shownBody()
    // reports: 0 spinner, 1 retry, 2 list.
    body_ = new QStackedWidget(this);
    auto *loading = new QWidget(body_);
    (new QVBoxLayout(loading))->addWidget(new BusySpinner(36, spinPrimary(this), loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);
    retryHolder_ = new QWidget(body_);
    // Left empty here; render() reaches this layout through retryHolder_->layout() and puts the
    // retry widget in it.
    new QVBoxLayout(retryHolder_);
    body_->addWidget(retryHolder_);
    auto *scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("spinGamesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("spinGamesContent"));
    contentColumn_ = new QVBoxLayout(content_);
    contentColumn_->setSpacing(0);
    scroll->setWidget(SpinResponsive::pageBody(content_));
    body_->addWidget(scroll);
    column->addWidget(body_, 1);

    // A direct child of the page that belongs to no layout, so placeFab() has to size and position
    // it by hand.
    fab_ = new QPushButton(materialGlyphIcon(QChar(0xE145), Qt::white, 18), sgp::t("new_game"), this);
    fab_->setObjectName(QStringLiteral("spinNewGameFab"));
    fab_->setProperty("variant", QStringLiteral("fab"));
    fab_->hide();
    connect(fab_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->createGame(), "[SpinGamesListPage]");
    });

    // Listening comes before load() so that no emit is missed. The direct render() draws the
    // initial state, which is loading with no games and so shows the spinner.
    cubit_->listen(this, [this](const SpinGamesState &, const SpinGamesState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), "[SpinGamesListPage]");
}

SpinGamesListPage::~SpinGamesListPage() {
    // A load still in flight keeps the cubit alive past the page; closing it makes the isClosed()
    // checks after each await end that work without another emit.
    if (cubit_) cubit_->close();
}

int SpinGamesListPage::shownBody() const { return body_ ? body_->currentIndex() : -1; }

// Called by the listener, by the constructor and when the width class changes. The class is stored
// before the early returns, so resizeEvent() compares with the one last rendered, whichever body
// was shown.
void SpinGamesListPage::render(const SpinGamesState &state) {
    const int width = CoinResponsive::windowWidth(this);
    lastWidthClass_ = int(CoinResponsive::widthClass(width));
    // Spinner and retry need an empty list. Once games are loaded, a reload or a failed one leaves
    // the list on screen.
    if (state.loading && state.games.isEmpty()) {
        body_->setCurrentIndex(0);
        return;
    }
    if (state.error && state.games.isEmpty()) {
        for (QWidget *old : retryHolder_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) old->deleteLater();
        QPointer<SpinGamesListPage> self(this);
        auto *retry = new SpinRetry(*state.error, [self] {
            if (self) detached(self->cubit_->load(), "[SpinGamesListPage]");
        }, retryHolder_);
        retry->setObjectName(QStringLiteral("spinGamesRetry"));
        retryHolder_->layout()->addWidget(retry);
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    // takeAt() hands over the layout item, which must be deleted here; this does not delete its
    // widget. Spacings have no widget. deleteLater() keeps an old widget alive until control is
    // back in the event loop, in case one of its own handlers is still running.
    while (QLayoutItem *item = contentColumn_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    contentColumn_->setContentsMargins(SpinResponsive::listPadding(width));
    // Absent until the figures have loaded once, so the list can appear first and the tiles join
    // it at a later emit.
    if (state.stats) {
        contentColumn_->addWidget(sgp::overview(*state.stats, width, content_));
        contentColumn_->addSpacing(18);
    }
    auto *heading = sgp::label(sgp::t("games"), QStringLiteral("font-size:15px;font-weight:800;"), content_);
    contentColumn_->addWidget(heading);
    contentColumn_->addSpacing(10);
    // Given the two early returns, an empty list here means that a load succeeded and found no
    // games.
    if (state.games.isEmpty()) {
        auto *empty = sgp::label(sgp::t("no_games"), QString(), content_);
        empty->setObjectName(QStringLiteral("spinNoGames"));
        empty->setAlignment(Qt::AlignCenter);
        contentColumn_->addSpacing(40);
        contentColumn_->addWidget(empty);
        contentColumn_->addSpacing(40);
    } else {
        auto *grid = new QWidget(content_);
        grid->setObjectName(QStringLiteral("spinGamesGrid"));
        auto *cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(12);
        const int columns = SpinResponsive::gamesGridColumns(width);
        QPointer<SpinGamesListPage> self(this);
        for (int i = 0; i < state.games.size(); ++i) {
            // Copied because the menu callback outlives this loop: onMenu() needs the name for the
            // confirmation and the active flag for the switch. A tap needs just the id.
            const SpinGameSummary game = state.games[i];
            auto *card = new sgp::GameCard(
                game, [self, id = game.id] { if (self) detached(self->openEditor(id), "[SpinGamesListPage]"); },
                [self, game](const QString &action) {
                    if (self) detached(self->onMenu(game, action), "[SpinGamesListPage]");
                },
                nullptr);
            auto *frame = new SpinCard(card, grid);
            frame->setObjectName(QStringLiteral("spinGameFrame"));
            cells->addWidget(frame, i / columns, i % columns, Qt::AlignTop);
        }
        // Equal stretch keeps the columns the same width even when the last row is not full.
        for (int c = 0; c < columns; ++c) cells->setColumnStretch(c, 1);
        contentColumn_->addWidget(grid);
    }
    contentColumn_->addStretch(1);
    placeFab();
}

// Shows one of the two create buttons: the floating one in the mobile form, the app bar's
// otherwise.
void SpinGamesListPage::placeFab() {
    if (!fab_) return;
    const bool mobile = CoinResponsive::isMobileForm(CoinResponsive::windowWidth(this));
    barButton_->setVisible(!mobile);
    fab_->setVisible(mobile);
    if (!mobile) return;
    // The size must be settled before the move, since the position is derived from it: on a page
    // 400 px wide, a button of 120 px gets x = 400 - 120 - 16 = 264.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
    fab_->raise();
}

void SpinGamesListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!cubit_) return;
    // The column counts and paddings are worked out in render(), so crossing into another width
    // class needs a full rebuild. Within a class, moving the button is enough.
    if (int(CoinResponsive::widthClass(CoinResponsive::windowWidth(this))) != lastWidthClass_) render(cubit_->state());
    placeFab();
}

// The sheet's result is an invalid QVariant after cancel and the untrimmed text after create;
// createGame() does the trimming and the empty check.
ModalSheet *SpinGamesListPage::promptName(QWidget *context) {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("spinNamePrompt"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(sgp::label(sgp::t("new_game"), QStringLiteral("font-size:18px;font-weight:700;"), panel));
    auto *field = new QLineEdit(panel);
    field->setObjectName(QStringLiteral("spinNameField"));
    field->setPlaceholderText(sgp::t("name"));
    column->addWidget(field);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(i18n(QStringLiteral("common.cancel")), panel);
    cancel->setObjectName(QStringLiteral("spinNameCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *create = new QPushButton(i18n(QStringLiteral("common.create")), panel);
    create->setObjectName(QStringLiteral("spinNameCreate"));
    create->setProperty("variant", QStringLiteral("filled"));
    actions->addWidget(cancel);
    actions->addWidget(create);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] {
        // The sheet is looked up at click time because it does not exist yet when this is
        // connected; show() creates it below.
        if (auto *sheet = ModalSheet::of(panel)) sheet->closeWith(QVariant());
    });
    QObject::connect(create, &QPushButton::clicked, panel, [panel, field] {
        if (auto *sheet = ModalSheet::of(panel)) sheet->closeWith(field->text());
    });
    auto *sheet = ModalSheet::show(context, panel, {.kind = ModalSheet::Kind::dialog, .maxWidth = 420});
    field->setFocus();
    return sheet;
}

ModalSheet *SpinGamesListPage::confirmDelete(QWidget *context, const QString &gameName) {
    return spinConfirmDelete(context, QStringLiteral("spinDeleteGame"), sgp::t("delete_game"),
                             i18n(QStringLiteral("spin_admin.delete_game_confirm"), {{QStringLiteral("name"), gameName}}));
}

// Asks for a name, creates the game and opens its editor. The local copy of cubit_ stays usable
// even if the page goes away during an await.
QCoro::Task<> SpinGamesListPage::createGame() {
    QPointer<SpinGamesListPage> self(this);
    auto cubit = cubit_;
    QPointer<ModalSheet> sheet = promptName(this);
    const QVariant answer = co_await sheet->result();
    if (!self || cubit->isClosed()) co_return;
    // An invalid QVariant converts to an empty string, so cancelling and entering just spaces both
    // end at the next check.
    const QString name = answer.toString().trimmed();
    if (name.isEmpty()) co_return;
    std::optional<QString> id;
    std::optional<QString> failure;
    try {
        id = co_await cubit->createGame(name);
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    // The failure is kept until here so that the page can be checked before a message is shown on
    // it. Without a failure, id is set and may be dereferenced below.
    if (!self) co_return;
    if (failure) {
        AppMessage::error(this, *failure);
        co_return;
    }
    co_await openEditor(*id);
}

// Stays suspended for as long as the editor exists, then reloads so that changes made there show
// up in the list.
QCoro::Task<> SpinGamesListPage::openEditor(QString gameId) {
    QPointer<SpinGamesListPage> self(this);
    auto cubit = cubit_;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    RouteSettings settings;
    settings.name = QStringLiteral("/spin-games/editor");
    // The id is captured by value, so the builder does not depend on this coroutine's parameter.
    QPointer<QWidget> pushed = navigator->push(
        {settings, [gameId](QWidget *parent) { return new SpinGameEditorPage(gameId, parent); }});
    if (pushed) {
        auto closing = awaitSignal(pushed.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
        co_await std::move(closing);
    }
    // The page may have been destroyed together with the editor or before it; then there is
    // nothing left to refresh.
    if (!self || cubit->isClosed()) co_return;
    co_await cubit->load();
}

// Both parameters are taken by value on purpose: the reload after a change deletes the card whose
// callback supplied them, while this coroutine still uses them.
QCoro::Task<> SpinGamesListPage::onMenu(SpinGameSummary game, QString action) {
    QPointer<SpinGamesListPage> self(this);
    auto cubit = cubit_;
    std::optional<QString> failure;
    if (action == QLatin1String("toggle")) {
        try {
            // Switching asks for no confirmation and reports failures alone; success shows in the
            // status chip after the cubit's reload.
            co_await cubit->toggleActive(game);
        } catch (const std::exception &e) {
            failure = coin::coinFailureText(e);
        }
        if (self && failure) AppMessage::error(this, *failure);
        co_return;
    }
    if (action != QLatin1String("delete")) co_return;
    QPointer<ModalSheet> sheet = confirmDelete(this, game.name);
    const QVariant answer = co_await sheet->result();
    // Deleting needs an explicit boolean true. The type test matters because toBool() also turns
    // other values, such as most non-empty strings, into true.
    if (!self || cubit->isClosed() || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    try {
        co_await cubit->deleteGame(game.id);
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    // The await above includes the reload, so the success message appears after the list has been
    // fetched again.
    if (!self) co_return;
    if (failure) AppMessage::error(this, *failure);
    else AppMessage::success(this, sgp::t("game_deleted"));
}

} // namespace spin
