#pragma once

#include "feature/brand/domain/brand.h"

#include <QFrame>

#include <functional>

class AppNetworkImage;
class QLabel;

namespace brand {

// One brand of the list: logo (or the no-image mark), name and status tag, as a grid cell or as a
// list row. What a tap does is the list's to decide; without a tap action the card is inert.
class BrandCard final : public QFrame {
    Q_OBJECT
public:
    enum class Shape { gridCell, listRow };

    BrandCard(Brand brand, Shape shape, std::function<void()> onTap, QWidget *parent = nullptr);

    const Brand &brand() const { return brand_; }
    Shape shape() const { return shape_; }
    QLabel *nameLabel() const { return name_; }
    QLabel *statusTag() const { return status_; }
    // Null when the brand has no logo address.
    AppNetworkImage *logo() const { return logo_; }
    bool isTappable() const { return bool(onTap_); }

    // What a click on the card does.
    void tap();

    // "common.status.active" and the like.
    static QString statusKey(Status status);
    // The tag: the status's text, green for active, red otherwise.
    static QLabel *statusTagFor(Status status, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *picture(int side, int placeholderSide);

    Brand brand_;
    Shape shape_;
    std::function<void()> onTap_;
    QLabel *name_ = nullptr;
    QLabel *status_ = nullptr;
    AppNetworkImage *logo_ = nullptr;
    bool pressed_ = false;
};

} // namespace brand
