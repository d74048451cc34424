#pragma once

// The two forms of one product in the product list: a grid tile and a list row. Both are drawn
// from the product alone and run the screen's tap action; their print-label control opens the
// label sheet for their product instead.

#include "feature/product/domain/product.h"

#include <QColor>
#include <QFrame>
#include <QLabel>

#include <functional>

class AppNetworkImage;
class QToolButton;

namespace product {

class StockBadge;

// A rounded pill: the label bold in the colour, on the colour at 12 % with a border at 40 %.
class StatusPill final : public QLabel {
    Q_OBJECT
public:
    StatusPill(const QString &label, const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return color_; }

private:
    QColor color_;
};

// Text cut to at most `maxLines` lines, the last one ending in an ellipsis when it is cut.
class ElidedText final : public QWidget {
    Q_OBJECT
public:
    ElidedText(QString text, QFont font, QColor color, int maxLines, QWidget *parent = nullptr);
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString text_;
    QFont font_;
    QColor color_;
    int maxLines_;
};

class ProductCardBase : public QFrame {
    Q_OBJECT
public:
    const Product &product() const { return product_; }
    QToolButton *printLabelButton() const { return printLabel_; }
    AppNetworkImage *picture() const { return picture_; }
    // The address the picture was asked for (empty: the placeholder).
    QString pictureUrl() const { return pictureUrl_; }
    // Null when the product has no discount / no coin price.
    QLabel *discountBadge() const { return discount_; }
    QWidget *coinPill() const { return coin_; }
    QLabel *priceLabel() const { return price_; }
    QLabel *struckPriceLabel() const { return struck_; }
    QLabel *codeLabel() const { return code_; }
    QLabel *ratingLabel() const { return rating_; }

protected:
    ProductCardBase(Product product, std::function<void()> onTap, QWidget *parent);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QToolButton *makePrintLabelButton(QWidget *parent);
    QLabel *makeDiscountBadge(QWidget *parent);
    QWidget *makeCoinPill(QWidget *parent);
    QLabel *makeStruckPrice(QWidget *parent);
    // A star, the rating and its count.
    QWidget *makeRating(QWidget *parent);

    Product product_;
    std::function<void()> onTap_;
    bool pressed_ = false;
    AppNetworkImage *picture_ = nullptr;
    QString pictureUrl_;
    QToolButton *printLabel_ = nullptr;
    QLabel *discount_ = nullptr;
    QWidget *coin_ = nullptr;
    QLabel *price_ = nullptr;
    QLabel *struck_ = nullptr;
    QLabel *code_ = nullptr;
    QLabel *rating_ = nullptr;
};

// A tile of the grid: a square picture (thumbnail, else the product's other images) with the coin
// pill, discount badge and print control on it, the name, price, code chip, rating and "Stock:".
class ProductGridCard final : public ProductCardBase {
    Q_OBJECT
public:
    ProductGridCard(Product product, std::function<void()> onTap, QWidget *parent = nullptr);

    QLabel *stockLabel() const { return stock_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QLabel *stock_ = nullptr;
};

// A row of the list: the 80 × 80 thumbnail (the shared element of the way into the detail), the
// name with the status pills, the code and rating, the price, coin and stock line.
class ProductListCard final : public ProductCardBase {
    Q_OBJECT
public:
    static constexpr int kPictureSide = 80;

    ProductListCard(Product product, std::function<void()> onTap, QWidget *parent = nullptr);

    // "product_image_" and the product's id.
    static QString transitionTag(const QString &productId);

    StatusPill *statusPill() const { return status_; }
    // Null when the pill is not shown.
    StatusPill *marketplacePill() const { return marketplace_; }
    StockBadge *stockBadge() const { return stockBadge_; }

private:
    StatusPill *status_ = nullptr;
    StatusPill *marketplace_ = nullptr;
    StockBadge *stockBadge_ = nullptr;
};

} // namespace product
