#pragma once

#include "feature/inventory/presentation/stock_search_cubit.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace inventory {

class SearchActionButton;

// The top of the Stock view: the search field with its clear, barcode and photo buttons, the
// strip of recent photos and the banner of photo results. It owns the search's holder.
class StockSearchBar final : public QWidget {
    Q_OBJECT
public:
    // Without a product repository it takes the one registered in the locator.
    StockSearchBar(StockListTarget target, QWidget *parent = nullptr,
                   std::shared_ptr<product::ProductRepository> products = {});
    ~StockSearchBar() override;

    const std::shared_ptr<StockSearchCubit> &cubit() const { return cubit_; }
    QLineEdit *field() const { return field_; }

    // The camera choice opens the gallery as well: this system takes no photos itself.
    QCoro::Task<void> pickImage();
    // What a scanner read, searched as a barcode.
    QCoro::Task<void> searchScannedCode(QString code);

private:
    QCoro::Task<void> openCameraSheet();
    QCoro::Task<void> scanBarcodeAndSearch();
    void clearSearch();
    void render(const StockSearchState &previous, const StockSearchState &state);
    void rebuildPhotos(const StockSearchState &state);
    // The picked photo as the shared picker writes it for upload; none, said in words, when it
    // cannot be used.
    std::optional<ImageFile> searchableCopy(const QString &picked);

    std::shared_ptr<StockSearchCubit> cubit_;
    QLineEdit *field_ = nullptr;
    QToolButton *clear_ = nullptr;
    SearchActionButton *scan_ = nullptr;
    SearchActionButton *photo_ = nullptr;
    QWidget *stripArea_ = nullptr;
    QWidget *strip_ = nullptr;
    QWidget *banner_ = nullptr;
    PhotoSearchCopies searchCopies_;
};

} // namespace inventory
