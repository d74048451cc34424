#pragma once

#include <QChar>
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QWidget>

class QVariantAnimation;

namespace pos::customer_display {

// The display window's smallest size: everything on the page fits into it.
inline constexpr QSize kSmallestWindow{600, 500};

// Colours of the display, on the light theme.
namespace tone {
inline const QColor ink{0x1F, 0x23, 0x2B};
inline const QColor muted{0x6B, 0x72, 0x80};
inline const QColor line{0xE5, 0xE7, 0xEB};
inline const QColor page{0xF8, 0xFA, 0xFC};
inline const QColor card{0xFF, 0xFF, 0xFF};
inline const QColor accent{0x25, 0x63, 0xEB};
inline const QColor accentSoft{0xDB, 0xEA, 0xFE};
inline const QColor green{0x16, 0xA3, 0x4A};
inline const QColor greenSoft{0xDC, 0xFC, 0xE7};
inline const QColor khqrRed{0xE1, 0x23, 0x2E};
} // namespace tone

namespace glyph {
inline constexpr QChar shoppingBag{0xF1CC};
inline constexpr QChar receipt{0xEF6E};
inline constexpr QChar product{0xE1A1};
inline constexpr QChar brokenImage{0xE3AD};
inline constexpr QChar person{0xE7FD};
inline constexpr QChar star{0xE838};
inline constexpr QChar cash{0xEF63};
inline constexpr QChar qrCode{0xEF6B};
inline constexpr QChar check{0xE5CA};
} // namespace glyph

// A label in the display's type: pixel size, weight and colour.
QLabel *makeText(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent = nullptr);
void styleText(QLabel *label, int pixelSize, int weight, const QColor &color);
// One Material Icons symbol (a plain label when the font is missing).
QLabel *makeIcon(QChar symbol, int pixelSize, const QColor &color, QWidget *parent = nullptr);

// A picture of a widget, taken outside painting once the widget is laid out. Picturing a hidden
// widget lays out the whole window, which can ask for the picture again from a resize; that
// nested request is skipped and the outer one keeps its result.
class WidgetPicture {
public:
    void take(QWidget *widget);
    void clear() { pixmap_ = QPixmap(); }
    bool isNull() const { return pixmap_.isNull(); }
    bool taking() const { return taking_; }
    const QPixmap &pixmap() const { return pixmap_; }

private:
    QPixmap pixmap_;
    bool taking_ = false;
};

// A rounded box painted behind its children: fill, optional border, corner radius.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QColor fill, int radius, QWidget *parent = nullptr, QColor border = {});
    void setFill(QColor fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor border_;
    int radius_;
};

// A label that pops (scales up from small) whenever its text changes, as long as it is visible.
class PopLabel : public QLabel {
    Q_OBJECT
public:
    PopLabel(int durationMs, QWidget *parent = nullptr);
    // Sets the text; pops when `popKey` differs from the last one (the text itself when empty).
    void setPoppingText(const QString &text, const QString &popKey = {});
    double scale() const { return scale_; }
    // Entrance motion driven from outside: opacity and a downward offset in pixels.
    void setMotion(double opacity, double offsetY);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *pop_;
    QString lastKey_;
    bool hasKey_ = false;
    double scale_ = 1.0;
    double opacity_ = 1.0;
    double offsetY_ = 0.0;
};

// A text cut with an ellipsis after at most `maxLines` lines; the height always holds them all.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, int maxLines, QWidget *parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    void setMaxLines(int maxLines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    int maxLines_;
    QColor color_ = tone::ink;
};

// A small dot and "waiting for payment", breathing between 35 % and full opacity.
class PulsingWaitText : public QWidget {
    Q_OBJECT
public:
    explicit PulsingWaitText(QWidget *parent = nullptr);
    QString text() const;
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *label_;
    QVariantAnimation *breath_;
    double opacity_ = 1.0;
};

} // namespace pos::customer_display
