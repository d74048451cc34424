#pragma once

#include <QWidget>

#include <memory>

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
// built afresh each time it shows.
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

private:
    struct Holders;

    void showTab(int index);

    std::unique_ptr<Holders> holders_;
    QTabBar *tabs_ = nullptr;
    QVBoxLayout *viewArea_ = nullptr;
    QWidget *view_ = nullptr;
};

} // namespace reports
