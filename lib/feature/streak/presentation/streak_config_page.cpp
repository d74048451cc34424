/*
 * Shows and edits the streak settings: a switch, a reward curve, a row for each day, the figures
 * and a floating save bar. A typed count goes through the cubit's mutate, the cubit emits, and
 * render redraws from the new state. shownDays_ mirrors what the rows hold, so typing does not
 * rebuild the field being typed in. Without a repository the constructor stops early and cubit_
 * stays null, which the resize, language and destructor paths check. Coroutines watch the page
 * through a QPointer because it may be destroyed while a request runs.
 */
#include "feature/streak/presentation/streak_config_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/number_input.h"
#include "core/widgets/retranslate.h"
#include "feature/streak/domain/streak_admin_repository.h"
#include "feature/streak/presentation/streak_config_cubit.h"
#include "shared/coin_responsive.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace streak {

namespace streak_page_detail {

const char *const kLog = "[StreakConfigPage]";
const QColor kOrange(0xF9, 0x73, 0x16);
const QColor kGrandOrange(0xEA, 0x58, 0x0C);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const char *const kDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// Bar and area heights belong together: of the 110 pixels, 20 are kept below for the day number
// and 70 for the tallest bar, which leaves 20 above it for the amount. Raising one without the
// other would cut off the amount.
constexpr double kMaxBar = 70.0;
constexpr int kCurveArea = 110;

QString t(const char *key) { return i18n(QString::fromLatin1(key)); }

// A key the page itself gave is translated; the server's words are shown as they are.
QString shownText(const QString &text) {
    return text.startsWith(QLatin1String("streak_admin.")) ? i18n(text) : text;
}

QLabel *translated(const char *key, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new QLabel(parent);
    setTranslatedText(label, QString::fromLatin1(key));
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The white rounded frame of every card.
QWidget *card(QWidget *parent, QVBoxLayout **column) {
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("streakCard"));
    frame->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background on the frame itself, so child widgets do not
    // inherit them.
    frame->setStyleSheet(QStringLiteral("#streakCard { background: white; border: 1px solid #EDE7DD; border-radius: 14px; }"));
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(18, 16, 18, 16);
    (*column)->setSpacing(10);
    return frame;
}

constexpr double kMaxStreakCoins = 999999999;

// A coin count with its message line under it; nothing typed is dropped.
NumberField *numField(const QString &objectName, qint64 value, QWidget *parent) {
    // No decimals, since coins are whole numbers.
    auto *holder = new NumberField(TypedNumberRule{.decimals = 0}, parent);
    QLineEdit *field = holder->lineEdit();
    field->setText(QString::number(value));
    // What the page wrote from the holder; the holder's own checks judge that on save.
    field->setProperty("streakWritten", field->text());
    field->setObjectName(objectName);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumHeight(36);
    holder->setFixedWidth(130);
    return holder;
}

// The count typed, 0 for an empty field; none for text that is no count of coins.
std::optional<qint64> coinsOf(const NumberInput *input) {
    if (!input || !input->isValid()) return std::nullopt;
    const double value = input->value().value_or(0.0);
    // 999999999 is accepted and 1000000000 gives none. The limit also keeps the conversion below
    // exact.
    if (value > kMaxStreakCoins) return std::nullopt;
    return qint64(value);
}

} // namespace streak_page_detail

namespace spd = streak_page_detail;

// Returns one height per day, in list order, scaled against the largest total of coins and bonus.
// Totals of 10 and 50 give 14 and 70 pixels.
QList<double> streakCurveHeights(const QList<StreakDayAdmin> &days) {
    // Starts at 1 so that a week of zeros does not divide by zero.
    qint64 maximum = 1;
    for (const auto &day : days) maximum = std::max(maximum, day.coins + day.bonusCoins);
    QList<double> heights;
    for (const auto &day : days) {
        // The lower bound keeps a small or zero day visible: 1 coin beside a day of 100 would be
        // 0.7 pixels high and is drawn at 3.5.
        const double ratio = std::clamp(double(day.coins + day.bonusCoins) / double(maximum), 0.05, 1.0);
        heights.append(ratio * spd::kMaxBar);
    }
    return heights;
}

