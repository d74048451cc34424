/*
 * Shows the parked sales as a searchable list of cards, from which the cashier picks one to resume
 * or deletes one after confirming. The page keeps no list of its own: typing, retrying and
 * deleting go to the cubit, and each state it publishes makes render() build the body anew. show()
 * pushes the page on the navigator and waits until it has left the stack. The picked sale travels
 * from a card through choose() and the draftChosen signal into a slot that show() returns.
 */
#include "feature/pos/presentation/history/draft_sale_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

namespace {

// Built on each call, so dates follow the language chosen at that moment.
QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// A pixelSize of 0 keeps the label's own font size.
QLabel *centredLabel(const QString &text, const char *name, QWidget *parent, int pixelSize = 0) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

// Measures with the label's current font, so a bold or italic font has to be set before this is
// called.
QString elided(const QLabel *label, const QString &text, int width) {
    return label->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

// A card that reports a click anywhere outside its own buttons.
class DraftTile final : public QFrame {
public:
    explicit DraftTile(std::function<void()> onTap, QWidget *parent) : QFrame(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("draftTile"));
        setCursor(Qt::PointingHandCursor);
        // The id selector keeps the border and background to the card itself; a rule without it
        // would also style the labels inside. It relies on the object name set above.
        setStyleSheet(QStringLiteral("#draftTile{background:palette(base);border:1px solid palette(mid);border-radius:12px;}"));
    }

protected:
    // Taken here, so the release comes back to this card wherever on it the press fell.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Only a left-button release within the card counts, so dragging off the card before letting
    // go cancels the tap.
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

// Whole units, rounded down: 59 seconds is "just now", 90 minutes is 1 hour, and from 24 hours on
// the date is shown. A change time later than `now` gives a result below 1 and also reads "just
// now".
QString DraftSalePage::formatRelative(const QDateTime &changed, const QDateTime &now) {
    const qint64 minutes = changed.toLocalTime().secsTo(now.toLocalTime()) / 60;
    if (minutes < 1) return i18n(QStringLiteral("pos.time.just_now"));
    if (minutes < 60) return i18n(QStringLiteral("pos.time.minutes_ago"), {{QStringLiteral("count"), minutes}});
    const qint64 hours = minutes / 60;
    if (hours < 24) return i18n(QStringLiteral("pos.time.hours_ago"), {{QStringLiteral("count"), hours}});
    return interfaceLocale().toString(changed.toLocalTime().date(), QStringLiteral("MMM d"));
}

QString DraftSalePage::formatDate(const QDateTime &value) {
    const QDateTime local = value.toLocalTime();
    const QLocale locale = interfaceLocale();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QLatin1Char(' ') +
           locale.toString(local.time(), QStringLiteral("HH:mm"));
}

DraftSalePage::DraftSalePage(std::shared_ptr<DraftSaleCubit> drafts, Clock now, QWidget *parent)
    : QWidget(parent), drafts_(std::move(drafts)), now_(std::move(now)) {
    setObjectName(QStringLiteral("DraftSalePage"));
    if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchBox = new QWidget;
    auto *searchMargin = new QVBoxLayout(searchBox);
    searchMargin->setContentsMargins(12, 4, 12, 10);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("draftSearch"));
    search_->setPlaceholderText(QStringLiteral("🔍 ") + i18n(QStringLiteral("pos.drafts.search_hint")));
    search_->setClearButtonEnabled(true);
    // This is the name Qt gives its built-in clear action, which exists only once the clear button
    // is enabled. It is an internal name, hence the null check: without a match only the tooltip
    // is lost.
    if (auto *clear = search_->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setToolTip(i18n(QStringLiteral("common.clear")));
    searchMargin->addWidget(search_);
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("pos.drafts.title")), {}, searchBox, this));
    // Every change searches at once; the clear button's empty text lists every parked sale again.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { drafts_->search(text); });

    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    drafts_->listen(this, [this](const DraftSaleState &, const DraftSaleState &now) { render(now); });
    // Draws what the cubit already holds. The constructor starts no load, so whoever opens the
    // page sees to that.
    render(drafts_->state());
}

