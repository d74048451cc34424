/*
 * Shows the fraud summary and the queue of risk events, and takes a decision on the open ones.
 * render() draws everything from the state; chips and pull-to-refresh only ask the cubit to load,
 * and the result is seen when the next state is rendered. The Review button of a card leads to
 * resolve(), which opens ResolveEventDialog in a modal sheet and waits for its answer. That answer
 * is a map with "decision", "reverse" and an optional "note", so closeWith() and resolve() must
 * agree on these keys. After each wait resolve() checks that the tab still exists.
 */
#include "feature/coin/presentation/coin_fraud_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "shared/coin_label.h"
#include "shared/coin_responsive.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace coin {

namespace coin_fraud_tab_detail {

// Takes the alpha as 0 to 1 and writes it as 0 to 255 with the fraction cut off: 0.4 becomes 102
// and 0.6 becomes 153.
QString rgbaText(QColor color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(int(alpha * 255));
}

} // namespace coin_fraud_tab_detail

using namespace coin_fraud_tab_detail;

// Keeps its own copy of the event. That copy is set before the body runs, which borderColor()
// relies on when the style sheet is put together.
RiskEventCard::RiskEventCard(const CoinRiskEvent &event, std::function<void(const CoinRiskEvent &)> onReview, QWidget *parent)
    : QFrame(parent), event_(event) {
    // The border rule below selects by this name, so it leaves out the labels and the divider,
    // which are QFrames too.
    setObjectName(QStringLiteral("coinRiskEventCard"));
    const AppColorScheme c = AppColorScheme::light();
    setStyleSheet(QStringLiteral("QFrame#coinRiskEventCard{background:%1;border:1px solid %2;border-radius:16px;}")
                      .arg(c.surface.name(), rgbaText(borderColor(), 0.4)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // Aligned to the top, as the status chip at the other end is, so both stay level with the
    // action text when the middle column grows taller.
    top->addWidget(new ScoreBadge(event.score, this), 0, Qt::AlignTop);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto *action = new QLabel(riskActionLabel(event.action), this);
    action->setObjectName(QStringLiteral("coinRiskAction"));
    action->setStyleSheet(QStringLiteral("font-size:13px;font-weight:800;"));
    middle->addWidget(action);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(bandChip(event.band, this));
    if (event.reversed) {
        auto *reversed = coinPill(i18n(QStringLiteral("coin.admin.fraud.reversed")), coin_colors::purple, 10, this, 31);
        reversed->setObjectName(QStringLiteral("coinReversedChip"));
        chips->addWidget(reversed);
    }
    // Takes the rest of the row, so the pills keep their natural width at the left.
    chips->addStretch();
    middle->addLayout(chips);
    QFont small = font();
    small.setPixelSize(12);
    auto *amount = new CoinLabel(i18n(QStringLiteral("coin.admin.fraud.amount"), {{QStringLiteral("coins"), coinCount(event.amount)}}),
                                 14, small, c.onSurfaceVariant, Qt::AlignVCenter, this);
    amount->setObjectName(QStringLiteral("coinRiskAmount"));
    middle->addWidget(amount, 0, Qt::AlignLeft);
    top->addLayout(middle, 1);
    top->addWidget(statusChip(event.status, this), 0, Qt::AlignTop);
    layout->addLayout(top);
    // Without signals the row is left out altogether; an empty one would still cost the layout's
    // spacing.
    if (!event.signals.isEmpty()) {
        auto *row = new CoinWrapRow(6, this);
        for (const auto &signal : event.signals) {
            // The plus sign is fixed text in front of the weight: a weight of 20 reads "+20" after
            // the label.
            auto *chip = new QLabel(riskSignalLabel(signal.code) + QStringLiteral(" +") + QString::number(signal.weight), row);
            chip->setObjectName(QStringLiteral("coinSignalChip"));
            chip->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;padding:2px 6px;font-size:10.5px;font-weight:600;color:%2;")
                                    .arg(rgbaText(c.surfaceContainerHighest, 0.6), c.onSurfaceVariant.name()));
            row->add(chip);
        }
        layout->addWidget(row);
    }
    auto *device = new QHBoxLayout;
    device->setSpacing(4);
    auto *phone = new QLabel(this);
    phone->setPixmap(materialGlyphIcon(QChar(0xE325), c.onSurfaceVariant, 14).pixmap(14, 14));
    device->addWidget(phone);
    const QString dash = QStringLiteral("\u2014");
    // A missing device and a missing address are each replaced by a dash, so the two places on the
    // line stay recognisable when one is absent.
    auto *where = new QLabel(event.deviceId.value_or(dash) + QStringLiteral("  \u00B7  ") + event.ipAddress.value_or(dash), this);
    where->setObjectName(QStringLiteral("coinRiskDevice"));
    where->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(c.onSurfaceVariant.name()));
    where->setMinimumWidth(0);
    where->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's ignored width policy means a long device id is cut off instead of widening the
    // card; the stretch hands it what the icon leaves.
    device->addWidget(where, 1);
    layout->addLayout(device);
    // Only an open event gets the divider and the button, so onReview is never called for one that
    // is already settled.
    if (event.isOpen()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        review_ = new QPushButton(i18n(QStringLiteral("coin.admin.fraud.review")), this);
        review_->setObjectName(QStringLiteral("coinRiskReview"));
        review_->setProperty("variant", QStringLiteral("outlined"));
        // The callback is moved because this is its last use. The card is the receiver of the
        // connection, so the handler goes away with it and `this` stays valid inside.
        connect(review_, &QPushButton::clicked, this, [this, onReview = std::move(onReview)] { onReview(event_); });
        layout->addWidget(review_, 0, Qt::AlignRight);
    }
}

