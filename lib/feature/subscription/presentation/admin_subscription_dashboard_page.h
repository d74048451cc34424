#pragma once

// The platform administrators' plans dashboard behind "/subscriptions-admin": the figures, the
// tier spread, the invoices waiting for payment confirmation, every store's subscription with
// search, filters and paging, an announcement to sellers and the way into the plan editor.

#include <QPointer>
#include <QWidget>

#include <memory>

class CustomAppBar;
class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace subscription {

class AdminSubscriptionDashboardCubit;
struct AdminSubscriptionDashboardState;
struct AdminPendingInvoice;

class DashboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 350;
    static constexpr int loadMoreDistance = 400;

    explicit DashboardView(std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QWidget *parent = nullptr);
    ~DashboardView() override;

    const std::shared_ptr<AdminSubscriptionDashboardCubit> &cubit() const { return cubit_; }
    QLineEdit *searchField() const { return search_; }
    LazyCardList *scrollArea() const { return scroll_; }
    QPushButton *editorButton() const { return editor_; }
    QPushButton *announceButton() const { return announce_; }

    void openBroadcast();
    void openEditor();

private:
    void render(const AdminSubscriptionDashboardState &previous, const AdminSubscriptionDashboardState &state);
    void rebuildBody(const AdminSubscriptionDashboardState &state);
    void rebuildTop(const AdminSubscriptionDashboardState &state);
    void rebuildChips(const AdminSubscriptionDashboardState &state);
    void rebuildRows(const AdminSubscriptionDashboardState &state, const AdminSubscriptionDashboardState *last);
    // Every text in the language now chosen, from the state on show: nothing is asked again.
    void retranslate();
    void onSearch(const QString &text);
    void maybeLoadMore();
    void openDetail(const QString &storeId, const QString &storeName);
    void confirm(const AdminPendingInvoice &invoice);
    void reject(const QString &invoiceId);
    QWidget *chipRow(const QString &name, const QList<QPair<QString, QString>> &choices, const QString &current, bool tier);

    std::shared_ptr<AdminSubscriptionDashboardCubit> cubit_;
    CustomAppBar *bar_ = nullptr;
    QPushButton *editor_ = nullptr;
    QPushButton *announce_ = nullptr;
    LazyCardList *scroll_ = nullptr;
    EasyRefreshController *refreshController_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QWidget *top_ = nullptr;      // figures, spread, invoices: rebuilt from state
    QVBoxLayout *topLayout_ = nullptr;
    QLabel *listTitle_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *chips_ = nullptr;
    QVBoxLayout *chipsLayout_ = nullptr;
    QWidget *rowsLoader_ = nullptr;
    QLabel *emptyRows_ = nullptr;
    QWidget *moreLoader_ = nullptr;
    QWidget *moreRow_ = nullptr;
    qsizetype cardCount_ = 0;
    QWidget *fullLoader_ = nullptr;
    QWidget *content_ = nullptr;  // what stands above the rows
    QTimer *searchTimer_ = nullptr;
    int columns_ = 0;
    int renderedColumns_ = 0;
    std::unique_ptr<AdminSubscriptionDashboardState> rendered_;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class AdminSubscriptionDashboardPage final : public QWidget {
    Q_OBJECT
public:
    explicit AdminSubscriptionDashboardPage(QWidget *parent = nullptr);
    ~AdminSubscriptionDashboardPage() override;

    DashboardView *view() const { return view_; }

private:
    std::shared_ptr<AdminSubscriptionDashboardCubit> cubit_;
    DashboardView *view_ = nullptr;
};

} // namespace subscription
