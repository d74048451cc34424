#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class ModalSheet;
class QAbstractScrollArea;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace platform_notification {

class HistoryCubit;
class TemplateCubit;
class NotificationHubList;

// The platform administrator's home for broadcasts: the templates to create, edit and delete,
// and the history, each broadcast opening its detail. The action button follows the tab.
class NotificationHubPage final : public QWidget {
    Q_OBJECT
public:
    explicit NotificationHubPage(QWidget *parent = nullptr);
    ~NotificationHubPage() override;

    enum Tab { templatesTab = 0, historyTab = 1 };

    QTabBar *tabBar() const { return tabs_; }
    QPushButton *actionButton() const { return fab_; }
    std::shared_ptr<TemplateCubit> templateCubit() const { return templates_; }
    // Created, and loading, the first time the History tab is shown.
    std::shared_ptr<HistoryCubit> historyCubit() const { return history_; }
    NotificationHubList *templatesList() const { return templatesList_; }
    NotificationHubList *historyList() const { return historyList_; }

    QCoro::Task<> openEditor(std::optional<NotificationTemplate> edited);
    QCoro::Task<> openCompose();
    QCoro::Task<> confirmDelete(NotificationTemplate deleted);
    void openDetail(const PlatformNotification &notification);
    // The delete dialog: "Cancel" answers false, "Delete" true.
    static ModalSheet *showDeleteDialog(QWidget *context, const QString &templateName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void selectTab(int index);
    void ensureHistory();
    void placeFab();

    std::shared_ptr<TemplateCubit> templates_;
    std::shared_ptr<HistoryCubit> history_;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *bodies_ = nullptr;
    NotificationHubList *templatesList_ = nullptr;
    NotificationHubList *historyList_ = nullptr;
    QPushButton *fab_ = nullptr;
};

// One tab's body: a progress indicator, the failure with a retry, the empty note, or the cards.
// The cards stay while a reload or a failure happens with entries present.
class NotificationHubList final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { loading, error, empty, list };
    using RowBuilder = std::function<QWidget *(int row, QWidget *parent)>;

    // A column of cards of any height (showCards).
    explicit NotificationHubList(QWidget *parent = nullptr);
    // Rows of `rowHeight` built only as they first scroll into view (showRows), for long lists.
    NotificationHubList(int rowHeight, QWidget *parent);
    ~NotificationHubList() override;

    Mode mode() const { return mode_; }
    // The shown failure text, empty unless in error.
    QString errorText() const;
    QString emptyText() const;
    QPushButton *retryButton() const;
    // The cards in order; of lazy rows only those built so far.
    QList<QWidget *> cards() const;
    // Null for a column of cards.
    LazyCardList *lazyList() const { return lazy_; }

    void showLoading();
    void showError(const QString &text, std::function<void()> retry);
    void showEmpty(QChar icon, const QString &text, bool outlined = false);
    void showCards(QList<QWidget *> cards);
    void showRows(int count, RowBuilder build);
    // Pulling down (or the refresh chip) runs `reload`, which ends the indicator when it ends.
    void setReload(std::function<QCoro::Task<>()> reload);

private:
    void setUp(QAbstractScrollArea *scroll);
    void clearPanel();

    Mode mode_ = Mode::loading;
    QStackedWidget *stack_ = nullptr;
    QWidget *panel_ = nullptr;
    QWidget *content_ = nullptr;
    QList<QWidget *> cards_;
    LazyCardList *lazy_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};

// The history's card, one height for every entry so a long history can be built row by row. It
// carries no sheet of its own: it is drawn by the sheet of the list makeHistoryList gives.
constexpr int kHistoryCardHeight = 68;
QWidget *historyCard(const PlatformNotification &notification, std::function<void()> onTap, QWidget *parent = nullptr);
// The history's list: rows of kHistoryCardHeight under the one sheet its cards are drawn by.
NotificationHubList *makeHistoryList(QWidget *parent);

// A history card's second line: target, estimate, delivered count and the card's date.
QString historySubtitle(const PlatformNotification &notification);

} // namespace platform_notification
