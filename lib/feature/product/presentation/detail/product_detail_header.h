#pragma once

#include "feature/product/domain/product.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace product {

// The image band at the top of the detail screen: the product's pictures (paged when there are
// several, with a dot per picture), a shade, and over it the status badges, the name and the
// category. The page in view survives a new product; one with fewer pictures shows its first.
class ProductImageHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotGap = 3;
    static constexpr int kWideDot = 18;
    static constexpr int kNarrowDot = 6;
    static constexpr int kDotMs = 250;

    explicit ProductImageHeader(const Product &product, std::optional<QString> transitionTag = std::nullopt,
                                QWidget *parent = nullptr);

    void setProduct(const Product &product);
    int currentIndex() const { return index_; }
    int pageCount() const { return int(product_.images.size()); }
    // Turns to the page (clamped to the pictures there are).
    void showPage(int index);

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void buildPage(int index);
    void updateDots(bool animate);
    void placeLayers();
    void renderTexts();

    Product product_;
    std::optional<QString> transitionTag_;
    int index_ = 0;
    QWidget *images_ = nullptr;  // the current picture layer
    QStackedWidget *pages_ = nullptr;
    QWidget *shade_ = nullptr;
    QWidget *dots_ = nullptr;
    QList<QWidget *> dotWidgets_;
    QWidget *info_ = nullptr;
    QVBoxLayout *badges_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *category_ = nullptr;
    int pressX_ = -1;
};

// Four figures side by side: sold, rating, in stock, reviews.
class ProductStatsRow final : public QWidget {
    Q_OBJECT
public:
    explicit ProductStatsRow(const Product &product, QWidget *parent = nullptr);
    void setProduct(const Product &product);
};

} // namespace product