// The order of the tests matters: loading and error come before the look at the drafts, which may
// still hold an earlier list. The saving and initial states have no view of their own and show the
// drafts, or the empty panel when there are none.
void DraftSalePage::render(const DraftSaleState &state) {
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            // Deletion is deferred because render() can run inside a signal of one of these
            // widgets: a click on Retry publishes the loading state while the button is still
            // emitting. Hiding takes the old widget off the screen at once.
            gone->hide();
            gone->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    if (state.status == DraftSaleStatus::loading) {
        bodyLayout_->addWidget(new LoadingWidget(std::nullopt, 48, body_));
        return;
    }
    // A failed save or delete ends here too, so the error panel then takes the place of the list
    // although the drafts are still in the state.
    if (state.status == DraftSaleStatus::error) {
        auto *panel = new QWidget(body_);
        panel->setObjectName(QStringLiteral("draftError"));
        auto *lines = new QVBoxLayout(panel);
        lines->addStretch();
        lines->addWidget(centredLabel(QStringLiteral("⚠"), "draftErrorIcon", panel, 40));
        lines->addWidget(centredLabel(state.errorMessage.value_or(i18n(QStringLiteral("pos.drafts.load_failed"))),
                                      "draftErrorText", panel));
        auto *retry = new QPushButton(QStringLiteral("⟳ ") + i18n(QStringLiteral("common.retry")), panel);
        retry->setObjectName(QStringLiteral("draftRetry"));
        // Loads again for the cashier and till held in the state at the time of the click, not
        // those from when the button was made.
        connect(retry, &QPushButton::clicked, this, [this] {
            const DraftSaleState &now = drafts_->state();
            detached(drafts_->loadDrafts(now.cashierId, now.terminalId), "[DraftSalePage]");
        });
        lines->addWidget(retry, 0, Qt::AlignHCenter);
        lines->addStretch();
        bodyLayout_->addWidget(panel);
        return;
    }
    if (state.drafts.isEmpty()) {
        auto *panel = new QWidget(body_);
        panel->setObjectName(QStringLiteral("draftEmpty"));
        auto *lines = new QVBoxLayout(panel);
        lines->addStretch();
        // An empty result of a search gets a text different from that of a list with nothing
        // parked.
        if (!state.searchQuery.isEmpty()) {
            lines->addWidget(centredLabel(QStringLiteral("⊘"), "draftEmptyIcon", panel, 40));
            lines->addWidget(centredLabel(i18n(QStringLiteral("pos.drafts.empty_filtered")), "draftEmptyText", panel));
        } else {
            lines->addWidget(centredLabel(QStringLiteral("📥"), "draftEmptyIcon", panel, 40));
            lines->addWidget(centredLabel(i18n(QStringLiteral("pos.drafts.empty")), "draftEmptyText", panel, 16));
            lines->addWidget(centredLabel(i18n(QStringLiteral("pos.drafts.empty_subtitle")), "draftEmptySubtitle", panel));
        }
        lines->addStretch();
        bodyLayout_->addWidget(panel);
        return;
    }
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);
    for (const auto &draft : state.drafts) rows->addWidget(tile(draft, list));
    // Takes up the spare height, so a few cards stay together at the top instead of spreading out.
    rows->addStretch();
    auto *scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("draftList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the width of the viewport, which is needed because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    bodyLayout_->addWidget(scroll);
}

