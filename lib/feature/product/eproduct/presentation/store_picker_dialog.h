#pragma once

#include "core/state/request_generation.h"
#include "feature/store_management/domain/store_management_repository.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RefreshClock;

namespace product {

// What the store picker closed with: all stores, or one store.
struct StoreSelection {
    bool allStores = false;
    std::optional<store_management::AdminStore> store;
};

// The dialog through which the review page narrows its queue to one store: the platform's
// stores page by page, searched by text 350 ms after the last keystroke. An answer for an older
// search never replaces a newer one's stores.
class StorePickerDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchPauseMs = 350;
    static constexpr int kLoadMoreWithin = 240;

    // `clock` times the search pause; null: the event loop's.
    StorePickerDialog(std::shared_ptr<store_management::StoreManagementRepository> repository,
                      std::shared_ptr<RefreshClock> clock, QWidget *parent = nullptr);
    ~StorePickerDialog() override;

    // Shows the dialog over `context` and waits: nothing when it is closed without a choice.
    static QCoro::Task<std::optional<StoreSelection>> pick(QWidget *context, std::shared_ptr<RefreshClock> clock = {});

    const QList<store_management::AdminStore> &stores() const { return stores_; }
    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    const std::optional<QString> &error() const { return error_; }
    int page() const { return page_; }
    int total() const { return total_; }
    QLineEdit *searchField() const { return search_; }
    QToolButton *clearButton() const { return clear_; }
    QScrollArea *list() const { return list_; }
    // What the body shows: "loading", "error" or "list".
    QString mode() const { return mode_; }
    // The rows' titles in order, the all-stores row first; the footer's text, empty when none.
    QStringList rowTitles() const;
    QString footerText() const;
    void chooseAllStores();
    void chooseStore(int index);

    // One fetch: the first page anew (`reset`) or the next one.
    QCoro::Task<> fetch(bool reset);

private:
    void onSearchEdited(const QString &text);
    void onScrolled();
    void rebuild();
    void closeWith(StoreSelection selection);
    QWidget *storeRow(int index, const store_management::AdminStore &store, QWidget *parent);

    std::shared_ptr<store_management::StoreManagementRepository> repository_;
    std::shared_ptr<RefreshClock> clock_;
    QList<store_management::AdminStore> stores_;
    bool loading_ = false;
    bool loadingMore_ = false;
    std::optional<QString> error_;
    int page_ = 1;
    int total_ = 0;
    QString searchText_;
    int searchTimer_ = 0;
    RequestGeneration generation_;

    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QScrollArea *list_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QWidget *rowsHost_ = nullptr;
    QString mode_;
    QStringList titles_;
    QLabel *footer_ = nullptr;
};

} // namespace product

Q_DECLARE_METATYPE(product::StoreSelection)
