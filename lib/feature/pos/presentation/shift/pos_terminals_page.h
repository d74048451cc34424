#pragma once

#include "feature/pos/presentation/shift/pos_terminals_cubit.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace pos {

// The store's terminals: search, status filter, paging, and (with the permission to manage
// terminals) a create sheet. Rows have no action.
class PosTerminalsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 350;

    explicit PosTerminalsPage(QWidget *parent = nullptr);
    ~PosTerminalsPage() override;

    const std::shared_ptr<PosTerminalsCubit> &cubit() const { return cubit_; }
    QLineEdit *searchField() const { return search_; }
    QList<QPushButton *> statusChips() const { return chips_; }
    EasyRefresher *refresher() const { return refresher_; }
    QTimer *searchTimer() const { return searchTimer_; }

    // The create sheet, as the bar's add button opens it.
    void openCreateSheet();
    // Pull down or Retry: page 1, then the frame is told how it ended.
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

private:
    void onSearchChanged(const QString &text);
    void render(const PosTerminalsState &state);
    QWidget *buildBody(const PosTerminalsState &state);

    std::shared_ptr<PosTerminalsCubit> cubit_;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QList<QPushButton *> chips_;
    QTimer *searchTimer_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QPointer<QWidget> body_;
};

} // namespace pos
