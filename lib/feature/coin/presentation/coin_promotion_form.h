#pragma once

#include "core/utils/json_value.h"
#include "feature/coin/domain/coin_seller_records.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class CoinLabel;
class CustomTextField;
class QCheckBox;
class QLabel;
class QPushButton;

namespace coin {

// Creates a coin promotion or edits `existing`: collects and checks the input and gives the
// promotion's write body; it sends nothing itself.
class CoinPromotionForm final : public QWidget {
    Q_OBJECT
public:
    CoinPromotionForm(std::optional<CoinPromotion> existing, bool inSheet, QWidget *parent = nullptr);

    // Opens the form as a dialog (desktop and tablet) or a bottom sheet (mobile) over `context`'s
    // window; the write body when it was submitted, none when it was left.
    static QCoro::Task<std::optional<JsonValue>> show(QWidget *context, std::optional<CoinPromotion> existing);

    bool isEdit() const { return existing_.has_value(); }
    CoinPromotionType type() const { return type_; }
    void setType(CoinPromotionType type);
    // The checks and the body; none (the amount's error shown) when the amount is refused.
    std::optional<JsonValue> submitBody();
    // A picked day becomes the start or end date, at local midnight.
    void setPickedDate(bool start, QDate day);
    std::optional<QDateTime> startDate() const { return start_; }
    std::optional<QDateTime> endDate() const { return end_; }
    QString previewText() const;

    QPushButton *typeChip(CoinPromotionType type) const { return chips_.value(type); }
    CustomTextField *amountField() const { return amount_; }
    QLabel *amountLabel() const { return amountLabel_; }
    CustomTextField *titleEnField() const { return titleEn_; }
    CustomTextField *titleKmField() const { return titleKm_; }
    CustomTextField *productField() const { return product_; }
    CustomTextField *stockLimitField() const { return stockLimit_; }
    CustomTextField *perUserLimitField() const { return perUserLimit_; }
    QPushButton *startButton() const { return startButton_; }
    QPushButton *endButton() const { return endButton_; }
    QCheckBox *activeSwitch() const { return active_; }
    QPushButton *submitButton() const { return submit_; }
    QLabel *previewLabel() const { return previewPlain_; }
    CoinLabel *previewCoinLabel() const { return previewCoin_; }

    // "2026-03-01"
    static QString formatDay(const QDateTime &value);

private:
    void build(bool inSheet);
    void refresh();
    QCoro::Task<> pickDate(bool start);

    std::optional<CoinPromotion> existing_;
    CoinPromotionType type_ = CoinPromotionType::fixedCoinPrice;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
    QMap<CoinPromotionType, QPushButton *> chips_;
    QLabel *previewPlain_ = nullptr;
    CoinLabel *previewCoin_ = nullptr;
    QLabel *amountLabel_ = nullptr;
    CustomTextField *amount_ = nullptr;
    CustomTextField *titleEn_ = nullptr;
    CustomTextField *titleKm_ = nullptr;
    CustomTextField *product_ = nullptr;
    CustomTextField *stockLimit_ = nullptr;
    CustomTextField *perUserLimit_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QPushButton *endButton_ = nullptr;
    QCheckBox *active_ = nullptr;
    QPushButton *submit_ = nullptr;
};

} // namespace coin
