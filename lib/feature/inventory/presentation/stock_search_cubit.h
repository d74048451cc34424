#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/widgets/refresh_clock.h"
#include "shared/recent_image_searches.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace product {
class ProductRepository;
}

namespace inventory {

// A message the latest search leaves for the user: a translation key with the failure's text as
// its "error" argument. The serial tells two equal messages in a row apart.
struct StockSearchNotice {
    enum class Kind { error, info };
    Kind kind = Kind::error;
    QString key;
    QString error;
    quint64 serial = 0;
    bool operator==(const StockSearchNotice &) const = default;
};

struct StockSearchState {
    QString searchText;
    // The photos searched with (newest first, at most eight, one per path) and the active one,
    // whose results the list shows.
    RecentImageSearches photos;
    // A photo or barcode search is under way; the window is blocked meanwhile.
    bool isSearching = false;
    std::optional<StockSearchNotice> notice;
    bool operator==(const StockSearchState &) const = default;
};

// Where the results go: the stock list of the page.
struct StockListTarget {
    // Leaves any search result and shows the full list again.
    std::function<void()> reloadInventory;
    // Shows the stock of these products in every warehouse.
    std::function<QCoro::Task<void>(QStringList)> loadInventoryByProductIds;
};

// The search of the stock list: by typed name (after a pause), by photo and by scanned barcode.
// Each asks the catalogue for products and hands their ids to the list.
class StockSearchCubit final : public Cubit<StockSearchState> {
public:
    static constexpr int kSearchDelayMs = 350;
    static constexpr int kResultLimit = 5;

    StockSearchCubit(std::shared_ptr<product::ProductRepository> products, StockListTarget target,
                     std::shared_ptr<RefreshClock> clock = RefreshClock::system());
    ~StockSearchCubit() override;

    void close() override;

    // Every edit of the field by the user; blank text brings the full list back at once.
    void nameSearchChanged(QString text);
    // A picked photo (or a recent one chosen again) moves to the front, becomes active and is searched.
    QCoro::Task<void> searchByImage(ImageFile file);
    QCoro::Task<void> removeRecentImage(ImageFile file);
    // The close mark of the results banner: the photos stay, the full list comes back.
    void closeImageResults();
    // The text a scanner read; blank text does nothing.
    QCoro::Task<void> searchByBarcode(QString scanned);

    bool hasPendingNameSearch() const { return pause_ != 0; }

private:
    QCoro::Task<void> runNameSearch(QString text, RequestGeneration::Ticket ticket);
    QCoro::Task<void> runImageSearch(ImageFile file);
    QCoro::Task<void> showProducts(QStringList ids);
    void cancelPause();
    void clearActivePhoto();
    void notify(StockSearchState &state, StockSearchNotice::Kind kind, QString key, QString error = {});
    // Ends a search that failed with its message.
    void failed(QString key, QString failure);

    std::shared_ptr<product::ProductRepository> products_;
    StockListTarget target_;
    std::shared_ptr<RefreshClock> clock_;
    // Every typed change and every barcode result makes older text answers stale.
    RequestGeneration generation_;
    int pause_ = 0;
    quint64 notices_ = 0;
};

} // namespace inventory