// The colour follows the band alone; score and status have no part in it.
QColor RiskEventCard::borderColor() const {
    return bandColor(event_.band);
}

// Only collects the decision and does not contact the cubit. It has to be shown inside a
// ModalSheet, because every button answers by closing the sheet found around it; without one a
// press has no effect.
ResolveEventDialog::ResolveEventDialog(const CoinRiskEvent &event, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coinResolveDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(i18n(QStringLiteral("coin.admin.fraud.resolve_title")), this);
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    layout->addWidget(title);
    auto *body = new QLabel(i18n(QStringLiteral("coin.admin.fraud.resolve_body"),
                                 {{QStringLiteral("score"), QString::number(event.score)},
                                  {QStringLiteral("coins"), coinCount(event.amount)}}),
                            this);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("font-size:13px;"));
    layout->addWidget(body);
    reverse_ = new QCheckBox(i18n(QStringLiteral("coin.admin.fraud.reverse_coins")), this);
    reverse_->setObjectName(QStringLiteral("coinResolveReverse"));
    layout->addWidget(reverse_);
    auto *hint = new QLabel(i18n(QStringLiteral("coin.admin.fraud.reverse_hint")), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("font-size:12px;color:%1;padding-left:24px;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    layout->addWidget(hint);
    layout->addWidget(new QLabel(i18n(QStringLiteral("coin.admin.fraud.note")), this));
    note_ = new QPlainTextEdit(this);
    note_->setObjectName(QStringLiteral("coinResolveNote"));
    // Room for two lines of text plus 16 pixels: with a line spacing of 17 the field is 50 high. A
    // longer note scrolls.
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(note_);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    cancel_ = new QPushButton(i18n(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("coinResolveCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    clear_ = new QPushButton(i18n(QStringLiteral("coin.admin.fraud.clear")), this);
    clear_->setObjectName(QStringLiteral("coinResolveClear"));
    clear_->setProperty("variant", QStringLiteral("outlined"));
    fraud_ = new QPushButton(i18n(QStringLiteral("coin.admin.fraud.confirm_fraud")), this);
    fraud_->setObjectName(QStringLiteral("coinResolveFraud"));
    fraud_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:20px;padding:10px 16px;}")
                              .arg(coin_colors::block.name()));
    actions->addWidget(cancel_);
    actions->addWidget(clear_);
    actions->addWidget(fraud_);
    layout->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Cancel hands over no map, and resolve() takes that as no decision.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    // Clearing passes false whatever the box says, so coins are reversed only together with a
    // fraud decision.
    connect(clear_, &QPushButton::clicked, this, [this] { closeWith(QStringLiteral("cleared"), false); });
    connect(fraud_, &QPushButton::clicked, this, [this] { closeWith(QStringLiteral("confirmed_fraud"), reverse_->isChecked()); });
}

// The decision and the reverse flag are always in the answer. The note is trimmed and left out
// when nothing remains, so "  ok " is sent as "ok" and a field of blanks sends no note at all.
void ResolveEventDialog::closeWith(const QString &decision, bool reverse) {
    QVariantMap result{{QStringLiteral("decision"), decision}, {QStringLiteral("reverse"), reverse}};
    const QString note = note_->toPlainText().trimmed();
    if (!note.isEmpty()) result.insert(QStringLiteral("note"), note);
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(result);
}

FraudTab::FraudTab(std::shared_ptr<AdminCoinCubit> cubit, const AdminCoinState &state, QWidget *parent)
    : AdminCoinTab(std::move(cubit), parent) {
    setObjectName(QStringLiteral("coinFraudTab"));
    // The callbacks share ownership of the cubit and do not reach it through the tab.
    const auto holder = cubit_;
    // The band is read from the cubit when the list is pulled, not when the tab is built, so a
    // refresh keeps the filter chosen since.
    enableRefresh([holder] { detached(holder->loadFraud(holder->state().riskBandFilter), "[AdminCoinPage]"); });
    // Tabs are rebuilt whenever they are shown; one that finds a dashboard already in the state
    // draws that and starts no load of its own.
    if (!state.dashboard) {
        // After the first frame, and only while the tab is still shown.
        QTimer::singleShot(0, this, [holder] { detached(holder->loadFraud(), "[AdminCoinPage]"); });
    }
}

void FraudTab::render(const AdminCoinState &state) {
    const int windowWidth = CoinResponsive::windowWidth(this);
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    const AppColorScheme c = AppColorScheme::light();
    // Only the dashboard branch makes a grid, so the pointer is cleared for the paths that draw
    // none.
    grid_ = nullptr;
    // The spinner fills the tab only while there is no dashboard yet. Later loads keep the summary
    // in place and show a spinner in the queue alone.
    if (state.fraudLoading && !state.dashboard) {
        column->addStretch();
        column->addWidget(new BusySpinner(32, c.primary, content), 0, Qt::AlignHCenter);
        column->addStretch();
        return;
    }
    const auto holder = cubit_;
    // A state with no dashboard and no load running skips the summary but still gets the chips and
    // the queue, so a band can be picked to load again.
    if (state.dashboard) {
        const auto &d = *state.dashboard;
        column->addWidget(coinSectionLabel(i18n(QStringLiteral("coin.admin.fraud.summary_24h")), content));
        const auto cls = CoinResponsive::widthClass(windowWidth);
        // The five figures below fill one row on a desktop, rows of three and two on a tablet, and
        // two, two and one on anything narrower.
        grid_ = new RatioGrid(cls == CoinWidthClass::desktop ? 5 : cls == CoinWidthClass::tablet ? 3 : 2, 10,
                              [](double) { return 1.5; }, content);
        grid_->setObjectName(QStringLiteral("coinFraudGrid"));
        grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.fraud.band_review")), QString::number(d.reviewCount),
                                      QChar(0xE153), coin_colors::review));
        grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.fraud.band_block")), QString::number(d.blockCount),
                                      QChar(0xE14B), coin_colors::block));
        grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.fraud.open_queue")), QString::number(d.openReviewQueue),
                                      QChar(0xE156), coin_colors::review));
        grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.fraud.blocks_24h")), QString::number(d.blocks24h),
                                      QChar(0xE32A), coin_colors::block));
        grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.fraud.band_normal")), QString::number(d.normalCount),
                                      QChar(0xE8E8), coin_colors::normal));
        column->addWidget(grid_);
        if (!d.topRiskyUsers.isEmpty()) {
            column->addSpacing(8);
            column->addWidget(coinSectionLabel(i18n(QStringLiteral("coin.admin.fraud.top_risky")), content));
            auto *table = new QFrame(content);
            table->setObjectName(QStringLiteral("coinTopRisky"));
            table->setStyleSheet(QStringLiteral("QFrame#coinTopRisky{border:1px solid %1;border-radius:14px;}").arg(c.outlineVariant.name()));
            auto *rows = new QVBoxLayout(table);
            rows->setContentsMargins(0, 4, 0, 4);
            rows->setSpacing(0);
            bool first = true;
            for (const auto &user : d.topRiskyUsers) {
                // A divider goes in front of every row but the first, so three users get two lines
                // and none trails at the end.
                if (!first) {
                    auto *line = new QFrame(table);
                    line->setFrameShape(QFrame::HLine);
                    line->setFixedHeight(1);
                    rows->addWidget(line);
                }
                first = false;
                // The row is a button with a layout inside, which makes the whole width clickable
                // and gives it keyboard focus.
                auto *row = new QPushButton(table);
                row->setObjectName(QStringLiteral("coinRiskyRow"));
                row->setFlat(true);
                row->setCursor(Qt::PointingHandCursor);
                row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;background:transparent;}"));
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(12, 6, 12, 6);
                line->addWidget(new ScoreBadge(user.maxScore, row));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(0);
                auto *id = new QLabel(user.userId, row);
                id->setStyleSheet(QStringLiteral("font-size:12.5px;"));
                // The ignored width lets a long id be cut off, so it cannot push the chevron out
                // of the row.
                id->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                texts->addWidget(id);
                auto *count = new QLabel(i18n(QStringLiteral("coin.admin.fraud.events_count"),
                                              {{QStringLiteral("count"), QString::number(user.events)}}),
                                         row);
                count->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(c.onSurfaceVariant.name()));
                texts->addWidget(count);
                line->addLayout(texts, 1);
                auto *chevron = new QLabel(row);
                chevron->setPixmap(materialGlyphIcon(QChar(0xE5CC), c.onSurfaceVariant, 18).pixmap(18, 18));
                line->addWidget(chevron);
                // A push button works out its size from its own text and icon, here none, and not
                // from the layout inside it. Without this minimum the badge and the two lines of
                // text would be squeezed.
                row->setMinimumHeight(52);
                connect(row, &QPushButton::clicked, this, [holder] { detached(holder->loadFraud(), "[AdminCoinPage]"); });
                rows->addWidget(row);
            }
            column->addWidget(table);
        }
        column->addSpacing(8);
    }
    column->addWidget(coinSectionLabel(i18n(QStringLiteral("coin.admin.fraud.review_queue")), content));
    auto *chips = new CoinWrapRow(8, content);
    chips->setObjectName(QStringLiteral("coinBandChips"));
    // An absent band stands for "all", which keeps it apart from any band name.
    struct Chip {
        std::optional<QString> band;
        const char *key;
    };
    const Chip kinds[] = {{std::nullopt, "coin.admin.fraud.filter_all"},
                          {QStringLiteral("review"), "coin.admin.fraud.band_review"},
                          {QStringLiteral("block"), "coin.admin.fraud.band_block"},
                          {QStringLiteral("normal"), "coin.admin.fraud.band_normal"}};
    for (const auto &kind : kinds) {
        const QColor color = kind.band ? bandColor(*kind.band) : c.primary;
        // The optionals are compared as they are: the "all" chip is lit only when no filter is
        // set, a band's chip only when the filter holds that same band.
        auto *chip = coinFilterChip(i18n(QString::fromLatin1(kind.key)), color, kind.band == state.riskBandFilter,
                                    QStringLiteral("coinBandFilter"), chips);
        // A property cannot hold the absent band as such, so the "all" chip carries an empty text
        // here.
        chip->setProperty("band", kind.band.value_or(QString()));
        // `kinds` ends with this call while the chips live on, so each handler keeps its own copy
        // of the band. For "all" it passes the absent value on to the cubit.
        const auto band = kind.band;
        connect(chip, &QPushButton::clicked, this, [holder, band] { detached(holder->loadFraud(band), "[AdminCoinPage]"); });
        chips->add(chip);
    }
    column->addWidget(chips);
    // Loading is tested before the list, so events from the previous load are not shown, and
    // cannot be reviewed, while new ones are on their way.
    if (state.fraudLoading) {
        column->addWidget(new BusySpinner(28, c.primary, content), 0, Qt::AlignHCenter);
    } else if (state.riskEvents.isEmpty()) {
        column->addSpacing(24);
        column->addWidget(coinCentredText(i18n(QStringLiteral("coin.admin.fraud.no_events")), QStringLiteral("coinFraudEmpty"), content));
    } else {
        // The cards' callback goes through a guarded pointer, so it does nothing once the tab is
        // gone.
        const QPointer<FraudTab> self(this);
        for (const auto &event : state.riskEvents)
            column->addWidget(new RiskEventCard(event, [self](const CoinRiskEvent &e) {
                if (self) detached(self->resolve(e), "[AdminCoinPage]");
            }, content));
    }
    column->addStretch();
}

