/*
 * Shows the terminals list with search, status chips, pull to refresh and load-more, and a sheet
 * that creates a terminal. User actions go to the cubit, and its published states come back
 * through render, which rebuilds the scrolled body from the state alone. Page and sheet share one
 * cubit, so a create made in the sheet reloads the list behind it. Page and sheet can be destroyed
 * while a request runs, so their coroutines check a QPointer after the wait before they touch a
 * member. The page's destructor closes the cubit, which ends its loads without another state.
 */
#include "feature/pos/presentation/shift/pos_terminals_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

namespace {

// The permission both create buttons ask for, the one in the app bar and the one in the empty
// list; keep them on the same pair.
const QString kTerminalsResource = QStringLiteral("terminal");
const QString kTerminalsAction = QStringLiteral("manage");

// Any status other than active gets the inactive text.
QString terminalStatusKey(PosTerminalStatus status) {
    return status == PosTerminalStatus::active ? QStringLiteral("pos_terminals.status.active")
                                               : QStringLiteral("pos_terminals.status.inactive");
}

QLabel *terminalsLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

QProgressBar *terminalsSpinner(QWidget *parent) {
    auto *bar = new QProgressBar(parent);
    // An empty range makes Qt draw a busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    return bar;
}

QWidget *terminalsRow(const PosTerminalEntity &terminal, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("terminalRow"));
    card->setProperty("card", QStringLiteral("true"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 14, 10);
    line->addWidget(terminalsLabel(QStringLiteral("🖥"), "titleLarge", card));
    auto *texts = new QVBoxLayout;
    auto *name = terminalsLabel(terminal.name, "titleSmall", card);
    name->setObjectName(QStringLiteral("terminalName"));
    texts->addWidget(name);
    // Joined from a list so that no separator is left over: code "T1" gives "T1 • " and the status
    // text, a missing or blank code gives the status text alone.
    QStringList parts;
    if (terminal.code && !terminal.code->trimmed().isEmpty()) parts << terminal.code->trimmed();
    parts << i18n(terminalStatusKey(terminal.status));
    auto *details = terminalsLabel(parts.join(QStringLiteral(" • ")), "bodySmall", card);
    details->setObjectName(QStringLiteral("terminalDetails"));
    texts->addWidget(details);
    line->addLayout(texts, 1);
    const bool active = terminal.status == PosTerminalStatus::active;
    auto *mark = terminalsLabel(active ? QStringLiteral("✔") : QStringLiteral("⏸"), "titleLarge", card);
    mark->setObjectName(QStringLiteral("terminalStatusMark"));
    // The colour is fixed in the row's own style sheet from the light scheme; it changes only when
    // the row is built again.
    const auto colors = AppColorScheme::light();
    mark->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                            .arg(active ? colors.primary.name() : colors.onSurfaceVariant.name()));
    line->addWidget(mark);
    return card;
}

