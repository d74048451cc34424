#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <optional>

class QLabel;
class QPushButton;

namespace product {

// Weight, dimensions and the fragile, signature and physical flags.
class ProductShippingSection final : public ProductDetailCard {
    Q_OBJECT
public:
    explicit ProductShippingSection(const Product &product, QWidget *parent = nullptr);
    void setProduct(const Product &product);
};

// Tags, key features and the search engine texts.
class ProductAdditionalSection final : public ProductDetailCard {
    Q_OBJECT
public:
    explicit ProductAdditionalSection(const Product &product, QWidget *parent = nullptr);
    void setProduct(const Product &product);
};

// The short description, then the description cut to four lines until it is expanded; long
// ones get a show-more control. The expanded flag survives new texts.
class ProductDescriptionSection final : public ProductDetailCard {
    Q_OBJECT
public:
    static constexpr int kCollapsedLines = 4;
    static constexpr int kFadeMs = 250;

    ProductDescriptionSection(const QString &description, const std::optional<QString> &shortDescription,
                              QWidget *parent = nullptr);

    void setTexts(const QString &description, const std::optional<QString> &shortDescription);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The description as it shows now.
    QString shownText() const;
    bool hasToggle() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void fitText();

    QString description_;
    std::optional<QString> shortDescription_;
    bool expanded_ = false;
    QLabel *text_ = nullptr;
    QPushButton *toggle_ = nullptr;
};

} // namespace product
