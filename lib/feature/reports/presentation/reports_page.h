#pragma once

#include <QWidget>

#include <memory>

class PermissionChecker;
class QTabBar;
class QVBoxLayout;

namespace reports {

class FinancialReportCubit;
class SalesReportCubit;
class ShiftReportCubit;
class TerminalReportCubit;
class InventoryReportCubit;
class InventoryTransactionsCubit;

// The seller's reports screen: six report tabs under one title bar. A tab's holder is taken from
// the locator the first time the tab shows and kept while the page lives; the tab's view is
// built afresh each time it shows. The financial and sales tabs show the store's takings, which
// need the right the overview asks ("analytics: view"): without it they say so in the overview's
// words and ask nothing; while the rights are still to come they wait. Without a permission
// holder in scope nothing is guarded.
class ReportsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr);
    ~ReportsPage() override;

    static constexpr int tabCount = 6;

    // Null on a page built without the report holders.
    QTabBar *tabBar() const { return tabs_; }
    // The view of the tab on show.
    QWidget *currentView() const { return view_; }

    // The holder of the tab, taken from the locator on first use; the makers of the tab views
    // call it.
    template <class H>
    std::shared_ptr<H> holder();

    // What the user's rights give of the takings the financial and sales tabs show.
    enum class Figures { open, pending, refused };
    Figures figures() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Holders;

    void showTab(int index);
    void followPermissions();
    // Builds the shown takings tab again when the rights' answer differs from the one it shows.
    void followFigures();

    std::unique_ptr<Holders> holders_;
    QTabBar *tabs_ = nullptr;
    QVBoxLayout *viewArea_ = nullptr;
    QWidget *view_ = nullptr;
    std::weak_ptr<PermissionChecker> checker_;
    bool guarded_ = false;
    // The answer the shown tab was built for; a takings tab is built again when it changes.
    Figures shownFigures_ = Figures::open;
};

} // namespace reports