// Goes by the row's position and not by its day number: index 0 is Monday, while index 7 falls
// through to the numbered text with n as 8.
QString streakRowName(int index) {
    if (index >= 0 && index < 7) return QString::fromLatin1(spd::kDayNames[index]);
    return i18n(QStringLiteral("streak_admin.day_n"), {{QStringLiteral("n"), index + 1}});
}

// ---- reward curve

StreakCurvePreview::StreakCurvePreview(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("streakCurve"));
    setMinimumHeight(spd::kCurveArea);
}

void StreakCurvePreview::setDays(QList<StreakDayAdmin> days) {
    days_ = std::move(days);
    // Schedules a repaint, as the painting reads days_ only when it runs.
    update();
}

QSize StreakCurvePreview::sizeHint() const { return {420, spd::kCurveArea}; }

void StreakCurvePreview::paintEvent(QPaintEvent *) {
    if (days_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto heights = barHeights();
    // Each day gets an equal share of the width. At 420 pixels and seven days a slot is 60, the
    // bar 36, and the first bar starts at 12.
    const double slot = double(width()) / double(days_.size());
    // The bars stand on y 90 and grow upward, so a full bar of 70 begins at y 20 and its amount at
    // y 4.
    const double base = spd::kCurveArea - 20.0;  // room for the day number below
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    for (int i = 0; i < days_.size(); ++i) {
        const auto &day = days_.at(i);
        // The cap stops bars from growing broad on wide windows: a slot of 100 would give 60 and
        // is held at 44, still centred in the slot.
        const double barWidth = std::min(slot * 0.6, 44.0);
        const QRectF bar(slot * i + (slot - barWidth) / 2, base - heights.at(i), barWidth, heights.at(i));
        painter.setPen(Qt::NoPen);
        // The highlight follows the day number, so it marks day 7 even if the list holds fewer or
        // more entries.
        painter.setBrush(day.day == 7 ? spd::kGrandOrange : spd::kAmber.lighter(115));
        painter.drawRoundedRect(bar, 5, 5);
        painter.setPen(QColor(0x44, 0x40, 0x3C));
        painter.drawText(QRectF(slot * i, bar.top() - 16, slot, 14), Qt::AlignCenter,
                         QString::number(day.coins + day.bonusCoins));
        painter.drawText(QRectF(slot * i, base + 4, slot, 14), Qt::AlignCenter, QString::number(day.day));
    }
}

// ---- page

StreakConfigPage::StreakConfigPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("streakConfigPage"));
    auto repository = sl.maybeGet<StreakAdminRepository>();
    if (!repository) {
        showMissingService(this, spd::t("streak_admin.title"), spd::kLog);
        // Leaves before anything is built, so cubit_ and the widgets of build stay unset.
        return;
    }
    cubit_ = std::make_shared<StreakConfigCubit>(std::move(repository));
    // The widgets must exist before the listener and the first render, which both use them without
    // checking. Loading starts last so that its first emitted state already has a listener.
    build();
    cubit_->listen(this, [this](const StreakConfigState &, const StreakConfigState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), spd::kLog);
}

StreakConfigPage::~StreakConfigPage() {
    // Closing makes a coroutine still waiting in the cubit end without emitting to a page that is
    // gone.
    if (cubit_) cubit_->close();
}

