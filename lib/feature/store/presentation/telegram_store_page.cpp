/*
 * Builds the chat link page and keeps it in step with a shared TelegramStoreBodyState, which holds
 * the state and carries out loading and unlinking. State flows one way: the holder changes, its
 * listener calls render(), and render() picks one of four widgets to show. User actions go back as
 * calls on the holder, and the holder reaches the page through three hooks, for messages and for
 * the category progress sheet. Many callbacks hold the page or the holder weakly, because they can
 * run after either is gone.
 */
#include "feature/store/presentation/telegram_store_page.h"

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/refresh_clock.h"
#include "feature/store/presentation/telegram_link_sections.h"
#include "feature/store/presentation/telegram_palette.h"
#include "feature/store/presentation/telegram_store_body_state.h"
#include "shared/collapsing_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace store {

namespace telegram_store_page_detail {

constexpr int kHeaderOpen = 190;
constexpr int kHeaderClosed = 56;

// The values are matched by position, so their order here has to follow the fields of Settings.
TelegramStoreBodyState::Settings settingsFrom(const ApiClient &api) {
    const AppConfig &config = api.config();
    return {config.chatWebLinkBase, config.chatBotName};
}

QLabel *dialogText(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

} // namespace telegram_store_page_detail

// A null clock falls back to the system one. The argument is moved into clock_, so the body has to
// pass on clock_ instead; the store record likewise moves into the holder and the page keeps no
// copy.
TelegramStorePage::TelegramStorePage(StoreModel store, QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : RefreshClock::system()) {
    namespace d = telegram_store_page_detail;
    setObjectName(QStringLiteral("TelegramStorePage"));
    auto api = sl.get<ApiClient>();
    holder_ = std::make_shared<TelegramStoreBodyState>(api, std::move(store), PluginRegistry::instance().find<UrlLauncher>(), clock_,
                                                       d::settingsFrom(*api));
    // Hooks and button callbacks can fire after the page is destroyed; the QPointer reads null by
    // then, where a captured this would dangle.
    const QPointer<TelegramStorePage> self(this);
    // In order: show a result message, open the progress sheet, close it again.
    holder_->setHooks({[self](bool success, const QString &text) {
                           if (!self) return;
                           if (success) AppMessage::success(self, text);
                           else AppMessage::error(self, text);
                       },
                       [self](const QString &key, const QString &command, const QString &unopenedLink) {
                           if (self) self->openCategorySheet(key, command, unopenedLink);
                       },
                       [self] {
                           if (!self) return;
                           if (auto *sheet = self->categorySheet()) sheet->closeWith();
                       }});

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    auto *inner = new QWidget(scroll_);
    auto *centre = new QHBoxLayout(inner);
    auto *content = new QWidget(inner);
    // The layout centres a widget that has reached its maximum width: in a 1000 px wide area the
    // content takes 720 and leaves 140 on either side. The column margins then leave 688 for the
    // sections.
    content->setMaximumWidth(720);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);

    appBar_ = new TgAppBar([self] {
        if (!self) return;
        if (Navigator *navigator = Navigator::of(self)) navigator->pop();
    });
    auto *collapsing = new CollapsingHeader(scroll_, appBar_, nullptr, {d::kHeaderOpen, d::kHeaderClosed, 0});
    // Starts the content below the header. It has to wait for the header, which knows the offset,
    // and it also clears the default side margins.
    centre->setContentsMargins(0, collapsing->contentTop(), 0, 0);

    loading_ = new QWidget(content);
    loading_->setObjectName(QStringLiteral("tgLoading"));
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new BusySpinner(32, telegram_palette::messengerBlue(), loading_), 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    loading_->setMinimumHeight(240);
    error_ = new QWidget(content);
    // Left empty here; render() adds an ErrorView to this layout when a load fails and removes it
    // afterwards.
    error_->setLayout(new QVBoxLayout);
    unlinked_ = new UnlinkedSection(holder_, clock_, content);
    // The three callbacks are matched by position: disconnect the store, unlink one category, show
    // the commands.
    linked_ = new LinkedSection(holder_, clock_,
                                {[self] { if (self) self->confirmUnlink(); },
                                 [self](const QString &key) { if (self) self->confirmUnlinkCategory(key); },
                                 [self] { if (self) self->showCommandsSheet(); }},
                                content);
    // One of them shows at a time; the hidden ones take no room.
    for (QWidget *w : {loading_, error_, static_cast<QWidget *>(unlinked_), static_cast<QWidget *>(linked_)}) {
        w->hide();
        column->addWidget(w);
    }
    // Takes up the spare height, so a short section stays at the top instead of being stretched.
    column->addStretch();
    scroll_->setWidget(inner);
    collapsing->keepCollapsible(inner);

    // The listener comes first, then a draw of the holder's starting state, then the load.
    // Starting the load earlier could let a change pass before anyone listens.
    holder_->listen(this, [this](const TelegramStoreView &, const TelegramStoreView &) { render(); });
    render();
    // The constructor does not wait for the load; its outcome arrives through the listener as a
    // state change.
    detached(holder_->loadStatus(), "[TelegramStorePage]");
}

// The sheet is closed while the holder still exists. Dropping holder_ alone would not end the
// holder's work, since the sections were handed the same shared pointer, hence the explicit
// close().
TelegramStorePage::~TelegramStorePage() {
    if (auto *sheet = categorySheet()) sheet->closeWith();
    holder_->close();
}

// The header only forward-declares ModalSheet, so the pointer is stored as a QWidget and cast back
// here. The result is null when no sheet was opened or the last one has been deleted.
ModalSheet *TelegramStorePage::categorySheet() const { return qobject_cast<ModalSheet *>(categorySheet_.data()); }

