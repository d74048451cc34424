/*
 * Lets a cashier pick a terminal and leave with a shift on it, either resumed or newly opened. The
 * coroutines load(), lookUp() and openShift() change the members and then call render(), which
 * redraws the widget from them; the buttons lead back into select(), back(), retry() and submit().
 * workingTerminalId_ and busy_ are raised before a request is awaited and keep a second one from
 * starting. The outcome goes through finish(), whose signal makes ShiftSetupSheet::show() close
 * the sheet and hand the shift to its caller. After a co_await the widget may be gone, so members
 * are touched only once the QPointer has been checked.
 */
#include "feature/pos/presentation/shift/shift_setup_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/settings/currency_cubit.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace pos {

namespace {

// An open status is not enough: a shift with a blank id or blank terminal id is treated as none,
// so its terminal offers opening instead of resuming.
bool usableShift(const PosShiftEntity &shift) {
    return shift.status == PosShiftStatus::open && !shift.id.trimmed().isEmpty() &&
           !shift.terminalId.trimmed().isEmpty();
}

// The text form of a caught failure, the one the cashier reads in the banner.
QString failureText(const std::exception_ptr &failure) { return errorMessage(failure); }

QLabel *textLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("textRole", QString::fromLatin1(role));
    return label;
}

QProgressBar *spinner(QWidget *parent) {
    auto *bar = new QProgressBar(parent);
    // An empty range puts QProgressBar into its busy animation, as there is no percentage to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(24, 6);
    bar->setObjectName(QStringLiteral("progress"));
    return bar;
}

// Rethrows the stored exception to reach its type and code. The pointer must hold an exception;
// any type other than AppException, or any other code, gives false.
bool refusedAsAlreadyOpen(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.code == QStringLiteral("shift_already_open");
    } catch (...) {
    }
    return false;
}

// A lookup that keeps its failure instead of raising it, so the others are still awaited.
struct Lookup {
    // Empty while failure is null means the server answered that there is no shift; empty with a
    // failure means the question was not answered.
    std::optional<PosShiftEntity> shift;
    std::exception_ptr failure;
};

// The arguments are taken by value so that the coroutine owns them while it is suspended, whatever
// happens to the widget that asked.
QCoro::Task<Lookup> settledLookup(std::shared_ptr<PosRepository> repository, QString cashierId, QString terminalId) {
    Lookup out;
    try {
        auto asking = repository->getActiveShift(std::move(cashierId), std::move(terminalId));
        out.shift = co_await std::move(asking);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

} // namespace

bool TerminalShiftInfo::hasOpenShift() const { return shift && usableShift(*shift); }

// Builds the parts that stay for the widget's whole life: header, subtitle, banner and an empty
// body holder. Their texts and the body come from render(), which therefore has to run after these
// parts exist.
ShiftSetupContent::ShiftSetupContent(QString cashierId, std::shared_ptr<PosRepository> repository,
                                     std::shared_ptr<AuthService> auth, std::shared_ptr<CurrencyCubit> currency,
                                     QWidget *parent)
    : QWidget(parent),
      cashierId_(std::move(cashierId)),
      repository_(std::move(repository)),
      auth_(std::move(auth)),
      currency_(std::move(currency)) {
    setObjectName(QString::fromLatin1(ShiftSetupSheet::kContentName));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    backButton_ = new QToolButton(this);
    backButton_->setObjectName(QStringLiteral("shiftSetupBack"));
    backButton_->setText(QStringLiteral("←"));
    backButton_->setToolTip(i18n(QStringLiteral("common.back")));
    header->addWidget(backButton_);
    title_ = textLabel({}, "titleLarge", this);
    title_->setObjectName(QStringLiteral("shiftSetupTitle"));
    header->addWidget(title_, 1);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("shiftSetupClose"));
    closeButton_->setText(QStringLiteral("✕"));
    closeButton_->setToolTip(i18n(QStringLiteral("common.close")));
    header->addWidget(closeButton_);
    column->addLayout(header);

    subtitle_ = textLabel({}, "bodyMedium", this);
    subtitle_->setObjectName(QStringLiteral("shiftSetupSubtitle"));
    column->addWidget(subtitle_);
    banner_ = textLabel({}, "bodyMedium", this);
    banner_->setObjectName(QStringLiteral("shiftSetupError"));
    banner_->setProperty("surfaceRole", QStringLiteral("errorContainer"));
    banner_->setContentsMargins(10, 8, 10, 8);
    column->addWidget(banner_);
    bodyHolder_ = new QVBoxLayout;
    column->addLayout(bodyHolder_, 1);

    connect(backButton_, &QToolButton::clicked, this, &ShiftSetupContent::back);
    connect(closeButton_, &QToolButton::clicked, this, [this] { finish(std::nullopt); });

    // Redraws the amount with the new settings while keeping what was typed, since openingFloat_
    // holds the current value. The list and the resume view have no amount field, hence the check.
    currency_->listen(this, [this](const CurrencyState &, const CurrencyState &now) {
        if (amount_) amount_->update(openingFloat_, now.settings);
    });
    detached(currency_->loadSettings(), "[ShiftSetupSheet]");
    render();
    detached(load(), "[ShiftSetupSheet]");
}

