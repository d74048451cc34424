#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace coin {

// Colours of the console.
namespace coin_colors {
inline const QColor block{0xD6, 0x45, 0x45};
inline const QColor review{0xE6, 0x99, 0x00};
inline const QColor normal{0x2E, 0x9E, 0x5B};
inline const QColor purple{0x7B, 0x1F, 0xA2};
inline const QColor blue{0x19, 0x76, 0xD2};
inline const QColor orange{0xEF, 0x6C, 0x00};
} // namespace coin_colors

// "block" from 71, "review" from 31, else "normal".
QString bandOfScore(qint64 score);
QColor bandColor(const QString &band);
QColor statusColor(const QString &status);
// A cash-out's or a risk event's status in words; a status without words shows as it came.
QString statusLabel(const QString &status);
// A risk event's action and a risk signal's code in words, or as they came when unknown.
QString riskActionLabel(const QString &action);
QString riskSignalLabel(const QString &code);
QString cashoutActionLabel(const QString &action);
// Whole coins with thousands grouped.
QString coinCount(qint64 coins);

// A figure tile: icon, bold value, small muted label.
class CoinMetric final : public QWidget {
    Q_OBJECT
public:
    CoinMetric(const QString &label, const QString &value, QChar glyph, QColor color = {}, QWidget *parent = nullptr);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *value_ = nullptr;
};

QLabel *coinSectionLabel(const QString &text, QWidget *parent = nullptr);
QLabel *coinCentredText(const QString &text, const QString &name, QWidget *parent = nullptr);

// A centred error with a retry button.
class CoinRetry final : public QWidget {
    Q_OBJECT
public:
    CoinRetry(const QString &error, std::function<void()> retry, QWidget *parent = nullptr);
    QPushButton *button() const { return button_; }

private:
    QPushButton *button_ = nullptr;
};

// A rounded pill of `color` at 15% with the text in that colour.
QLabel *coinPill(const QString &text, const QColor &color, int pixelSize, QWidget *parent = nullptr, int alpha = 38);
QLabel *statusChip(const QString &status, QWidget *parent = nullptr);
// A checkable choice chip: `color` at 18% behind a bold label in that colour when selected.
QPushButton *coinFilterChip(const QString &label, const QColor &color, bool selected, const QString &name,
                            QWidget *parent = nullptr);

// Lays widgets left to right, wrapping to further rows as needed.
class CoinWrapRow final : public QWidget {
    Q_OBJECT
public:
    CoinWrapRow(int spacing, QWidget *parent);
    void add(QWidget *w);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    int spacing_;
    QList<QWidget *> items_;
};
QLabel *bandChip(const QString &band, QWidget *parent = nullptr);

// The score in a circle of its band's colour.
class ScoreBadge final : public QWidget {
    Q_OBJECT
public:
    explicit ScoreBadge(qint64 score, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {38, 38}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 score_;
};

// Coins credited and debited over the last 30 days as two bars sharing one total.
class FlowBar final : public QWidget {
    Q_OBJECT
public:
    FlowBar(qint64 credited, qint64 debited, QWidget *parent = nullptr);
    // credited + debited held to 1 .. 2^31, so an empty month divides by 1.
    static double total(qint64 credited, qint64 debited);
    double creditedFraction() const { return double(credited_) / total(credited_, debited_); }
    double debitedFraction() const { return double(debited_) / total(credited_, debited_); }

private:
    qint64 credited_;
    qint64 debited_;
};

// Cells in `columns` columns, `spacing` apart both ways, each `ratio(cellWidth)` times as wide
// as high, but never lower than its widget asks for.
class RatioGrid final : public QWidget {
    Q_OBJECT
public:
    RatioGrid(int columns, int spacing, std::function<double(double cellWidth)> ratio, QWidget *parent = nullptr);
    void addCell(QWidget *cell);
    QList<QWidget *> cells() const { return cells_; }
    int columns() const { return columns_; }
    double cellRatio() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double cellWidth(int width) const;
    int rowHeight(int width, int row) const;

    int columns_;
    int spacing_;
    std::function<double(double)> ratio_;
    QList<QWidget *> cells_;
};

// The width-to-height ratio of an economy tile for its cell width.
double economyTileRatio(double cellWidth);

} // namespace coin
