#pragma once

// The delivery and cash-on-delivery configuration behind "/delivery-config": scope, pricing mode,
// base fee with its preview, the area price rules (area mode) and COD, saved as one document.

#include "core/utils/json_value.h"
#include "feature/delivery_config/presentation/pages/area_rule.h"
#include "feature/delivery_config/presentation/pages/delivery_config_document.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ErrorView;
class NumberInput;
class PrimaryElevatedButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace delivery_config {

class AreaPriceRulesSection;
class DeliveryConfigCubit;
class DeliveryConfigRepository;
struct DeliveryConfigState;

// An amount field: label, outlined edit that keeps only digits with one decimal point, and the
// validation message under it after a save was tried.
class NumberField final : public QWidget {
    Q_OBJECT
public:
    NumberField(const QString &label, const QString &hint, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setLabel(const QString &label);
    // Shows the message (or clears it); true when there is none.
    bool showError(const std::optional<QString> &message);
    QLineEdit *edit() const { return edit_; }
    QLabel *label() const { return label_; }
    QLabel *errorLabel() const { return error_; }

private:
    QLabel *label_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QLabel *error_ = nullptr;
    ::NumberInput *input_ = nullptr;
};

class DeliveryConfigForm final : public QWidget {
    Q_OBJECT
public:
    DeliveryConfigForm(std::shared_ptr<DeliveryConfigCubit> cubit, std::shared_ptr<DeliveryConfigRepository> repository,
                       JsonValue config, QWidget *parent = nullptr);

    // Fills the form again when `config` is another document than the one shown.
    void setConfig(const JsonValue &config);
    void setSaving(bool saving);

    const QString &platform() const { return platform_; }
    const QString &country() const { return country_; }
    const QString &deliveryMode() const { return deliveryMode_; }
    bool codEnabled() const { return codEnabled_; }
    const QList<AreaRule> &areaRules() const { return areaRules_; }
    DeliveryConfigFormValues values() const;

    void setPlatform(const QString &platform);
    void setCountry(const QString &country);
    void setDeliveryMode(const QString &mode);
    void setCodEnabled(bool enabled);
    void addRule(AreaRule rule);
    void updateRule(int index, AreaRule rule);
    void removeRule(int index);
    void fillAllProvinces();
    void clearAllRules();
    QCoro::Task<> submit();

    // "<label> is required", "<label> must be a valid number ≥ 0", or none.
    static std::optional<QString> validatePositiveNumber(const QString &text, const QString &label);
    static std::optional<QString> validateNonNegativeNumber(const QString &text);

    QPushButton *platformButton(const QString &platform) const;
    QComboBox *countryBox() const { return countryBox_; }
    QPushButton *modeButton(const QString &mode) const;
    QLabel *modeExplanation() const { return modeLine_; }
    QLabel *previewBase() const { return previewBase_; }
    QLabel *previewThreshold() const { return previewThreshold_; }
    NumberField *baseFeeField() const { return baseFee_; }
    NumberField *thresholdField() const { return threshold_; }
    NumberField *codFeeField() const { return codFee_; }
    NumberField *minOrderField() const { return codMin_; }
    NumberField *maxOrderField() const { return codMax_; }
    // The line under the two order limits: the minimum above the maximum, after a save was tried.
    QLabel *codRangeMessage() const { return codRange_; }
    // The line over the save button: a rule whose days end before they start, after a save was tried.
    QLabel *rulesMessage() const { return rulesMessage_; }
    QCheckBox *codSwitch() const { return codSwitch_; }
    QLabel *codTitle() const { return codTitle_; }
    QWidget *codFields() const { return codFields_; }
    QWidget *rulesCard() const { return rulesCard_; }
    AreaPriceRulesSection *rulesSection() const { return rules_; }
    PrimaryElevatedButton *saveButton() const { return save_; }

private:
    void init(const JsonValue &config);
    void setRules(QList<AreaRule> rules);
    void redraw();
    void redrawPreview();
    // The rules across fields the server holds the document to, in the current language; none
    // when they hold (or COD is off, for the order limits).
    std::optional<QString> codRangeProblem() const;
    std::optional<QString> rulesProblem() const;
    void showCrossChecks();

    std::shared_ptr<DeliveryConfigCubit> cubit_;
    JsonValue shown_;
    QString platform_ = QStringLiteral("mobile");
    QString country_ = QStringLiteral("KH");
    QString deliveryMode_ = QStringLiteral("base");
    bool codEnabled_ = true;
    QList<AreaRule> areaRules_;

    QList<QPushButton *> platformButtons_;
    QComboBox *countryBox_ = nullptr;
    QList<QPushButton *> modeButtons_;
    QLabel *modeLine_ = nullptr;
    QLabel *previewBase_ = nullptr;
    QLabel *previewThreshold_ = nullptr;
    NumberField *baseFee_ = nullptr;
    QLabel *baseFeeNote_ = nullptr;
    NumberField *threshold_ = nullptr;
    QWidget *rulesCard_ = nullptr;
    AreaPriceRulesSection *rules_ = nullptr;
    QFrame *codCard_ = nullptr;
    QLabel *codTitle_ = nullptr;
    QLabel *codLine_ = nullptr;
    QCheckBox *codSwitch_ = nullptr;
    QWidget *codFields_ = nullptr;
    NumberField *codFee_ = nullptr;
    NumberField *codMin_ = nullptr;
    NumberField *codMax_ = nullptr;
    QLabel *codRange_ = nullptr;
    QLabel *rulesMessage_ = nullptr;
    bool crossChecked_ = false;  // a save was tried: the cross-field lines follow every change
    PrimaryElevatedButton *save_ = nullptr;
};

class DeliveryConfigBody final : public QWidget {
    Q_OBJECT
public:
    DeliveryConfigBody(std::shared_ptr<DeliveryConfigCubit> cubit, std::shared_ptr<DeliveryConfigRepository> repository,
                       QWidget *parent = nullptr);

    // "loading", "error" or "form".
    const QString &bodyMode() const { return mode_; }
    DeliveryConfigForm *form() const { return form_; }
    ErrorView *errorView() const;

private:
    void render(const DeliveryConfigState &state);

    std::shared_ptr<DeliveryConfigCubit> cubit_;
    std::shared_ptr<DeliveryConfigRepository> repository_;
    QString mode_;
    QVBoxLayout *content_ = nullptr;
    QPointer<QWidget> current_;
    QPointer<DeliveryConfigForm> form_;
};

// One holder per visit over the locator's repository (registered here over the shared client
// when missing), loading at once and closed with the page.
class DeliveryConfigPage final : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryConfigPage(QWidget *parent = nullptr);
    ~DeliveryConfigPage() override;

    const std::shared_ptr<DeliveryConfigCubit> &cubit() const { return cubit_; }
    DeliveryConfigBody *body() const { return body_; }

private:
    std::shared_ptr<DeliveryConfigCubit> cubit_;
    DeliveryConfigBody *body_ = nullptr;
};

} // namespace delivery_config
