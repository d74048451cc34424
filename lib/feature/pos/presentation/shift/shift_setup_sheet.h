#pragma once

#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/domain/pos_shift_entity.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthService;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pos {

class CurrencyCubit;
class CurrencyAmountField;
class PosRepository;

// One terminal of the sheet and the cashier's shift on it, when the server reported one.
struct TerminalShiftInfo {
    PosTerminalEntity terminal;
    std::optional<PosShiftEntity> shift;

    bool hasOpenShift() const;
    bool operator==(const TerminalShiftInfo &) const = default;
};

// The content of the shift sheet: pick an active terminal, then resume the shift the server
// holds for this cashier there or open one with a float.
class ShiftSetupContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTerminalLimit = 100;

    ShiftSetupContent(QString cashierId, std::shared_ptr<PosRepository> repository, std::shared_ptr<AuthService> auth,
                      std::shared_ptr<CurrencyCubit> currency, QWidget *parent = nullptr);
    ~ShiftSetupContent() override;

    const QList<TerminalShiftInfo> &rows() const { return rows_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    const std::optional<TerminalShiftInfo> &selected() const { return selected_; }
    const std::optional<QString> &workingTerminalId() const { return workingTerminalId_; }
    const std::optional<QString> &error() const { return error_; }
    double openingFloat() const { return openingFloat_; }
    CurrencyAmountField *amountField() const;

    // The cashier's steps, as the sheet's buttons run them.
    void select(int row);
    void back();
    void submit();
    void retry();

    // The shift the sheet closes with.
    const std::optional<PosShiftEntity> &result() const { return result_; }

Q_SIGNALS:
    void finished();

private:
    QCoro::Task<> load();
    QCoro::Task<> lookUp(TerminalShiftInfo row);
    QCoro::Task<> openShift();
    void finish(std::optional<PosShiftEntity> shift);
    void render();
    QWidget *buildBody();
    QWidget *buildTile(const TerminalShiftInfo &row, int index, bool summary);
    QWidget *buildSelectionView();

    QString cashierId_;
    std::shared_ptr<PosRepository> repository_;
    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<CurrencyCubit> currency_;

    QList<TerminalShiftInfo> rows_;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<TerminalShiftInfo> selected_;
    std::optional<QString> workingTerminalId_;
    std::optional<QString> error_;
    // The terminal whose lookup failed: Retry asks again for it instead of reloading the list.
    std::optional<TerminalShiftInfo> failedLookup_;
    double openingFloat_ = 0.0;
    std::optional<PosShiftEntity> result_;
    bool finished_ = false;

    QToolButton *backButton_ = nullptr;
    QToolButton *closeButton_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *banner_ = nullptr;
    QVBoxLayout *bodyHolder_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<QWidget> selectionView_;
    QString selectionKey_;
    QPointer<CurrencyAmountField> amount_;
    QPointer<QPushButton> action_;
};

class ShiftSetupSheet {
public:
    // The stored shift when it is open, belongs to `cashierId` and has an id and a terminal id;
    // otherwise the sheet, and the shift opened or resumed there (none when it closes without).
    static QCoro::Task<std::optional<PosShiftEntity>> show(QWidget *context, QString cashierId);

    // The object name of the sheet's content, for finding it on screen.
    static constexpr const char *kContentName = "ShiftSetupSheet";
};

} // namespace pos
