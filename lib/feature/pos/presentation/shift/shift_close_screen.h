#pragma once

#include "feature/pos/presentation/shift/shift_report_state.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthService;
class PrimaryElevatedButton;
class QLabel;
class QPlainTextEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace pos {

class CurrencyAmountField;
class CurrencyCubit;
class PosRepository;
class ShiftReportCubit;

namespace shift_close {

// "+$0.99", "-$5.00": the server's variance at the cent, a negative zero as zero.
QString varianceText(double variance);

} // namespace shift_close

// The revenue of each hour as bars; the scale tops at 1.2 times the best hour, or 10 without any.
class ShiftHourlyChart final : public QWidget {
    Q_OBJECT
public:
    explicit ShiftHourlyChart(QList<PosHourlySaleEntity> hours, QWidget *parent = nullptr);

    double scaleTop() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PosHourlySaleEntity> hours_;
    double grown_ = 1.0;
    QVariantAnimation *growth_ = nullptr;
};

// The full page that ends the held cashier shift: the server's summary of it, the counted cash
// ($ or ៛) and notes, then the close. The selling screen hands over its summary holder.
class ShiftCloseScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ShiftCloseScreen(std::shared_ptr<ShiftReportCubit> report, QWidget *parent = nullptr);
    ~ShiftCloseScreen() override;

    double countedCash() const { return countedCash_; }
    bool isBusy() const { return busy_; }
    CurrencyAmountField *amountField() const { return amount_; }
    QPlainTextEdit *notesField() const { return notes_; }
    PrimaryElevatedButton *closeButton() const { return button_; }
    QLabel *differenceLabel() const { return difference_; }

    void submit();

private:
    QCoro::Task<> closeShift();
    void renderSummary(const ShiftReportState &state);
    QWidget *buildSummary(const PosZReportEntity &report);
    QWidget *buildSummaryFailure(const QString &message);
    QWidget *buildForm();
    std::optional<double> drawerDifference() const;
    void showDifference();

    std::shared_ptr<ShiftReportCubit> report_;
    std::shared_ptr<CurrencyCubit> currency_;
    std::shared_ptr<PosRepository> repository_;
    std::shared_ptr<AuthService> auth_;

    double countedCash_ = 0.0;
    bool busy_ = false;

    QVBoxLayout *summaryHolder_ = nullptr;
    QPointer<QWidget> summary_;
    CurrencyAmountField *amount_ = nullptr;
    QPlainTextEdit *notes_ = nullptr;
    PrimaryElevatedButton *button_ = nullptr;
    QLabel *difference_ = nullptr;
};

} // namespace pos
