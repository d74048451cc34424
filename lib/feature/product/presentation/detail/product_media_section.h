#pragma once

#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <optional>

class QLabel;
class QScrollArea;

namespace product {

// The selected picture large, a strip of thumbnails to pick from, the picture count and the
// product video with a full-screen action. The selection survives a new product; one with
// fewer pictures shows its first.
class ProductMediaSection final : public ProductDetailCard {
    Q_OBJECT
public:
    static constexpr int kThumb = 64;

    ProductMediaSection(const Product &product, std::optional<QString> accessToken = std::nullopt,
                        QWidget *parent = nullptr);

    void setProduct(const Product &product);
    void setAccessToken(std::optional<QString> accessToken);
    int selectedIndex() const { return selected_; }
    void selectImage(int index);
    // The thumbnails whose picture has been built so far (they are built as the strip scrolls).
    int builtThumbnails() const;
    // Opens the full-screen viewer of the video over the whole window.
    QWidget *openFullScreen(const QString &url);

Q_SIGNALS:
    void selectedIndexChanged(int index);
    void fullScreenRequested(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void styleThumbnails();
    void buildVisibleThumbnails();

    Product product_;
    std::optional<QString> accessToken_;
    int selected_ = 0;
    QWidget *wide_ = nullptr;
    QScrollArea *strip_ = nullptr;
    QList<QFrame *> thumbs_;
};

// Black, with a bar that leads back, and the video in the middle. An empty title reads "Product
// video".
class ProductVideoViewer final : public QFrame {
    Q_OBJECT
public:
    ProductVideoViewer(const QString &url, std::optional<QString> accessToken, QWidget *parent,
                       const QString &title = {});
    QString url() const { return url_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString url_;
};

} // namespace product
