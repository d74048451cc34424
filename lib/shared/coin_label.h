#pragma once

#include <QWidget>

class CoinIcon;
class OneLineLabel;

// An amount of coins: the coin icon of `size`, a gap of 0.35 × size, then the text on one line,
// cut with an ellipsis where it does not fit. Takes only the width it needs.
class CoinLabel final : public QWidget {
    Q_OBJECT
public:
    CoinLabel(const QString &text, int size, QWidget *parent = nullptr);
    // `font` and `color` style the text; `verticalAlignment` aligns icon and text in the row.
    CoinLabel(const QString &text, int size, const QFont &font, const QColor &color,
              Qt::Alignment verticalAlignment = Qt::AlignVCenter, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    int iconSize() const { return size_; }
    double gap() const { return 0.35 * size_; }
    CoinIcon *icon() const { return icon_; }
    OneLineLabel *textLabel() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int size_;
    Qt::Alignment alignment_;
    CoinIcon *icon_;
    OneLineLabel *label_;
};