// The checks run in order of priority: a load error beats everything, then linked, then loading. A
// store that is linked while isLoading is true therefore keeps its linked section on screen
// instead of flashing the spinner.
void TelegramStorePage::render() {
    const TelegramStoreView &view = holder_->state();
    const auto &s = view.state;
    appBar_->apply(s.linked, s.chatType);
    QWidget *shown = nullptr;
    if (view.loadError) {
        // A store that may be linked never falls back to the linking screens.
        delete error_->findChild<ErrorView *>();
        const QPointer<TelegramStorePage> self(this);
        // The view is built anew for the current message, after the previous one was deleted, so
        // repeated failures do not stack up.
        auto *errorView = new ErrorView(*view.loadError, [self] {
            if (self) detached(self->holder_->retryLoad(), "[TelegramStorePage]");
        }, error_);
        error_->layout()->addWidget(errorView);
        shown = error_;
    } else if (s.linked) {
        linked_->apply(view);
        shown = linked_;
    } else if (s.isLoading) {
        shown = loading_;
    } else {
        unlinked_->apply(view);
        shown = unlinked_;
    }
    if (shown != error_) delete error_->findChild<ErrorView *>();
    // Every branch above sets shown, so exactly one of the four stays unhidden.
    for (QWidget *w : {loading_, error_, static_cast<QWidget *>(unlinked_), static_cast<QWidget *>(linked_)}) w->setVisible(w == shown);
}

// One progress sheet at a time: an older one is closed before the new one opens and takes its
// place in categorySheet_.
void TelegramStorePage::openCategorySheet(const QString &key, const QString &command, const QString &unopenedLink) {
    if (auto *old = categorySheet()) old->closeWith();
    // A weak pointer keeps the sheet's connection from prolonging the holder's life.
    const std::weak_ptr<TelegramStoreBodyState> weak = holder_;
    auto *content = new CategoryLinkProgressSheet(categoryLabel(key), command, unopenedLink, {});
    auto *sheet = ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true, .sheetCornerRadius = 20});
    const QPointer<ModalSheet> guard(sheet);
    connect(content->cancelButton(), &QPushButton::clicked, sheet, [guard] { if (guard) guard->closeWith(); });
    // The holder learns of the closing from the sheet's own signal, so the cancel button needs no
    // call to it.
    connect(sheet, &ModalSheet::closed, this, [weak](const QVariant &) {
        if (auto h = weak.lock()) h->categorySheetClosed();
    });
    categorySheet_ = sheet;
}

// Asks first and returns at once; the unlinking starts later, from the closed signal, if the
// answer is yes.
void TelegramStorePage::confirmUnlink() {
    namespace d = telegram_store_page_detail;
    namespace p = telegram_palette;
    auto *sheet = showConfirmDialog(
        this, {.objectName = QStringLiteral("TelegramDisconnectDialog"),
               .title = [](QWidget *parent) { return d::dialogText(QStringLiteral("Disconnect Telegram?"), QStringLiteral("font-weight: 700; font-size: 17px;"), parent); },
               .message = [](QWidget *parent) {
                   return d::dialogText(QStringLiteral("Your store will stop receiving order notifications in Telegram.\n\nYou can reconnect at any time."),
                                        QString(), parent);
               },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = QStringLiteral("Disconnect"),
               .cancelName = QStringLiteral("tgDisconnectCancel"),
               .confirmName = QStringLiteral("tgDisconnectConfirm"),
               .confirmColor = p::red(),
               .onConfirmColor = Qt::white});
    const std::weak_ptr<TelegramStoreBodyState> weak = holder_;
    // An empty QVariant converts to false, so a dialog closed without an answer changes nothing.
    connect(sheet, &ModalSheet::closed, this, [weak](const QVariant &answer) {
        auto h = weak.lock();
        if (h && answer.toBool()) detached(h->unlink(), "[TelegramStorePage]");
    });
}

void TelegramStorePage::confirmUnlinkCategory(const QString &key) {
    namespace d = telegram_store_page_detail;
    namespace p = telegram_palette;
    // The title and message builders capture this label by copy, so they do not depend on key or
    // on this function still running.
    const QString label = categoryLabel(key);
    auto *sheet = showConfirmDialog(
        this, {.objectName = QStringLiteral("TelegramCategoryUnlinkDialog"),
               .title = [label](QWidget *parent) { return d::dialogText(QStringLiteral("Unlink ") + label + QStringLiteral("?"), QStringLiteral("font-weight: 700; font-size: 17px;"), parent); },
               .message = [label](QWidget *parent) {
                   return d::dialogText(label + QStringLiteral(" alerts will stop until you link another group."), QString(), parent);
               },
               .cancelText = QStringLiteral("Cancel"),
               .confirmText = QStringLiteral("Unlink"),
               .cancelName = QStringLiteral("tgCategoryUnlinkCancel"),
               .confirmName = QStringLiteral("tgCategoryUnlinkConfirm"),
               .confirmColor = p::red(),
               .onConfirmColor = Qt::white});
    const std::weak_ptr<TelegramStoreBodyState> weak = holder_;
    // key is copied into the lambda because the caller's reference may be gone by the time the
    // dialog closes.
    connect(sheet, &ModalSheet::closed, this, [weak, key](const QVariant &answer) {
        auto h = weak.lock();
        if (h && answer.toBool()) detached(h->unlinkCategoryChat(key), "[TelegramStorePage]");
    });
}

// This sheet is not stored in categorySheet_, so the holder's request to close the progress sheet
// leaves it alone.
void TelegramStorePage::showCommandsSheet() {
    ModalSheet::show(this, new BotCommandsSheet, {.showDragHandle = true, .scrollControlled = true, .sheetCornerRadius = 20});
}

} // namespace store