void StreakConfigPage::build() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomAppBar(spd::t("streak_admin.title"), {}, nullptr, this);
    onLanguageChange(bar, [bar] { bar->setTitle(spd::t("streak_admin.title")); });
    column->addWidget(bar);

    // The order of adding sets the indices render uses: 0 for the spinner, 1 for the error, 2 for
    // the content.
    body_ = new QStackedWidget(this);
    auto *loading = new QWidget(body_);
    (new QVBoxLayout(loading))->addWidget(new BusySpinner(36, spd::kAmber, loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);
    errorHolder_ = new QWidget(body_);
    new QVBoxLayout(errorHolder_);
    body_->addWidget(errorHolder_);
    content_ = new QWidget(body_);
    body_->addWidget(content_);
    column->addWidget(body_, 1);

    // Given no layout, because the save bar must lie over it; placeSaveBar sets the geometry of
    // both.
    scroll_ = new QScrollArea(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Needs no parent here, since setWidget hands it to the scroll area.
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("streakCards"));
    auto *cards = new QVBoxLayout(inner);
    cards->setSpacing(14);
    scroll_->setWidget(inner);

    // Guards the callbacks below, which test it before they touch the page.
    QPointer<StreakConfigPage> self(this);
    QVBoxLayout *c = nullptr;
    // The switch card.
    auto *enable = spd::card(inner, &c);
    auto *enableRow = new QHBoxLayout;
    auto *flame = new QLabel(enable);
    flame->setPixmap(materialGlyphIcon(QChar(0xE80E), spd::kOrange, 30).pixmap(30, 30));
    enableRow->addWidget(flame, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    enableTitle_ = spd::translated("streak_admin.enable_title", 16, true, enable);
    enableHint_ = new QLabel(enable);
    enableHint_->setObjectName(QStringLiteral("streakEnableHint"));
    enableHint_->setWordWrap(true);
    enableHint_->setStyleSheet(QStringLiteral("color: #6B645C;"));
    texts->addWidget(enableTitle_);
    texts->addWidget(enableHint_);
    enableRow->addLayout(texts, 1);
    switch_ = new QCheckBox(enable);
    switch_->setObjectName(QStringLiteral("streakEnableSwitch"));
    switch_->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 40px; height: 22px; }"));
    switchSpinner_ = new BusySpinner(20, spd::kAmber, enable);
    switchSpinner_->hide();
    enableRow->addWidget(switchSpinner_, 0, Qt::AlignVCenter);
    enableRow->addWidget(switch_, 0, Qt::AlignVCenter);
    c->addLayout(enableRow);
    // Uses clicked and not toggled, because render calls setChecked: clicked fires only for the
    // user, so redrawing cannot start another request.
    connect(switch_, &QCheckBox::clicked, this, [self] {
        if (self) detached(self->runToggle(), spd::kLog);
    });
    cards->addWidget(enable);

    // The reward curve.
    auto *preview = spd::card(inner, &c);
    previewTitle_ = spd::translated("streak_admin.preview", 16, true, preview);
    c->addWidget(previewTitle_);
    curve_ = new StreakCurvePreview(preview);
    c->addWidget(curve_);
    cards->addWidget(preview);

    // The days.
    auto *daysCard = spd::card(inner, &c);
    daysTitle_ = spd::translated("streak_admin.daily_rewards", 16, true, daysCard);
    daysHint_ = spd::translated("streak_admin.daily_rewards_hint", 13, false, daysCard);
    daysHint_->setStyleSheet(QStringLiteral("color: #6B645C;"));
    c->addWidget(daysTitle_);
    c->addWidget(daysHint_);
    // A separate holder, so rebuildDays can empty its layout without touching the title and hint
    // above.
    daysRows_ = new QWidget(daysCard);
    daysLayout_ = new QVBoxLayout(daysRows_);
    daysLayout_->setContentsMargins(0, 0, 0, 0);
    daysLayout_->setSpacing(8);
    c->addWidget(daysRows_);
    cards->addWidget(daysCard);

    // The figures, shown once they arrived.
    statsCard_ = spd::card(inner, &c);
    statsTitle_ = spd::translated("streak_admin.stats", 16, true, statsCard_);
    c->addWidget(statsTitle_);
    statsGrid_ = new QGridLayout;
    statsGrid_->setSpacing(10);
    c->addLayout(statsGrid_);
    // The order of these keys must match the values array in renderStats, which fills the labels
    // by position. The tiles are only created here; resizeEvent places them in the grid.
    for (const char *key : {"streak_admin.active", "streak_admin.claimed_today", "streak_admin.day7", "streak_admin.total_coins"}) {
        auto *tile = new QWidget(statsCard_);
        tile->setObjectName(QStringLiteral("streakStatTile"));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#streakStatTile { background: #FFF8EC; border-radius: 10px; }"));
        auto *tileColumn = new QVBoxLayout(tile);
        auto *value = new QLabel(tile);
        QFont big = value->font();
        big.setPixelSize(26);
        big.setBold(true);
        value->setFont(big);
        value->setStyleSheet(QStringLiteral("color: #B45309;"));
        tileColumn->addWidget(value);
        tileColumn->addWidget(spd::translated(key, 13, false, tile));
        statTiles_.append(tile);
        statValues_.append(value);
    }
    // Stays hidden until render sees figures, so a failed request for them leaves no empty tiles.
    statsCard_->hide();
    cards->addWidget(statsCard_);
    cards->addStretch(1);
    // Room at the end so the floating bar never covers the last card.
    cards->setContentsMargins(20, 16, 20, 16 + 50 + 32);

    saveBar_ = new QWidget(content_);
    saveBar_->setObjectName(QStringLiteral("streakSaveBar"));
    auto *saveRow = new QHBoxLayout(saveBar_);
    saveRow->setContentsMargins(20, 8, 20, 16);
    saveButton_ = CustomButtons::primaryElevatedButton(spd::t("streak_admin.save"), [self] {
        if (self) detached(self->runSave(), spd::kLog);
    }, false, 130, saveBar_);
    saveButton_->setObjectName(QStringLiteral("streakSaveButton"));
    onLanguageChange(saveButton_, [button = saveButton_] { button->setLabel(spd::t("streak_admin.save")); });
    saveRow->addWidget(saveButton_);
    // Covers the texts that depend on state or row position, which no fixed key can describe.
    onLanguageChange(this, [this] { retranslate(); });
}