// The create sheet: name (required), code, warehouse id and status; it runs the page's create
// and closes only when that answers without a failure.
class CreateTerminalSheet final : public QWidget {
public:
    // Builds the form from top to bottom and ties the submit button to the cubit's creating flag.
    explicit CreateTerminalSheet(std::shared_ptr<PosTerminalsCubit> cubit) : cubit_(std::move(cubit)) {
        setObjectName(QStringLiteral("CreateTerminalSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 8, 20, 20);
        column->setSpacing(10);
        auto *header = new QHBoxLayout;
        header->addWidget(terminalsLabel(i18n(QStringLiteral("pos_terminals.create")), "titleLarge", this), 1);
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("createTerminalClose"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(i18n(QStringLiteral("common.close")));
        // The enclosing ModalSheet is looked up at the click, since this widget is constructed
        // before it is handed to ModalSheet::show.
        connect(close, &QToolButton::clicked, this, [this] {
            if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
        });
        header->addWidget(close);
        column->addLayout(header);

        // field appends to the column at once, so the order of these calls is the order on screen,
        // and the name's error label has to follow directly.
        name_ = field(QStringLiteral("pos_terminals.fields.name"), QStringLiteral("terminalNameField"), column);
        nameError_ = terminalsLabel(i18n(QStringLiteral("common.required")), "fieldError", this);
        nameError_->setObjectName(QStringLiteral("terminalNameError"));
        nameError_->hide();
        column->addWidget(nameError_);
        code_ = field(QStringLiteral("pos_terminals.fields.code_optional"), QStringLiteral("terminalCodeField"), column);
        warehouse_ = field(QStringLiteral("pos_terminals.fields.warehouse_id_optional"),
                           QStringLiteral("terminalWarehouseField"), column);
        column->addWidget(terminalsLabel(i18n(QStringLiteral("pos_terminals.fields.status")), "labelMedium", this));
        status_ = new QComboBox(this);
        status_->setObjectName(QStringLiteral("terminalStatusField"));
        // The order matters: submit reads index 1 as inactive and any other index as active.
        status_->addItem(i18n(terminalStatusKey(PosTerminalStatus::active)));
        status_->addItem(i18n(terminalStatusKey(PosTerminalStatus::inactive)));
        column->addWidget(status_);

        // The button starts from the current creating flag, so a sheet opened while an earlier
        // create still runs shows that from the start; the listener below follows later changes.
        submit_ = CustomButtons::primaryElevatedButton(i18n(QStringLiteral("pos_terminals.create")), [this] {
            detached(submit(), "[PosTerminalsPage]");
        }, cubit_->state().creating, 0, this);
        submit_->setObjectName(QStringLiteral("createTerminalSubmit"));
        submit_->setFixedHeight(48);
        submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(submit_);
        cubit_->listen(this, [this](const PosTerminalsState &, const PosTerminalsState &now) {
            submit_->setLoading(now.creating);
        });
    }

private:
    // Adds a caption and its input to the column. The caption is not linked to the input as a
    // buddy, so its text is also set as the accessible name. The sheet owns the returned edit.
    QLineEdit *field(const QString &labelKey, const QString &objectName, QVBoxLayout *column) {
        column->addWidget(terminalsLabel(i18n(labelKey), "labelMedium", this));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setAccessibleName(i18n(labelKey));
        column->addWidget(edit);
        return edit;
    }

    // Checks the name, runs the create and closes the sheet on success. The inputs are read before
    // the wait, so edits made while the request runs do not change what is sent.
    QCoro::Task<> submit() {
        QPointer<CreateTerminalSheet> self(this);
        const QString name = name_->text().trimmed();
        // Set on each submit and not only on failure, so the message goes away once a name has
        // been entered.
        nameError_->setVisible(name.isEmpty());
        name_->setProperty("error", name.isEmpty());
        if (name.isEmpty()) co_return;
        // An optional field left blank is sent as none, not as empty text.
        const auto optional = [](const QString &text) {
            return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
        };
        const PosTerminalStatus status =
            status_->currentIndex() == 1 ? PosTerminalStatus::inactive : PosTerminalStatus::active;
        // The local copy keeps the cubit alive through the wait even if the sheet, and cubit_ with
        // it, is destroyed meanwhile.
        auto cubit = cubit_;
        auto creating = cubit->createTerminal(name, optional(code_->text()), optional(warehouse_->text()), status);
        const std::optional<QString> failure = co_await std::move(creating);
        // The user may have closed the sheet during the request; then neither closing nor a
        // message has a widget to act on.
        if (!self) co_return;
        if (!failure) {
            if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
            co_return;
        }
        // The sheet stays open with its inputs as typed, so the user can correct them and submit
        // again.
        AppMessage::error(this, *failure);
    }

    std::shared_ptr<PosTerminalsCubit> cubit_;
    QLineEdit *name_ = nullptr;
    QLabel *nameError_ = nullptr;
    QLineEdit *code_ = nullptr;
    QLineEdit *warehouse_ = nullptr;
    QComboBox *status_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
};

} // namespace

// Built where the POS feature is not registered, the page shows its error view.
static std::shared_ptr<PosTerminalsCubit> locatorTerminals() {
    if (sl.isRegistered<PosTerminalsCubit>()) return sl.get<PosTerminalsCubit>();
    qWarning().noquote() << "[PosTerminalsPage] no POS repository registered";
    // Without a repository the cubit's calls throw before any request, and that failure becomes
    // the text the page shows.
    return std::make_shared<PosTerminalsCubit>(nullptr);
}

// Builds the whole widget tree first and connects the cubit last, because render uses the chips,
// the stack, the scroll area and the refresher without checking them for null.
PosTerminalsPage::PosTerminalsPage(QWidget *parent) : QWidget(parent), cubit_(locatorTerminals()) {
    setObjectName(QStringLiteral("PosTerminalsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("terminalsAdd"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(i18n(QStringLiteral("pos_terminals.create")));
    connect(add, &QToolButton::clicked, this, &PosTerminalsPage::openCreateSheet);
    auto *guardedAdd = new PermissionGuard(add, kTerminalsResource, kTerminalsAction);
    guardedAdd->setObjectName(QStringLiteral("terminalsAddGuard"));
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("pos_terminals.title")), {guardedAdd}, nullptr, this));

    auto *controls = new QWidget(this);
    auto *controlsColumn = new QVBoxLayout(controls);
    controlsColumn->setContentsMargins(16, 12, 16, 8);
    controlsColumn->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("🔍"), controls));
    search_ = new QLineEdit(controls);
    search_->setObjectName(QStringLiteral("terminalsSearch"));
    search_->setPlaceholderText(i18n(QStringLiteral("pos_terminals.search_hint")));
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(controls);
    clear_->setObjectName(QStringLiteral("terminalsSearchClear"));
    clear_->setText(QStringLiteral("✕"));
    clear_->hide();
    searchRow->addWidget(clear_);
    controlsColumn->addLayout(searchRow);
    connect(search_, &QLineEdit::textChanged, this, &PosTerminalsPage::onSearchChanged);
    // Clearing goes through textChanged like typing does, so the query is emptied at once and the
    // reload follows after the usual pause.
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // render recognises the chips by position, 0 for all, 1 for active and 2 for inactive, so a
    // change of this order has to be made there too.
    const QList<QPair<std::optional<PosTerminalStatus>, QString>> filters{
        {std::nullopt, QStringLiteral("pos_terminals.status.all")},
        {PosTerminalStatus::active, QStringLiteral("pos_terminals.status.active")},
        {PosTerminalStatus::inactive, QStringLiteral("pos_terminals.status.inactive")}};
    for (const auto &filter : filters) {
        auto *chip = new QPushButton(i18n(filter.second), controls);
        chip->setObjectName(QStringLiteral("terminalsFilter"));
        chip->setProperty("variant", QStringLiteral("chip"));
        // A click toggles a checkable button by itself; render sets the chips back from the stored
        // filter, so tapping the chosen chip does not leave it unchecked.
        chip->setCheckable(true);
        const auto status = filter.first;
        // The chosen chip too: a tap always loads page 1 at once; a pending search still runs.
        connect(chip, &QPushButton::clicked, this,
                [this, status] { detached(cubit_->setStatusFilter(status), "[PosTerminalsPage]"); });
        chips_ << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    controlsColumn->addLayout(chipRow);
    column->addWidget(controls);

    // Starting a running timer restarts it, so "abc" typed quickly leads to one load,
    // kSearchPauseMs after the last letter, and not to three.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(kSearchPauseMs);
    connect(searchTimer_, &QTimer::timeout, this, [this] { detached(cubit_->refresh(), "[PosTerminalsPage]"); });

    // The order in the stack is fixed: index 0 is the spinner and index 1 the refresher with the
    // list, as render selects them by number.
    stack_ = new QStackedWidget(this);
    auto *loadingPage = new QWidget(stack_);
    loadingPage->setObjectName(QStringLiteral("terminalsLoading"));
    auto *loadingLine = new QHBoxLayout(loadingPage);
    loadingLine->addWidget(terminalsSpinner(loadingPage), 0, Qt::AlignCenter);
    stack_->addWidget(loadingPage);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controller_ = new EasyRefreshController(this);
    // Load-more starts switched off; render turns it on once a state says there are further pages.
    refresher_ = new EasyRefresher(controller_, scroll_,
                                   {.enableRefresh = true,
                                    .hasMore = false,
                                    .headerExtent = 72,
                                    .triggerDistance = 68,
                                    .loadMoreOffset = 160},
                                   stack_);
    // These go through the page's own coroutines and not straight to the cubit, because the
    // controller has to be told how a pull or a load-more ended.
    refresher_->setOnRefresh([this] { detached(refresh(), "[PosTerminalsPage]"); });
    refresher_->setOnLoad([this] { detached(loadMore(), "[PosTerminalsPage]"); });
    stack_->addWidget(refresher_);
    column->addWidget(stack_, 1);

    // Listening comes before the first load so that none of its states is missed. The render in
    // between draws the initial state, which is loading without rows and so shows the spinner.
    cubit_->listen(this, [this](const PosTerminalsState &, const PosTerminalsState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->refresh(), "[PosTerminalsPage]");
}

// A stopped timer can start no late search, and a closed cubit makes a load still in flight return
// without publishing. This runs before the child widgets are deleted, while the controller still
// exists.
PosTerminalsPage::~PosTerminalsPage() {
    searchTimer_->stop();
    controller_->dispose();
    cubit_->close();
}

// The query is stored at once and only the load waits, so a chip tap or a pull during the pause
// already searches for the new text. Text of blanks alone does not show the clear button.
void PosTerminalsPage::onSearchChanged(const QString &text) {
    clear_->setVisible(!text.trimmed().isEmpty());
    cubit_->setQuery(text);
    searchTimer_->start();
}

// Used by the pull gesture and the retry button. The page may be destroyed during the wait, so the
// cubit is held by a local copy and the controller is touched only after the check on self.
QCoro::Task<> PosTerminalsPage::refresh() {
    QPointer<PosTerminalsPage> self(this);
    auto cubit = cubit_;
    auto loading = cubit->refresh();
    co_await std::move(loading);
    if (!self) co_return;
    controller_->refreshEnded(cubit->state().error.has_value(), cubit->state().hasMore);
    // Only a successful first page with more to follow reopens loading; after an error or on the
    // last page this call is left out.
    if (!cubit->state().error && cubit->state().hasMore) controller_->loadComplete();
}

QCoro::Task<> PosTerminalsPage::loadMore() {
    QPointer<PosTerminalsPage> self(this);
    auto cubit = cubit_;
    if (cubit->state().loadingMore || !cubit->state().hasMore) co_return;
    auto loading = cubit->loadMore();
    co_await std::move(loading);
    if (!self) co_return;
    // The cubit's loadMore returns no result, so success or failure is read from the state it left
    // behind.
    controller_->loadEnded(cubit->state().error.has_value(), cubit->state().hasMore);
}

void PosTerminalsPage::openCreateSheet() {
    ModalSheet::Options options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    // The sheet gets the page's own cubit, not a new one, so the reload after a create arrives in
    // this page's render.
    ModalSheet::show(this, new CreateTerminalSheet(cubit_), options);
}

void PosTerminalsPage::render(const PosTerminalsState &state) {
    for (int i = 0; i < chips_.size(); ++i) {
        // Optionals compare equal when both are empty, so the first chip is checked exactly when
        // no filter is set.
        const std::optional<PosTerminalStatus> value =
            i == 0 ? std::nullopt : std::optional(i == 1 ? PosTerminalStatus::active : PosTerminalStatus::inactive);
        chips_.at(i)->setChecked(value == state.statusFilter);
    }
    // The spinner replaces the list only while there are no rows. A reload over 20 loaded rows
    // keeps them on screen until the answer comes.
    const bool spinning = state.loading && state.terminals.isEmpty();
    stack_->setCurrentIndex(spinning ? 0 : 1);
    if (spinning) {
        refresher_->setHasMore(state.hasMore);
        return;
    }
    // Load-more is off while the body is swapped and laid out: measured half way, a long list
    // looks short and the frame would ask for the next page by itself.
    refresher_->setHasMore(false);
    // setWidget starts a new body at the top, so the position is read before the swap and put back
    // after it.
    const int offset = scroll_->verticalScrollBar()->value();
    // takeWidget hands the old body over to the caller. It is deleted later and not here, because
    // this render may have been started by a click on a button inside that body, such as retry.
    QWidget *old = scroll_->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    body_ = buildBody(state);
    scroll_->setWidget(body_);
    scroll_->verticalScrollBar()->setValue(offset);
    // A null receiver delivers the pending layout requests of all widgets, so nested rows are
    // measured before load-more is switched back on. With no further pages it stays off and the
    // step is not needed.
    if (state.hasMore) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresher_->setHasMore(state.hasMore);
}

// Builds one of three bodies: error, empty or list. It has no parent; the scroll area takes
// ownership when render sets it.
QWidget *PosTerminalsPage::buildBody(const PosTerminalsState &state) {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    // An error is tested first and takes the whole body, even when the state still holds rows from
    // earlier pages.
    if (state.error) {
        body->setObjectName(QStringLiteral("terminalsError"));
        column->addStretch();
        column->addWidget(terminalsLabel(QStringLiteral("⚠"), "headlineMedium", body), 0, Qt::AlignCenter);
        auto *message = terminalsLabel(*state.error, "bodyMedium", body);
        message->setObjectName(QStringLiteral("terminalsErrorText"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        auto *retry = new QPushButton(i18n(QStringLiteral("pos_terminals.retry")), body);
        retry->setObjectName(QStringLiteral("terminalsRetry"));
        connect(retry, &QPushButton::clicked, this, [this] { detached(refresh(), "[PosTerminalsPage]"); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch();
        return body;
    }
    // Reached only without an error and not while a first load spins, so no rows here means the
    // list came back empty for the current query and filter.
    if (state.terminals.isEmpty()) {
        body->setObjectName(QStringLiteral("terminalsEmpty"));
        column->addStretch();
        column->addWidget(terminalsLabel(QStringLiteral("🖥"), "headlineMedium", body), 0, Qt::AlignCenter);
        auto *title = terminalsLabel(i18n(QStringLiteral("pos_terminals.empty_title")), "titleMedium", body);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *subtitle = terminalsLabel(i18n(QStringLiteral("pos_terminals.empty_subtitle")), "bodyMedium", body);
        subtitle->setAlignment(Qt::AlignCenter);
        column->addWidget(subtitle);
        auto *create = new QPushButton(QStringLiteral("+ ") + i18n(QStringLiteral("pos_terminals.create")));
        create->setObjectName(QStringLiteral("terminalsEmptyCreate"));
        connect(create, &QPushButton::clicked, this, &PosTerminalsPage::openCreateSheet);
        auto *guard = new PermissionGuard(create, kTerminalsResource, kTerminalsAction, PermissionGuardMode::hide, body);
        guard->setObjectName(QStringLiteral("terminalsEmptyCreateGuard"));
        column->addWidget(guard, 0, Qt::AlignCenter);
        column->addStretch();
        return body;
    }
    body->setObjectName(QStringLiteral("terminalsList"));
    for (const auto &terminal : state.terminals) column->addWidget(terminalsRow(terminal, body));
    // The row shows whenever further pages exist, not only while one loads. With 45 terminals and
    // 20 to a page, it follows the rows after pages 1 and 2 and is gone after page 3.
    if (state.hasMore) {
        auto *more = new QWidget(body);
        more->setObjectName(QStringLiteral("terminalsMore"));
        auto *line = new QHBoxLayout(more);
        line->addWidget(terminalsSpinner(more), 0, Qt::AlignCenter);
        column->addWidget(more);
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // view.
    column->addStretch();
    return body;
}

} // namespace pos

#include "moc_pos_terminals_page.cpp"
