#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QLabel;
class QPushButton;

namespace store_management {

class StoreManagementCubit;
struct StoreManagementState;
struct AdminStore;

// The route "/stores": every store of the marketplace with search, status chips, paging, a
// status change per store and the way into its administration hub. Without a repository in the
// locator it shows the list's error view.
class StoreManagementPage final : public QWidget {
    Q_OBJECT
public:
    explicit StoreManagementPage(QWidget *parent = nullptr);
    ~StoreManagementPage() override;

    StoreManagementCubit *cubit() const { return cubit_.get(); }
    QLineEdit *searchField() const { return search_; }
    // The chip of a status text, or of "All" for none.
    QPushButton *chip(const std::optional<QString> &status) const;
    std::optional<QString> selectedChip() const { return selectedChip_; }
    QScrollArea *listArea() const { return scroll_; }
    // The card widgets in list order, for tests.
    QList<QWidget *> cards() const;

private:
    void render(const StoreManagementState &state);
    void selectChip(std::optional<QString> status);
    void onSearchEdited();
    void onScroll();
    void refresh();
    void changeStatus(QString storeId, QString storeName, int status);
    void manage(const AdminStore &store);

    std::shared_ptr<StoreManagementCubit> cubit_;
    std::optional<QString> selectedChip_;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QTimer *debounce_ = nullptr;
    QList<QPushButton *> chips_;
    QStackedLayout *area_ = nullptr;
    QLabel *errorText_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *listLayout_ = nullptr;
    QList<QWidget *> cards_;
};

} // namespace store_management
