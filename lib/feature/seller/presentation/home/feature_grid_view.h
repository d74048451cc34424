#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace seller {

// Tiles in rows of `columns`, each as wide as the row allows and `aspectRatio` (width to
// height) tall, 12 above and below; as high as its content, never scrolling itself.
class FeatureGridView final : public QWidget {
    Q_OBJECT
public:
    FeatureGridView(int columns, int spacing, qreal aspectRatio, QWidget *parent = nullptr);

    // Takes over the tiles, in order.
    void setTiles(const QList<QWidget *> &tiles);
    QList<QWidget *> tiles() const;
    int columns() const { return columns_; }
    qreal aspectRatio() const { return aspect_; }
    void setAspectRatio(qreal aspect);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int columns_;
    int spacing_;
    qreal aspect_;
    QList<QPointer<QWidget>> tiles_;
};

} // namespace seller