// Gives -1 when the page was never built for lack of a repository.
int StreakConfigPage::shownBody() const { return body_ ? body_->currentIndex() : -1; }

void StreakConfigPage::render(const StreakConfigState &state) {
    // The spinner is for the first load only; with settings already held, a reload leaves the
    // content in place.
    if (!state.config && state.loading) {
        body_->setCurrentIndex(0);
        return;
    }
    if (!state.config) {
        // Removes the view of an earlier failure so that repeated retries do not stack up views.
        // On the first failure the pointer is null and this does nothing.
        delete errorView_;
        QPointer<StreakConfigPage> self(this);
        // A state with neither settings nor an error still needs words to show, so the general
        // text stands in.
        const QString text = state.error ? *state.error : spd::t("streak_admin.no_config");
        errorView_ = new ErrorView(text, [self] { if (self) detached(self->cubit_->load(), spd::kLog); }, errorHolder_);
        errorView_->setObjectName(QStringLiteral("streakErrorRetry"));
        if (auto *retry = static_cast<ErrorView *>(errorView_)->retryButton()) retry->setLabel(spd::t("streak_admin.retry"));
        errorHolder_->layout()->addWidget(errorView_);
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    const auto &config = *state.config;
    // The spinner takes the switch's place during the request, which also keeps the user from
    // clicking it again.
    switch_->setVisible(!state.busy);
    switchSpinner_->setVisible(state.busy);
    // Puts back the held flag whatever the click did to the checkbox, and emits no clicked signal.
    switch_->setChecked(config.isEnabled);
    enableHint_->setText(spd::t(config.isEnabled ? "streak_admin.enabled_hint" : "streak_admin.disabled_hint"));
    curve_->setDays(config.days);
    // Rows are rebuilt only when the days differ from what they already hold. Rebuilding on each
    // emit would destroy the field in use, along with its focus and any text that is not yet a
    // count.
    if (config.days != shownDays_) rebuildDays(config.days);
    statsCard_->setVisible(state.stats.has_value());
    if (state.stats) renderStats(*state.stats);
    saveButton_->setLoading(state.saving);
    placeSaveBar();
}

void StreakConfigPage::rebuildDays(const QList<StreakDayAdmin> &days) {
    // Recorded before the rows exist, because the edit handlers index into this copy.
    shownDays_ = days;
    // These lists point into the rows deleted below, so they are emptied first and never hold dead
    // widgets.
    coinFields_.clear();
    bonusFields_.clear();
    rowNames_.clear();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    while (auto *item = daysLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<StreakConfigPage> self(this);
    for (int i = 0; i < days.size(); ++i) {
        const auto &day = days.at(i);
        const bool grand = day.day == 7;
        auto *row = new QWidget(daysRows_);
        row->setObjectName(QStringLiteral("streakDayRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *badge = new QLabel(QString::number(day.day), row);
        badge->setObjectName(QStringLiteral("streakDayBadge"));
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(grand ? QStringLiteral("background: #EA580C; color: white; border-radius: 8px; font-weight: bold;")
                                   : QStringLiteral("background: #FEF3C7; color: #B45309; border-radius: 8px; font-weight: bold;"));
        line->addWidget(badge);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *name = new QLabel(streakRowName(i), row);
        name->setObjectName(QStringLiteral("streakDayName"));
        rowNames_.append(name);
        names->addWidget(name);
        if (grand) {
            auto *caption = spd::translated("streak_admin.grand_day", 12, false, row);
            caption->setWordWrap(false);
            caption->setStyleSheet(QStringLiteral("color: #EA580C;"));
            names->addWidget(caption);
        }
        line->addLayout(names, 1);

        // Captured by value together with the index, since the reference to the day does not
        // outlive this loop.
        const qint64 dayNumber = day.day;
        // Builds a label and its field, connects the edits and returns the line edit for the
        // caller's list. The reference captures are used only while this row is being built.
        const auto addField = [&](const char *labelKey, qint64 value, bool bonus) {
            auto *label = spd::translated(labelKey, 12, false, row);
            label->setWordWrap(false);
            line->addWidget(label);
            auto *holder = spd::numField(QString::fromLatin1(bonus ? "streakBonusField" : "streakCoinsField"), value, row);
            line->addWidget(holder, 0, Qt::AlignTop);
            QLineEdit *field = holder->lineEdit();
            connect(holder->input(), &NumberInput::edited, this, [self, i, dayNumber, bonus, input = holder->input()] {
                if (!self || !self->cubit_) return;
                // Text that is no count keeps its message and the day its coins; the save waits.
                const auto coins = spd::coinsOf(input);
                // An empty field is not caught here: it counts as 0 and is written as such.
                if (!coins) return;
                const qint64 number = *coins;
                // The mirror is updated before the cubit. When the emitted state reaches render,
                // the days compare equal and the row survives; in the other order each keystroke
                // would rebuild the rows.
                if (i < self->shownDays_.size()) (bonus ? self->shownDays_[i].bonusCoins : self->shownDays_[i].coins) = number;
                self->cubit_->mutate([i, dayNumber, bonus, number](StreakConfigAdmin &config) {
                    // The held days may have been replaced since this row was built. Position and
                    // day number must both match, or the count could land on another day.
                    if (i >= config.days.size() || config.days.at(i).day != dayNumber) return;
                    (bonus ? config.days[i].bonusCoins : config.days[i].coins) = number;
                });
            });
            return field;
        };
        coinFields_.append(addField("streak_admin.coins", day.coins, false));
        // Filled for day 7 only, so an index into this list is not a row index.
        if (grand) bonusFields_.append(addField("streak_admin.bonus", day.bonusCoins, true));
        daysLayout_->addWidget(row);
    }
}

void StreakConfigPage::renderStats(const StreakStats &stats) {
    // Same order as the tile keys in build. The total number of claims is read from the server but
    // has no tile.
    const qint64 values[] = {stats.activeParticipants, stats.claimedToday, stats.day7Completions, stats.totalCoinsDistributed};
    for (int i = 0; i < 4; ++i) statValues_.at(i)->setText(QString::number(values[i]));
}

QStringList StreakConfigPage::rowNames() const {
    QStringList out;
    for (auto *label : rowNames_) out << label->text();
    return out;
}

QStringList StreakConfigPage::statTexts() const {
    QStringList out;
    for (auto *label : statValues_) out << label->text();
    return out;
}

void StreakConfigPage::placeSaveBar() {
    // Does nothing until build has made both widgets.
    if (!content_ || !saveBar_) return;
    scroll_->setGeometry(content_->rect());
    // The bar takes its preferred height and sits at the bottom edge: with a content height of 600
    // and a bar of 60 it starts at y 540.
    const int height = saveBar_->sizeHint().height();
    saveBar_->setGeometry(0, content_->height() - height, content_->width(), height);
    // Keeps the bar above the scroll area, which fills the same rectangle.
    saveBar_->raise();
}

void StreakConfigPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A page without its service has no grid or save bar to arrange.
    if (!cubit_) return;
    // Four tiles in a row, two when narrow.
    const int columns = CoinResponsive::statGridColumns(CoinResponsive::windowWidth(this));
    // The grid is laid out again only when the column count changes, not on each resize step.
    if (columns != statColumns_) {
        statColumns_ = columns;
        // All tiles are taken out before any is placed again, so none keeps a cell from the old
        // arrangement. removeWidget does not delete them.
        for (auto *tile : statTiles_) statsGrid_->removeWidget(tile);
        // Fills row by row: the third tile, index 2, goes to row 0 column 2 with four columns and
        // to row 1 column 0 with two.
        for (int i = 0; i < statTiles_.size(); ++i) statsGrid_->addWidget(statTiles_.at(i), i / columns, i % columns);
    }
    placeSaveBar();
}

void StreakConfigPage::retranslate() {
    if (!cubit_) return;
    // Refreshes the switch hint, which is chosen from the held flag. The days are unchanged, so
    // the fields keep their text.
    render(cubit_->state());
    for (int i = 0; i < rowNames_.size(); ++i) rowNames_.at(i)->setText(streakRowName(i));
}

// Checks the edited fields first and then lets the cubit validate and send. The two steps are
// separate because unreadable text never reaches the cubit, which still holds the last good count.
QCoro::Task<> StreakConfigPage::runSave() {
    QPointer<StreakConfigPage> self(this);
    bool readable = true;
    // Runs through all fields without stopping at the first bad one, so each edited field gets its
    // check.
    for (auto *field : coinFields_ + bonusFields_) {
        NumberInput *input = NumberInput::of(field);
        // Text the page wrote itself is skipped. A loaded count of -5 that nobody touched passes
        // here and is refused by the cubit's validate.
        if (!input || field->text() == field->property("streakWritten").toString()) continue;
        if (!input->check() || !spd::coinsOf(input)) readable = false;
    }
    // Saving now would send the earlier count in place of what the field shows.
    if (!readable) co_return;
    // A local reference, so the cubit outlives the await even if the page is destroyed.
    auto cubit = cubit_;
    const auto result = co_await cubit->save();
    // The page may have gone during the request; nothing of it may be touched after this point
    // unless it still exists.
    if (!self) co_return;
    // Takes away the message of an earlier save, so an old error does not stand beside a new
    // success.
    if (snack_) snack_->dismiss();
    snack_ = result ? AppMessage::error(this, spd::shownText(*result)) : AppMessage::success(this, spd::t("streak_admin.saved"));
}

// Asks the cubit to flip the flag and redraws the switch on both sides of the request.
QCoro::Task<> StreakConfigPage::runToggle() {
    QPointer<StreakConfigPage> self(this);
    auto cubit = cubit_;
    // The switch shows the held flag until the server confirms the change.
    render(cubit->state());
    const auto result = co_await cubit->toggleEnabled();
    if (!self) co_return;
    // The held flag is now the server's answer after a success, or the earlier one after a
    // failure.
    render(cubit->state());
    // A message appears only when the change failed; after a success the switch itself shows the
    // result.
    if (result) AppMessage::info(this, spd::shownText(*result));
}

} // namespace streak
