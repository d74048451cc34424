#pragma once

// Pages of this feature and its neighbours that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

#include <QVariant>

namespace product {

class EProductPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit EProductPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("EProductPage"), QStringLiteral("E-Product"), parent) {}
};

// The product creation wizard. It tells how it closed when it goes: true once a product was
// created, nothing when it was left (always, until the wizard lands).
class ProductCreatePage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ProductCreatePage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ProductCreatePage"), i18n(QStringLiteral("product.create.title")), parent) {}
    ~ProductCreatePage() override { Q_EMIT closedWith(result_); }
    void setResult(QVariant result) { result_ = std::move(result); }

Q_SIGNALS:
    void closedWith(const QVariant &result);

private:
    QVariant result_;
};

// Stands in for the product detail screen on the list's way into a product.
class ProductDetailStandInPage final : public PlaceholderPage {
    Q_OBJECT
public:
    ProductDetailStandInPage(QString productId, QString transitionTag, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("ProductDetailStandInPage"), QStringLiteral("Product ") + productId, parent),
          productId_(std::move(productId)), transitionTag_(std::move(transitionTag)) {}
    ~ProductDetailStandInPage() override { Q_EMIT closedWith(result_); }
    QString productId() const { return productId_; }
    QString transitionTag() const { return transitionTag_; }
    void setResult(QVariant result) { result_ = std::move(result); }

Q_SIGNALS:
    void closedWith(const QVariant &result);

private:
    QString productId_;
    QString transitionTag_;
    QVariant result_;
};

} // namespace product
