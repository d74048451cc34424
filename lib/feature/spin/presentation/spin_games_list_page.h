#pragma once

#include "feature/spin/presentation/spin_games_cubit.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ModalSheet;

namespace spin {

// Platform administrators' spin games under "/spin-games": overall figures, one card per game,
// creating, opening, switching on or off and deleting games. The server decides who may.
class SpinGamesListPage final : public QWidget {
    Q_OBJECT
public:
    explicit SpinGamesListPage(QWidget *parent = nullptr);
    ~SpinGamesListPage() override;

    std::shared_ptr<SpinGamesCubit> cubit() const { return cubit_; }
    // 0 progress, 1 retry, 2 the list.
    int shownBody() const;
    QPushButton *barNewGameButton() const { return barButton_; }
    QPushButton *floatingNewGameButton() const { return fab_; }
    QWidget *content() const { return content_; }

    // The page's dialogs, shown on its window; tests answer them through ModalSheet.
    static ModalSheet *promptName(QWidget *context);
    static ModalSheet *confirmDelete(QWidget *context, const QString &gameName);

    QCoro::Task<> createGame();
    QCoro::Task<> openEditor(QString gameId);
    QCoro::Task<> onMenu(SpinGameSummary game, QString action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const SpinGamesState &state);
    void placeFab();

    std::shared_ptr<SpinGamesCubit> cubit_;
    QStackedWidget *body_ = nullptr;
    QWidget *retryHolder_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentColumn_ = nullptr;
    QPushButton *barButton_ = nullptr;
    QPushButton *fab_ = nullptr;
    int lastWidthClass_ = -1;
};

} // namespace spin
