#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EasyRefreshController;
class EasyRefresher;
class QScrollArea;

namespace pos {

class PosProductCard;

// The selling screen's catalogue: a masonry grid of product cards. It loads nothing; the panel
// above gives it the products, the cart counts and the callbacks.
class ProductGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;

    using ProductAction = std::function<void(const PosProductEntity &)>;

    explicit ProductGrid(QWidget *parent = nullptr);
    ~ProductGrid() override;

    // Cards of unchanged products are kept; only new or changed ones are built.
    void setProducts(const QList<PosProductEntity> &products, const QHash<QString, qint64> &cartCounts);
    void setOnProductTap(ProductAction action) { onTap_ = std::move(action); }
    void setOnLongPress(ProductAction action) { onLongPress_ = std::move(action); }
    // Frames the grid with pull-to-refresh and paging; without a controller it stays bare.
    void setRefresh(EasyRefreshController *controller, std::function<void()> onRefresh,
                    std::function<void()> onLoadMore);

    // The window width the columns follow from the next layout on; 0 reads the window's own.
    void setWindowWidthForLayout(int width);
    int columnCount() const { return columns_; }
    QList<QWidget *> cards() const;
    QScrollArea *scrollArea() const { return scroll_; }
    EasyRefresher *refresher() const { return refresher_; }
    // Places every card; cheap when nothing changed.
    void relayout();

    static int columnsFor(int windowWidth);
    static bool isInStock(const PosProductEntity &product);
    static QString priceDisplay(const PosProductEntity &product);
    // The badge on the card's image: out of stock, low stock or none.
    static std::optional<QString> badgeKey(const PosProductEntity &product, bool outOfStock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PosProductCard *cardFor(const PosProductEntity &product, qint64 count);
    void retranslate();

    QScrollArea *scroll_ = nullptr;
    QWidget *area_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QList<PosProductCard *> cards_;
    QList<PosProductEntity> shown_;
    QHash<QString, qint64> shownCounts_;
    ProductAction onTap_;
    ProductAction onLongPress_;
    int windowWidth_ = 0;
    int columns_ = 0;
    int laidOutWidth_ = -1;
    QPointer<QWidget> watchedWindow_;
};

} // namespace pos