QList<RiskEventCard *> FraudTab::cards() const {
    return findChildren<RiskEventCard *>();
}

// The chips come in the order they were created: all, review, block, normal.
QList<QPushButton *> FraudTab::bandChips() const {
    QList<QPushButton *> out;
    for (auto *b : findChildren<QPushButton *>(QStringLiteral("coinBandFilter"))) out << b;
    return out;
}

QList<QPushButton *> FraudTab::riskyRows() const {
    return findChildren<QPushButton *>(QStringLiteral("coinRiskyRow"));
}

// The event is taken by value because the card that supplied it can be replaced by a render while
// the dialog is open; a reference to the card's copy would then dangle.
QCoro::Task<> FraudTab::resolve(CoinRiskEvent event) {
    QPointer<FraudTab> self(this);
    QPointer<ModalSheet> dialog = ModalSheet::show(this, new ResolveEventDialog(event), {.kind = ModalSheet::Kind::dialog});
    // Without a sheet there is nobody to ask, so nothing is sent.
    if (!dialog) co_return;
    const QVariant answer = co_await dialog->result();
    // The tab is checked first, since it may have been destroyed while the dialog was open. An
    // invalid or null answer means that no decision was made.
    if (!self || !answer.isValid() || answer.isNull()) co_return;
    const QVariantMap map = answer.toMap();
    // An answer that is not a map converts to an empty one and also counts as no decision, so the
    // cubit is never called with an empty decision from here.
    if (map.isEmpty()) co_return;
    std::optional<QString> note;
    // Stays absent when the dialog left the key out, so the cubit can tell no note from a text.
    if (map.contains(QStringLiteral("note"))) note = map.value(QStringLiteral("note")).toString();
    // A local share of the cubit outlives the tab if that is destroyed during the call.
    const auto cubit = cubit_;
    std::exception_ptr failure;
    try {
        co_await cubit->resolveRiskEvent(event.id, map.value(QStringLiteral("decision")).toString(), note,
                                         map.value(QStringLiteral("reverse")).toBool());
    } catch (...) {
        // Held until after the tab check, because the message needs a tab to appear on; if the tab
        // is gone, the failure is dropped.
        failure = std::current_exception();
    }
    // Nothing is redrawn from here, unlike in CashoutsTab::process(): the changed event shows once
    // the tab is handed its next state.
    if (!self) co_return;
    if (failure)
        AppMessage::error(self, coinFailureText(failure));
    else
        AppMessage::success(self, i18n(QStringLiteral("coin.admin.fraud.resolved")));
}

} // namespace coin

#include "moc_coin_fraud_tab.cpp"