// Closes the cubit that was handed in, so the caller must not pass one that has to keep working
// after this widget.
ShiftSetupContent::~ShiftSetupContent() { currency_->close(); }

CurrencyAmountField *ShiftSetupContent::amountField() const { return amount_.data(); }

// Starts the sheet over: the old rows, selection and error go first, then the terminals are
// fetched, then the cashier's shift on each of them. The rows are published in one go after the
// last answer, so the list never appears half filled.
QCoro::Task<> ShiftSetupContent::load() {
    QPointer<ShiftSetupContent> self(this);
    loading_ = true;
    error_.reset();
    failedLookup_.reset();
    rows_.clear();
    selected_.reset();
    workingTerminalId_.reset();
    render();
    auto repository = repository_;
    const QString cashierId = cashierId_;
    Page<PosTerminalEntity> page;
    std::exception_ptr failure;
    try {
        auto listing = repository->listTerminals(kTerminalLimit, 1, PosTerminalStatus::active);
        page = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        loading_ = false;
        error_ = failureText(failure);
        render();
        co_return;
    }
    // Only the first page is offered.
    const QList<PosTerminalEntity> terminals = page.items.mid(0, kTerminalLimit);
    std::vector<QCoro::Task<Lookup>> lookups;
    lookups.reserve(terminals.size());
    // QCoro tasks start running when called, so all lookups are under way before the first is
    // awaited, and the wait is about that of the slowest rather than the sum.
    for (const auto &terminal : terminals) lookups.push_back(settledLookup(repository, cashierId, terminal.id));
    QList<TerminalShiftInfo> rows;
    for (qsizetype i = 0; i < terminals.size(); ++i) {
        const Lookup answer = co_await std::move(lookups[i]);
        // A failed lookup only costs the row its resume badge. That is harmless here because
        // picking the terminal asks the server again before any form is shown.
        rows.append({terminals.at(i), answer.failure ? std::nullopt : answer.shift});
    }
    if (!self) co_return;
    rows_ = rows;
    loading_ = false;
    render();
}

// Ignores the press while another request runs, when the row is out of range, or when the terminal
// has no id to ask about.
void ShiftSetupContent::select(int row) {
    if (workingTerminalId_ || busy_ || row < 0 || row >= rows_.size()) return;
    if (rows_.at(row).terminal.id.trimmed().isEmpty()) return;
    detached(lookUp(rows_.at(row)), "[ShiftSetupSheet]");
}

