#pragma once

// Small drawing parts shared by the coupon wizard and the bulk generation sheet. They hold no
// logic: each shows what it is given and reports taps.

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace promotion {

namespace coupon_glyph {
inline constexpr QChar calendar{0xE935};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar info{0xE88F};
inline constexpr QChar offer{0xE54E};
inline constexpr QChar dateRange{0xE916};
inline constexpr QChar tune{0xE429};
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar arrowForward{0xE5C8};
inline constexpr QChar sparkle{0xE838};
inline constexpr QChar error{0xE000};
} // namespace coupon_glyph

// A date's calendar day on the local clock as "MMM d, yyyy" in the interface language, or the
// "promotion.common.not_set" text when there is none.
QString couponDateText(const std::optional<QDateTime> &date);

// The shortest decimal text that reads back as `value`, always with a fractional part: 10 gives
// "10.0", 12.5 stays "12.5".
QString couponDecimalText(double value);

// A Material glyph as a label of `size` px in `color`.
QLabel *couponGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent);

// The small bold label above a field.
class CouponFieldLabel final : public QLabel {
    Q_OBJECT
public:
    CouponFieldLabel(const QString &text, QWidget *parent);
};

// A label, then a tappable box with a calendar mark, the date text and, only when a clear action
// is given and a date is set, a small close mark.
class CouponDateField final : public QWidget {
    Q_OBJECT
public:
    CouponDateField(const QString &label, std::function<void()> onTap, std::function<void()> onClear, QWidget *parent);

    void setDate(const std::optional<QDateTime> &date);
    QString shownText() const;
    QToolButton *clearButton() const { return clear_; }
    QPushButton *box() const { return box_; }
    void tap();

private:
    QPushButton *box_ = nullptr;
    QLabel *text_ = nullptr;
    QToolButton *clear_ = nullptr;
    std::function<void()> onTap_;
    std::function<void()> onClear_;
};

// Two segments, always exactly one chosen: "percent" and "fixed".
class DiscountTypeChoice final : public QWidget {
    Q_OBJECT
public:
    DiscountTypeChoice(const QString &percentText, const QString &fixedText, QString value,
                       std::function<void(const QString &)> onChosen, QWidget *parent);

    QString value() const { return value_; }
    // As if the user pressed the segment of `value`.
    void choose(const QString &value);
    QPushButton *percentButton() const { return percent_; }
    QPushButton *fixedButton() const { return fixed_; }

private:
    void mark(const QString &value);

    QString value_;
    QPushButton *percent_ = nullptr;
    QPushButton *fixed_ = nullptr;
    std::function<void(const QString &)> onChosen_;
};

// An error-coloured rounded box with an error mark and the message.
class CouponErrorBanner final : public QFrame {
    Q_OBJECT
public:
    explicit CouponErrorBanner(QWidget *parent);
    void setMessage(const std::optional<QString> &message);
    QString message() const;

private:
    QLabel *text_ = nullptr;
};

} // namespace promotion