// Builds one card. Its click handlers hold their own copy of the draft, so they do not depend on
// the state's list, which may be replaced while the card is still alive.
QWidget *DraftSalePage::tile(const PosDraftSaleModel &draft, QWidget *parent) {
    auto *card = new DraftTile([this, draft] { choose(draft); }, parent);
    card->setProperty("draftId", draft.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 6, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);

    auto *first = new QHBoxLayout;
    auto *name = new QLabel(card);
    name->setObjectName(QStringLiteral("draftCustomer"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // A sale without a customer gets the walk-in text in a muted colour, so it does not look like
    // a customer's name.
    if (draft.customer) {
        name->setText(draft.customer->name);
    } else {
        name->setText(i18n(QStringLiteral("pos.drafts.walk_in_customer")));
        name->setStyleSheet(QStringLiteral("QLabel{color:palette(mid);}"));
    }
    first->addWidget(name, 1);
    auto *total = new QLabel(MoneyFormatter::formatUsd(draft.total), card);
    total->setObjectName(QStringLiteral("draftTotal"));
    total->setFont(bold);
    total->setStyleSheet(QStringLiteral("QLabel{color:palette(highlight);}"));
    first->addWidget(total);
    texts->addLayout(first);

    auto *second = new QHBoxLayout;
    auto *summary = new QLabel(card);
    summary->setObjectName(QStringLiteral("draftSummary"));
    // Cut to 360 pixels for the row; the tooltip carries the full text.
    summary->setText(elided(summary, draft.summary(), 360));
    summary->setToolTip(draft.summary());
    second->addWidget(summary, 1);
    // Worked out when the card is built, so the age stands still until the next render.
    auto *when = new QLabel(formatRelative(draft.updatedAt, now_()), card);
    when->setObjectName(QStringLiteral("draftChanged"));
    second->addWidget(when);
    texts->addLayout(second);

    if (draft.notes && !draft.notes->isEmpty()) {
        auto *notes = new QLabel(card);
        notes->setObjectName(QStringLiteral("draftNotes"));
        QFont italic = notes->font();
        italic.setItalic(true);
        notes->setFont(italic);
        // The italic font is already set here, so the 420 pixels are measured with the font that
        // is drawn.
        notes->setText(elided(notes, *draft.notes, 420));
        texts->addWidget(notes);
    }
    row->addLayout(texts, 1);

    auto *remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("draftDelete"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(i18n(QStringLiteral("pos.drafts.delete_tooltip")));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, draft] { detached(confirmDelete(draft), "[DraftSalePage]"); });
    row->addWidget(remove);
    return card;
}

// The order is essential: the slot connected in show() reads chosen() during the signal, so the
// sale must be stored first, and the page may leave the stack only after that.
void DraftSalePage::choose(const PosDraftSaleModel &draft) {
    chosen_ = draft;
    Q_EMIT draftChosen();
    if (Navigator *navigator = Navigator::of(this)) navigator->pop();
}

// Asks before deleting. The draft comes by value, since the card it was taken from may be replaced
// while the dialog is open.
QCoro::Task<> DraftSalePage::confirmDelete(PosDraftSaleModel draft) {
    QPointer<DraftSalePage> self(this);
    const QString date = formatDate(draft.createdAt);
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("DraftDeleteDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("pos.drafts.delete_title")), parent); },
               .message =
                   [date](QWidget *parent) {
                       return new QLabel(i18n(QStringLiteral("pos.drafts.delete_body"), {{QStringLiteral("date"), date}}),
                                         parent);
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("draftDeleteCancel"),
               .confirmName = QStringLiteral("draftDeleteConfirm"),
               .confirmColor = QColor(0xBA1A1A),
               .onConfirmColor = Qt::white});
    if (!dialog) co_return;
    auto answering = dialog->result();
    const QVariant answer = co_await std::move(answering);
    // The page may have gone during the wait. An answer without a value counts as a refusal, just
    // like false.
    if (!self || !(answer.isValid() && answer.toBool())) co_return;
    // A local share of the cubit, so it stays alive until the deletion is done even if the page is
    // destroyed meanwhile.
    auto drafts = drafts_;
    co_await drafts->deleteDraft(draft.id);
}

// Gives the picked sale, or nothing when the page was left without a choice or there is no
// navigator to show it on.
QCoro::Task<std::optional<PosDraftSaleModel>> DraftSalePage::show(QWidget *context, std::shared_ptr<DraftSaleCubit> drafts,
                                                                  Clock now) {
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) co_return std::nullopt;
    // Shared between the page's slot and this coroutine, because the page itself may be deleted
    // before the result is read.
    auto chosen = std::make_shared<std::optional<PosDraftSaleModel>>();
    QPointer<QWidget> page = navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/pos/drafts"), {}}, [drafts, now, chosen](QWidget *parent) {
            auto *built = new DraftSalePage(drafts, now, parent);
            // With the page as context object, the connection ends together with the page.
            QObject::connect(built, &DraftSalePage::draftChosen, built, [built, chosen] { *chosen = built->chosen(); });
            return built;
        }});
    // Until the page leaves the stack (chosen, back) or goes with its navigator.
    QPointer<Navigator> stack(navigator);
    // The navigator also reports changes that concern other pages, so each signal leads to a fresh
    // check whether this one is still on the stack.
    while (page && stack && stack->pages().contains(page.data())) {
        auto change = awaitSignal(stack.data(), &Navigator::changed, std::chrono::milliseconds(-1));
        co_await std::move(change);
    }
    co_return *chosen;
}

} // namespace pos

#include "moc_draft_sale_page.cpp"