// Asks again for the picked terminal, since the answer in the list may be stale by now, and opens
// the selection view only on a real answer. The row is a copy because rows_ can be replaced during
// the wait.
QCoro::Task<> ShiftSetupContent::lookUp(TerminalShiftInfo row) {
    QPointer<ShiftSetupContent> self(this);
    workingTerminalId_ = row.terminal.id;
    error_.reset();
    failedLookup_.reset();
    render();
    auto asking = settledLookup(repository_, cashierId_, row.terminal.id);
    const Lookup answer = co_await std::move(asking);
    if (!self) co_return;
    // Has to be cleared before either render() below; while it is set the tiles are disabled and
    // select() refuses presses.
    workingTerminalId_.reset();
    if (answer.failure) {
        // "Could not ask" is not "no shift here": show it with a retry, never the open form.
        error_ = failureText(answer.failure);
        failedLookup_ = row;
        render();
        co_return;
    }
    const TerminalShiftInfo fresh{row.terminal, answer.shift};
    // Puts the fresh answer into the list too, so its badge agrees with what the cashier just saw
    // after going back.
    for (auto &existing : rows_)
        if (existing.terminal.id == fresh.terminal.id) existing = fresh;
    selected_ = fresh;
    render();
}

void ShiftSetupContent::retry() {
    if (failedLookup_) {
        // The row is copied into the call before lookUp() clears failedLookup_, so resetting the
        // member does not affect the retry.
        detached(lookUp(*failedLookup_), "[ShiftSetupSheet]");
        return;
    }
    detached(load(), "[ShiftSetupSheet]");
}

// Returns to the list from the rows already held, without a new request. While a shift is being
// opened this is refused, as the answer still belongs to the selected terminal.
void ShiftSetupContent::back() {
    if (busy_) return;
    selected_.reset();
    error_.reset();
    render();
}

// Runs for the action button and for the amount field's submit. Resuming needs no request: the
// shift found by lookUp() is stored and the sheet ends. Opening goes on to openShift() once the
// float passes its check.
void ShiftSetupContent::submit() {
    if (busy_ || !selected_) return;
    if (selected_->hasOpenShift()) {
        auth_->setPosShift(*selected_->shift);
        finish(*selected_->shift);
        return;
    }
    // An opening float that is no amount stays with its message; no shift is opened.
    if (amount_ && !amount_->check()) return;
    detached(openShift(), "[ShiftSetupSheet]");
}

