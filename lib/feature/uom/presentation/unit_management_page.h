#pragma once

#include "core/widgets/breakpoints.h"
#include "feature/uom/domain/unit.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class PermissionGuard;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace uom {

class UnitCard;
class UnitChip;
class UnitManagementCubit;
class UomRepository;
struct UnitManagementState;

// Every unit the store can use, global and custom, with counts, search and filters; users who
// may manage units create, edit and delete the custom ones here.
class UnitManagementPage final : public QWidget {
    Q_OBJECT
public:
    // The repository from the service locator when none is given.
    explicit UnitManagementPage(QWidget *parent = nullptr, std::shared_ptr<UomRepository> repository = {});
    ~UnitManagementPage() override;

    std::shared_ptr<UnitManagementCubit> cubit() const { return cubit_; }
    WindowClass windowClass() const;
    QList<UnitCard *> cards() const { return cards_; }
    int gridColumns() const { return columns_; }
    QLineEdit *searchField() const { return search_; }
    QToolButton *clearButton() const { return clear_; }
    UnitChip *filterChip(UnitFilter filter) const { return filterChips_.value(filter); }
    UnitChip *allTypesChip() const { return allTypes_; }
    UnitChip *typeChip(UnitType type) const { return typeChips_.value(type); }
    QLabel *statValue(const QString &caption) const { return stats_.value(caption); }
    QWidget *barSpinner() const { return spinner_; }
    // The guarded "New Unit" controls: the bar's button (desktop, tablet), the bar's plus and the
    // floating button (mobile). Each sits in a guard; check the guard for the permission.
    QPushButton *newButton() const { return newButton_; }
    QToolButton *newIconButton() const { return newIcon_; }
    QPushButton *floatingButton() const { return fab_; }
    QLabel *emptyTitle() const { return emptyTitle_; }
    QLabel *emptySubtitle() const { return emptySubtitle_; }
    QWidget *contentSpinner() const { return contentSpinner_; }
    EasyRefresher *refresher() const { return refresher_; }

    // Opens the form for a new unit (none) or for `unit`.
    void openForm(std::optional<Unit> unit);
    // The delete steps for one unit: a warning, the "Cannot Delete" dialog or the confirmation.
    void requestDelete(const Unit &unit);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBar();
    QWidget *buildStats();
    QWidget *buildSearch();
    QWidget *buildFilters();
    QWidget *buildContent();
    void render(const UnitManagementState &state);
    void renderCards(const UnitManagementState &state);
    void placeFloatingButton();
    void onMessages(const UnitManagementState &state);
    bool mayManage() const;
    QCoro::Task<> confirmDelete(Unit unit);

    std::shared_ptr<UnitManagementCubit> cubit_;
    int columns_ = 0;
    QList<Unit> shownUnits_;
    QList<UnitCard *> cards_;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QMap<UnitFilter, UnitChip *> filterChips_;
    UnitChip *allTypes_ = nullptr;
    QMap<UnitType, UnitChip *> typeChips_;
    QMap<QString, QLabel *> stats_;
    QWidget *spinner_ = nullptr;
    QPushButton *newButton_ = nullptr;
    QWidget *newButtonHolder_ = nullptr;
    QToolButton *newIcon_ = nullptr;
    QWidget *newIconHolder_ = nullptr;
    QPushButton *fab_ = nullptr;
    QWidget *fabHolder_ = nullptr;
    QStackedWidget *content_ = nullptr;
    QWidget *contentSpinner_ = nullptr;
    QWidget *empty_ = nullptr;
    QLabel *emptyIcon_ = nullptr;
    QLabel *emptyTitle_ = nullptr;
    QLabel *emptySubtitle_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *gridLayout_ = nullptr;
    EasyRefreshController *refreshController_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};

} // namespace uom
