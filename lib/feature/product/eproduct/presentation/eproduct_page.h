#pragma once

// The platform administrator's e-product review queue: search by text, by a barcode typed or
// read by a wedge scanner into the search box, or by a scanned barcode,
// listing-state chips and a store chip over a masonry grid of cards with their moderation menus,
// pulled to refresh and paged at the end.

#include "feature/product/eproduct/presentation/eproduct_card.h"
#include "feature/product/eproduct/presentation/eproduct_cubit.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class RefreshClock;

namespace product {

class EProductPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 350;
    // What a card not built yet counts for, and the gap around the cards.
    static constexpr int kCardEstimate = 320;
    static constexpr int kCardSpacing = 12;

    // `clock` times the search pause and the store picker's; null: the event loop's.
    explicit EProductPage(QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~EProductPage() override;

    const std::shared_ptr<EProductCubit> &cubit() const { return cubit_; }
    QLineEdit *searchField() const { return search_; }
    QToolButton *scanButton() const { return scan_; }
    QToolButton *clearButton() const { return clear_; }
    // The status chips in order: all, pending, approved, suspended, rejected.
    QList<QPushButton *> statusChips() const { return statusChips_; }
    QPushButton *storeChip() const { return storeChip_; }
    // The chosen store's delete mark; null while no store is chosen.
    QToolButton *storeChipClear() const { return storeClear_; }
    QString storeChipText() const;
    QList<EProductCard *> cards() const;
    int columnCount() const { return columns_; }
    int gridMargin() const;
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }
    // What the body shows: "loading", "error", "empty" or "grid".
    QString mode() const;
    QString bodyText() const;

    // The intents the controls send, as the controls call them.
    void applySearch(bool barcode, const QString &text);
    QCoro::Task<> openBarcodeScanner();
    QCoro::Task<> openStorePicker();
    QCoro::Task<> runAction(EProductItem item, EProductAction action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const EProductState &previous, const EProductState &state, bool first);
    void rebuildFilterBar(const EProductState &state);
    void rebuildGrid(const EProductState &state);
    QWidget *buildSearchBand();
    int columnsForWidth(int width) const;

    std::shared_ptr<EProductCubit> cubit_;
    std::shared_ptr<RefreshClock> clock_;
    std::optional<QString> selectedStatus_;
    int searchTimer_ = 0;
    int columns_ = 4;
    EasyRefreshController *controller_ = nullptr;

    QLineEdit *search_ = nullptr;
    QToolButton *scan_ = nullptr;
    QToolButton *clear_ = nullptr;
    QWidget *filterBar_ = nullptr;
    QHBoxLayout *filterRow_ = nullptr;
    QList<QPushButton *> statusChips_;
    QPushButton *storeChip_ = nullptr;
    QToolButton *storeClear_ = nullptr;
    QLabel *storeLabel_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    QLabel *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    LazyCardList *list_ = nullptr;
    QList<EProductItem> shownItems_;
    int shownColumns_ = 0;
    bool filterBuilt_ = false;
};

} // namespace product
