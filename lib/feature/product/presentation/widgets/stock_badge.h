#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace product {

// The stock summary of a list row: what is free to sell and, beside it, what is reserved, on one
// line that is cut with an ellipsis.
class StockBadge final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString mainLabel;
        QColor color;
        bool bold = false;
        // The reserved span after " · ", only while units are both free and reserved.
        std::optional<QString> reservedLabel;
        bool operator==(const Look &) const = default;
    };

    static constexpr QRgb kBlue = 0xFF1565C0;
    static constexpr QRgb kRed = 0xFFC62828;
    static constexpr QRgb kOrange = 0xFFE65100;

    StockBadge(qint64 stock, qint64 reserved, QWidget *parent = nullptr);

    // Units free to sell: the stock less the reserved count kept within 0 and the stock.
    static qint64 available(qint64 stock, qint64 reserved);
    // `muted` is the theme's muted text colour (its normal text colour when it has none).
    static Look lookOf(qint64 stock, qint64 reserved, const QColor &muted);

    const Look &look() const { return look_; }
    // The whole line as text, for tests and accessibility.
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QColor separatorColor_;
};

} // namespace product
