#pragma once

#include "core/utils/typed_number.h"
#include "feature/pos/presentation/settings/currency_state.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace pos {

class CurrencyCubit;

namespace currency_settings {

// How the rate field reads typed text: no minus, up to two decimals.
TypedNumberRule rateRule();
// The rate a field text reads as by the one reader: "4,100" is 4100. None for text that is no
// rate ("-5", "4,1", letters).
std::optional<double> rateOfText(const QString &text);
// The rate as the field is filled with it: whole riel, grouped ("4,100").
QString textOfRate(double rate);

} // namespace currency_settings

// The counter's currency settings on this machine: currencies and rate, display and rounding,
// and the log of manual rate changes. Fixed English texts.
class CurrencySettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit CurrencySettingsPage(QWidget *parent = nullptr);
    ~CurrencySettingsPage() override;

    const std::shared_ptr<CurrencyCubit> &cubit() const { return cubit_; }
    QTabWidget *tabs() const { return tabs_; }
    QLineEdit *rateField() const { return rate_; }

private:
    QWidget *buildRatesTab();
    QWidget *buildDisplayTab();
    QWidget *buildAuditTab();
    QPushButton *saveButton(QWidget *parent);
    void render(const CurrencyState &state);
    void renderAudit(const QList<CurrencyAuditLogEntry> &entries);
    void edit(const CurrencySettingsEntity::Changes &changes);

    std::shared_ptr<CurrencyCubit> cubit_;

    QTabWidget *tabs_ = nullptr;
    QStackedWidget *ratesStack_ = nullptr;
    QComboBox *base_ = nullptr;
    QComboBox *secondary_ = nullptr;
    QLineEdit *rate_ = nullptr;
    bool rateFilled_ = false;
    QLabel *lastUpdate_ = nullptr;
    QLabel *error_ = nullptr;
    QList<QPushButton *> saveButtons_;
    QCheckBox *dual_ = nullptr;
    QList<QPushButton *> steps_;
    QVBoxLayout *auditList_ = nullptr;
    QList<CurrencyAuditLogEntry> shownAudit_;
    bool auditShown_ = false;
};

} // namespace pos
