#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace seller {

// A placeholder box with a light band sweeping across and back (1.1 s each way) while it exists.
class SellerShimmerBox final : public QWidget {
    Q_OBJECT
public:
    // No width: as wide as the layout gives it.
    SellerShimmerBox(std::optional<int> width, int height, qreal radius, QWidget *parent = nullptr);

    qreal phase() const { return phase_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal radius_;
    qreal phase_ = 0;
    QVariantAnimation *ctrl_ = nullptr;
};

} // namespace seller
