#pragma once

#include <QColor>
#include <QPushButton>
#include <QRectF>

#include <functional>

class QPainter;
class QTimer;

// A circular activity arc inside `area`, rotated by `angleDegrees` (clockwise, 0 = twelve o'clock),
// with round ends. Shared by the loading button and the loading panel's fallback.
void paintSpinnerArc(QPainter &painter, const QRectF &area, const QColor &color, double strokeWidth,
                     double angleDegrees);

// The primary raised button: 50 px high, at least `width` wide, 10 px corners, primary background,
// white text. While loading it is disabled (presses are dropped) and shows a white spinner.
class PrimaryElevatedButton final : public QPushButton {
    Q_OBJECT
public:
    PrimaryElevatedButton(QString text, std::function<void()> onPressed, bool isLoading = false, int width = 130,
                          QWidget *parent = nullptr);

    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    QString label() const { return label_; }
    void setLabel(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyStyle();
    void updateSpinnerTimer();

    QString label_;
    std::function<void()> onPressed_;
    bool loading_ = false;
    QTimer *spinnerTimer_ = nullptr;
    double spinnerAngle_ = 0.0;
    QColor styledPrimary_;
};

struct CustomButtons {
    static PrimaryElevatedButton *primaryElevatedButton(QString text, std::function<void()> onPressed,
                                                        bool isLoading = false, int width = 130,
                                                        QWidget *parent = nullptr);
};