QCoro::Task<> ShiftSetupContent::openShift() {
    QPointer<ShiftSetupContent> self(this);
    // Read before the first wait and without surrounding blanks, because the same value is sent to
    // the server and later compared with the trimmed terminal id of a shift found there.
    const QString terminalId = selected_->terminal.id.trimmed();
    if (terminalId.isEmpty()) co_return;
    // Set before the request goes out, so a second press returns early in submit() and cannot open
    // another shift.
    busy_ = true;
    workingTerminalId_ = terminalId;
    error_.reset();
    render();
    // These local copies are what the code after the wait uses before it checks self; the members
    // would be out of reach if the sheet was closed meanwhile.
    auto auth = auth_;
    auto repository = repository_;
    const QString cashierId = cashierId_;
    const QString terminalName = selected_->terminal.name;
    std::optional<PosShiftEntity> opened;
    std::exception_ptr failure;
    try {
        auto opening = repository->openShift(cashierId, terminalId, openingFloat_);
        opened = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    // The terminal's open shift may be the one asked for, opened by a press whose answer was lost:
    // the cashier's own is picked up as a resume; anyone else's keeps the refusal.
    bool pickedUp = false;
    if (failure && refusedAsAlreadyOpen(failure)) {
        auto asking = settledLookup(repository, cashierId, terminalId);
        const Lookup held = co_await std::move(asking);
        // If this lookup fails too, held.shift is empty, nothing is picked up and the first
        // refusal stays the message shown.
        if (held.shift && usableShift(*held.shift) && held.shift->cashierId == cashierId &&
            held.shift->terminalId.trimmed() == terminalId) {
            opened = held.shift;
            pickedUp = true;
        }
    }
    // A shift opened on the server is the cashier's even when the sheet has gone.
    if (opened) auth->setPosShift(*opened);
    if (!self) co_return;
    if (opened) {
        // The picked up shift keeps the float it was opened with, which may differ from the one
        // just typed: with 50 typed and 20 on the shift, the message says 20. A plain opening gets
        // no message.
        if (pickedUp)
            AppMessage::info(this, i18n(QStringLiteral("pos_shift_setup.picked_up"),
                                        {{QStringLiteral("terminal"), terminalName},
                                         {QStringLiteral("amount"), MoneyFormatter::formatUsd(opened->openingFloat)}}));
        finish(opened);
        co_return;
    }
    // Released only after a failure. On success the buttons stay locked until the sheet is gone,
    // so nothing can be pressed in between.
    busy_ = false;
    workingTerminalId_.reset();
    error_ = failureText(failure);
    render();
}

// The first outcome wins and later calls do nothing. result_ must be set before the signal,
// because the listener in show() reads it from there.
void ShiftSetupContent::finish(std::optional<PosShiftEntity> shift) {
    if (finished_) return;
    finished_ = true;
    result_ = std::move(shift);
    Q_EMIT finished();
}

// Brings the whole widget in line with the members, so it has to follow each change to them. The
// list body is rebuilt on each call, while the selection view is kept as long as its key stays the
// same; otherwise the typed float and the focus would be lost when busy_ or error_ changes.
void ShiftSetupContent::render() {
    const bool selecting = selected_.has_value();
    const bool resume = selecting && selected_->hasOpenShift();
    backButton_->setVisible(selecting);
    backButton_->setEnabled(!busy_);
    closeButton_->setEnabled(!busy_);
    title_->setText(i18n(!selecting ? QStringLiteral("pos_shift_setup.title")
                         : resume   ? QStringLiteral("pos_shift_setup.resume_title")
                                    : QStringLiteral("pos_shift_setup.open_title")));
    subtitle_->setText(i18n(!selecting ? QStringLiteral("pos_shift_setup.subtitle")
                            : resume   ? QStringLiteral("pos_shift_setup.resume_subtitle")
                                       : QStringLiteral("pos_shift_setup.open_subtitle")));
    banner_->setText(error_ ? QStringLiteral("⚠ ") + *error_ : QString());
    banner_->setVisible(error_.has_value());

    if (selecting) {
        // The same terminal has two different views, so its id alone would not do: going from
        // "T1|open" to "T1|resume" must rebuild.
        const QString key = selected_->terminal.id + (resume ? QStringLiteral("|resume") : QStringLiteral("|open"));
        if (!selectionView_ || selectionKey_ != key) {
            // The old body may hold the very button whose click led here, so it is deleted later
            // by the event loop. Hiding it now keeps it from showing next to its successor until
            // then.
            if (body_) {
        body_->hide();
        body_->deleteLater();
    }
            selectionKey_ = key;
            selectionView_ = buildSelectionView();
            body_ = selectionView_;
            bodyHolder_->addWidget(body_);
        }
        if (action_) {
            // Enabled state and text are set here rather than in buildSelectionView(), since a
            // kept view must still follow busy_.
            action_->setEnabled(!busy_);
            action_->setText(busy_ ? QStringLiteral("⏳ ") + i18n(QStringLiteral("pos_shift_setup.opening"))
                                   : i18n(resume ? QStringLiteral("pos_shift_setup.resume_button")
                                                 : QStringLiteral("pos_shift_setup.open_button")));
        }
        return;
    }
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    selectionView_.clear();
    // Forgetting the key makes the next pick build a new view, even for the same terminal, and so
    // start again with a zero float.
    selectionKey_.clear();
    body_ = buildBody();
    bodyHolder_->addWidget(body_);
}

// Shows one of four views, and the order of the checks matters: rows_ is also empty while loading
// and after a failed load, so the view without terminals may only come last before the list.
QWidget *ShiftSetupContent::buildBody() {
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (loading_) {
        body->setObjectName(QStringLiteral("shiftSetupLoading"));
        column->addStretch();
        column->addWidget(spinner(body), 0, Qt::AlignCenter);
        column->addStretch();
        return body;
    }
    if (error_) {
        body->setObjectName(QStringLiteral("shiftSetupLoadError"));
        column->addStretch();
        column->addWidget(textLabel(QStringLiteral("⚠"), "headlineMedium", body), 0, Qt::AlignCenter);
        column->addWidget(textLabel(i18n(QStringLiteral("pos_shift_setup.load_error")), "bodyLarge", body), 0,
                          Qt::AlignCenter);
        auto *retry = new QPushButton(QStringLiteral("⟳ ") + i18n(QStringLiteral("pos_shift_setup.retry")), body);
        retry->setObjectName(QStringLiteral("shiftSetupRetry"));
        connect(retry, &QPushButton::clicked, this, &ShiftSetupContent::retry);
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch();
        return body;
    }
    if (rows_.isEmpty()) {
        body->setObjectName(QStringLiteral("shiftSetupNoTerminals"));
        column->addStretch();
        column->addWidget(textLabel(QStringLiteral("🖥"), "headlineMedium", body), 0, Qt::AlignCenter);
        column->addWidget(textLabel(i18n(QStringLiteral("pos_shift_setup.no_terminals_title")), "titleMedium", body), 0,
                          Qt::AlignCenter);
        column->addWidget(textLabel(i18n(QStringLiteral("pos_shift_setup.no_terminals_body")), "bodyMedium", body));
        auto *close = new QPushButton(i18n(QStringLiteral("common.close")), body);
        close->setObjectName(QStringLiteral("shiftSetupNoTerminalsClose"));
        connect(close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        column->addWidget(close, 0, Qt::AlignCenter);
        column->addStretch();
        return body;
    }
    body->setObjectName(QStringLiteral("shiftSetupList"));
    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rowsColumn = new QVBoxLayout(list);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(10);
    // A tile remembers its index into rows_. That holds because the tiles are rebuilt by the
    // render() that follows a new list, and select() checks the range as well.
    for (int i = 0; i < rows_.size(); ++i) rowsColumn->addWidget(buildTile(rows_.at(i), i, false));
    rowsColumn->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return body;
}

// Draws a terminal either as a pressable list tile or, with summary set, as a plain card above the
// form. The card has no click handler, badge or spinner, so its index is not used.
QWidget *ShiftSetupContent::buildTile(const TerminalShiftInfo &row, int index, bool summary) {
    const bool working = !summary && workingTerminalId_ && *workingTerminalId_ == row.terminal.id;
    QWidget *tile = nullptr;
    if (summary) {
        tile = new QFrame(this);
        tile->setObjectName(QStringLiteral("terminalSummaryCard"));
    } else {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("terminalTile"));
        button->setProperty("terminalId", row.terminal.id);
        // One running lookup disables all tiles, not just the one that shows the spinner.
        button->setEnabled(!workingTerminalId_ && !busy_);
        button->setMinimumHeight(60);
        button->setStyleSheet(working ? QStringLiteral("QPushButton{border:2px solid palette(highlight);border-radius:12px;}")
                                      : QStringLiteral("QPushButton{border:1px solid palette(mid);border-radius:12px;}"));
        connect(button, &QPushButton::clicked, this, [this, index] { select(index); });
        tile = button;
    }
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(12, 8, 12, 8);
    auto *icon = textLabel(QStringLiteral("🖥"), "titleMedium", tile);
    line->addWidget(icon);
    auto *names = new QVBoxLayout;
    auto *name = textLabel(row.terminal.name, "titleSmall", tile);
    name->setObjectName(QStringLiteral("terminalName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    names->addWidget(name);
    if (row.terminal.code && !row.terminal.code->isEmpty()) {
        auto *code = textLabel(*row.terminal.code, "bodySmall", tile);
        code->setObjectName(QStringLiteral("terminalCode"));
        names->addWidget(code);
    }
    line->addLayout(names, 1);
    if (!summary) {
        if (working) {
            line->addWidget(spinner(tile));
        } else {
            const bool resume = row.hasOpenShift();
            auto *badge = textLabel(i18n(resume ? QStringLiteral("pos_shift_setup.badge_resume")
                                                : QStringLiteral("pos_shift_setup.badge_start")),
                                    "labelMedium", tile);
            badge->setObjectName(QStringLiteral("terminalBadge"));
            badge->setProperty("surfaceRole",
                               resume ? QStringLiteral("primaryContainer") : QStringLiteral("secondaryContainer"));
            // Undoes the wrapping that textLabel() turns on, so the short badge stays on one line
            // beside a long name.
            badge->setWordWrap(false);
            line->addWidget(badge);
        }
    }
    // The labels lie on top of the button and would otherwise take the mouse; this lets a press on
    // the name or badge reach the tile.
    for (auto *child : tile->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

// Needs selected_ to be set. It builds the card and the action button, with a hint between them
// for a resume or the float field for an opening.
QWidget *ShiftSetupContent::buildSelectionView() {
    auto *view = new QWidget(this);
    view->setObjectName(selected_->hasOpenShift() ? QStringLiteral("shiftSetupResume") : QStringLiteral("shiftSetupOpen"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget *card = buildTile(*selected_, -1, true);
    card->setParent(view);
    column->addWidget(card);
    // The previous field may still exist until its deferred deletion, so the pointer is cleared by
    // hand; a currency change would otherwise still update the old field.
    amount_.clear();
    if (selected_->hasOpenShift()) {
        auto *hint = textLabel(i18n(QStringLiteral("pos_shift_setup.resume_hint")), "bodyMedium", view);
        hint->setObjectName(QStringLiteral("shiftSetupResumeHint"));
        column->addWidget(hint);
    } else {
        // The form starts at zero each time it is built, so a float typed for one terminal does
        // not carry over to the next. The field reports the amount in USD through the callback.
        openingFloat_ = 0.0;
        amount_ = new CurrencyAmountField(
            openingFloat_, currency_->state().settings, [this](double usd) { openingFloat_ = usd; },
            {.label = i18n(QStringLiteral("pos_shift_setup.opening_float_label")),
             .autofocus = true,
             .onSubmitted = [this] { submit(); }},
            view);
        column->addWidget(amount_);
    }
    action_ = new QPushButton(view);
    action_->setObjectName(QStringLiteral("shiftSetupAction"));
    action_->setMinimumHeight(48);
    connect(action_, &QPushButton::clicked, this, &ShiftSetupContent::submit);
    column->addWidget(action_);
    column->addStretch();
    return view;
}

QCoro::Task<std::optional<PosShiftEntity>> ShiftSetupSheet::show(QWidget *context, QString cashierId) {
    if (!sl.isRegistered<AuthService>()) co_return std::nullopt;
    auto auth = sl.get<AuthService>();
    if (const auto &shift = auth->posShift(); shift && usableShift(*shift) && shift->cashierId == cashierId)
        co_return *shift;
    if (!context) co_return std::nullopt;

    auto *content = new ShiftSetupContent(cashierId, sl.get<PosRepository>(), auth, sl.get<CurrencyCubit>());
    const int height = context->window()->height();
    // At least 55 percent of the window: 440 pixels for a height of 800. It keeps the sheet from
    // jumping in size between the short loading view and the list.
    content->setMinimumHeight(int(height * 0.55));
    ModalSheet::Options options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    options.cornerRadius = 24;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    // Shared between this coroutine and the signal handler, so the answer can still be read after
    // the content has been destroyed with the sheet.
    auto result = std::make_shared<std::optional<PosShiftEntity>>();
    QObject::connect(content, &ShiftSetupContent::finished, content, [content, sheet, result] {
        *result = content->result();
        if (sheet) sheet->closeWith(true);
    });
    if (!sheet) co_return std::nullopt;
    // A sheet closed in another way, without finished(), leaves the result empty, and the caller
    // gets no shift.
    auto closing = sheet->result();
    co_await std::move(closing);
    co_return *result;
}

} // namespace pos

#include "moc_shift_setup_sheet.cpp"
