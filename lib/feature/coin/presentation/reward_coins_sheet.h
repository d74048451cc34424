#pragma once

#include "core/utils/json_value.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace coin {

class CoinRepository;

// Coins and a reason for one customer; after the award the new balance and what is left of the
// store's daily and weekly allowance.
class RewardCoinsSheet final : public QWidget {
    Q_OBJECT
public:
    RewardCoinsSheet(std::shared_ptr<CoinRepository> repository, QString customerId, std::optional<QString> customerName,
                     QWidget *parent = nullptr);

    // True only when the seller pressed "done" on the success view.
    static QCoro::Task<bool> show(QWidget *context, QString customerId, std::optional<QString> customerName);
    using QWidget::show;

    QLineEdit *coinsField() const { return coins_; }
    QLineEdit *reasonField() const { return reason_; }
    QLabel *coinsError() const { return coinsError_; }
    QLabel *reasonError() const { return reasonError_; }
    QLabel *errorBanner() const { return banner_; }
    QList<QPushButton *> presetChips() const { return presets_; }
    QPushButton *sendButton() const { return send_; }
    bool isSubmitting() const { return submitting_; }
    bool showsSuccess() const { return succeeded_; }
    QWidget *successView() const { return success_; }
    QPushButton *doneButton() const { return done_; }

private:
    QWidget *buildForm();
    void buildSuccess(std::optional<qint64> balance, std::optional<qint64> today, std::optional<qint64> week);
    QCoro::Task<> submit();

    std::shared_ptr<CoinRepository> repository_;
    QString customerId_;
    std::optional<QString> customerName_;
    QStackedWidget *stack_ = nullptr;
    QLineEdit *coins_ = nullptr;
    QLineEdit *reason_ = nullptr;
    QLabel *coinsError_ = nullptr;
    QLabel *reasonError_ = nullptr;
    QLabel *banner_ = nullptr;
    QList<QPushButton *> presets_;
    QPushButton *send_ = nullptr;
    QWidget *success_ = nullptr;
    QPushButton *done_ = nullptr;
    bool submitting_ = false;
    bool succeeded_ = false;
};

} // namespace coin
