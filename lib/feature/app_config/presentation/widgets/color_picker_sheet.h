#pragma once

#include "feature/app_config/presentation/widgets/color_math.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app_config {

// The saturation (left to right) and value (top to bottom) area of one hue, 16:9 of its width.
class SvPicker final : public QWidget {
    Q_OBJECT
public:
    SvPicker(std::function<void(HsvColor)> onChange, QWidget *parent = nullptr);
    void setColor(const HsvColor &hsv);
    QRect thumbRect() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pick(QPointF at);
    std::function<void(HsvColor)> onChange_;
    HsvColor hsv_;
    QImage cache_;  // painted anew only for another hue or size
    double cachedHue_ = -1;
};

// The hue strip, 32 high, red through the rainbow back to red.
class HueSlider final : public QWidget {
    Q_OBJECT
public:
    HueSlider(std::function<void(double)> onChange, QWidget *parent = nullptr);
    void setHue(double hue);
    QRect thumbRect() const;
    QSize sizeHint() const override { return {320, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pick(double x);
    std::function<void(double)> onChange_;
    double hue_ = 0;
};

// The preset swatches, wrapping over rows; the one equal to the current colour carries a tick.
class ColorPresets final : public QWidget {
    Q_OBJECT
public:
    static const QList<QColor> &colors();
    ColorPresets(std::function<void(QColor)> onSelect, QWidget *parent = nullptr);
    void setCurrent(const QColor &color);
    // Index of the marked preset, or -1.
    int markedIndex() const;
    QRect swatchRect(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int columns(int width) const;
    std::function<void(QColor)> onSelect_;
    QColor current_;
};

// Picks one colour: area, hue strip, presets and a hex entry; Apply closes its sheet with the
// colour (a QColor), anything else closes it with none.
class ColorPickerSheet final : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerSheet(const QColor &initial, QWidget *parent = nullptr);

    // Shows the sheet over the window of `context`; the colour applied, or none.
    static QCoro::Task<std::optional<QColor>> pick(QWidget *context, QColor initial);

    HsvColor hsv() const { return hsv_; }
    QColor currentColor() const { return hsvToColor(hsv_); }
    bool isEditingHex() const { return editing_; }
    QLineEdit *hexEdit() const { return hexEdit_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *closeButton() const { return close_; }
    QLabel *hexCaption() const { return hexCaption_; }
    SvPicker *svPicker() const { return sv_; }
    HueSlider *hueSlider() const { return hue_; }
    ColorPresets *presets() const { return presets_; }

    void setHsv(const HsvColor &hsv);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyHexInput(const QString &text);
    void refresh();

    HsvColor hsv_;
    bool editing_ = false;
    QWidget *swatch_ = nullptr;
    QWidget *entrySwatch_ = nullptr;
    QLabel *hexCaption_ = nullptr;
    QLineEdit *hexEdit_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *close_ = nullptr;
    SvPicker *sv_ = nullptr;
    HueSlider *hue_ = nullptr;
    ColorPresets *presets_ = nullptr;
};

} // namespace app_config
