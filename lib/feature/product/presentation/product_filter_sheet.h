#pragma once

#include "feature/product/domain/product_queries.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace category {
class CategoryBloc;
struct CategoryState;
} // namespace category

namespace product {

class ProductListBloc;
struct ProductListState;

// The sort orders offered, in the order shown: the label key and the query's "sort" value.
struct ProductSortOption {
    const char *labelKey;
    const char *value;
};
const QList<ProductSortOption> &productSortOptions();
// The translated label of a sort value; the value itself when it is not one of the options.
QString productSortLabel(const QString &value);
// "product.status." followed by the tab key, translated.
QString productStatusLabel(const QString &tabKey);

// Two thumbs on one track of whole steps from 0 to `steps`; the low one never passes the high one.
class PriceRangeSlider final : public QWidget {
    Q_OBJECT
public:
    explicit PriceRangeSlider(int steps, QWidget *parent = nullptr);

    int low() const { return low_; }
    int high() const { return high_; }
    void setRange(int low, int high);
    // Where a thumb at `step` sits, in this widget's coordinates.
    QPoint thumbCentre(int step) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void rangeChanged(int low, int high);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int stepAt(int x) const;
    void moveDragged(int x);

    int steps_;
    int low_ = 0;
    int high_;
    enum class Thumb { none, low, high } dragged_ = Thumb::none;
};

// What the sheet starts from: the list's sort, status tab and categories at the moment it opens.
struct ProductFilterInputs {
    std::optional<QString> sort;
    QString status = QStringLiteral("all");
    QStringList categoryIds;
    bool dialog = false;

    static ProductFilterInputs from(const ProductListState &state, bool dialog);
};

// Sort, categories, one status and a price range, on the sheet's own copy: nothing reaches the
// list until Apply, which sends them as a filter and closes the sheet.
class ProductFilterSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPriceCeiling = 10000;
    static constexpr int kPriceStep = 50;

    // Opens the sheet for the list's state of this moment: from a window width of 950 as a dialog,
    // below it as a bottom sheet. Completes when it closes, true after Apply.
    static QCoro::Task<bool> open(QWidget *context, std::shared_ptr<ProductListBloc> list,
                                  std::shared_ptr<category::CategoryBloc> categories);

    ProductFilterSheet(ProductFilterInputs inputs, std::shared_ptr<ProductListBloc> list,
                       std::shared_ptr<category::CategoryBloc> categories, QWidget *parent = nullptr);

    // The filter Apply sends, on the list's query in force.
    ProductListQuery query() const;
    bool isDialog() const { return dialog_; }

    QRadioButton *sortRow(const QString &value) const;
    QPushButton *categoryChip(const QString &id) const;
    QPushButton *statusChip(const QString &tabKey) const;
    // The strip's current panel: the chips, the loading panel or the empty panel.
    QWidget *categoryPanel() const;
    PriceRangeSlider *priceSlider() const { return slider_; }
    QLabel *priceLabel() const { return priceLabel_; }
    QPushButton *clearButton() const { return clear_; }
    QToolButton *closeButton() const { return close_; }
    QPushButton *applyButton() const { return apply_; }

private:
    void renderCategories(const category::CategoryState &state);
    void sync();
    void applyAndClose();
    void clearAll();

    std::shared_ptr<ProductListBloc> list_;
    std::shared_ptr<category::CategoryBloc> categories_;
    bool dialog_;
    std::optional<QString> selectedSort_;
    QString selectedTab_;
    QStringList selectedCategoryIds_;
    double minPrice_ = 0;
    double maxPrice_ = kPriceCeiling;

    QList<QPair<QString, QRadioButton *>> sortRows_;
    QList<QPair<QString, QPushButton *>> categoryChips_;
    QList<QPair<QString, QPushButton *>> statusChips_;
    QStackedWidget *strip_ = nullptr;
    QWidget *chipsPanel_ = nullptr;
    QHBoxLayout *chipsRow_ = nullptr;
    QWidget *loadingPanel_ = nullptr;
    QWidget *emptyPanel_ = nullptr;
    PriceRangeSlider *slider_ = nullptr;
    QLabel *priceLabel_ = nullptr;
    QPushButton *clear_ = nullptr;
    QToolButton *close_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace product
