#pragma once

// The form that creates a plan tier or edits one; it saves through the editor's holder, so a save
// also refreshes the editor's list.

#include "feature/subscription/domain/entities/admin_subscription_entities.h"
#include "core/utils/typed_number.h"
#include "feature/subscription/presentation/plan_form_body.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class CustomAppBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace subscription {

class AdminPlanEditorCubit;

class PlanFormPage final : public QWidget {
    Q_OBJECT
public:
    PlanFormPage(std::shared_ptr<AdminPlanEditorCubit> cubit, std::optional<AdminPlanConfig> plan, QWidget *parent = nullptr);

    bool isNew() const { return !plan_; }
    // The fields as they stand.
    PlanFormInput input() const;
    // Text fields by name ("tier", "name", "nameKm", "tagline", "monthly", "yearly", "productLimit",
    // "notifLimit", "bannerLimit", "sortOrder"); null when the page has none of that name.
    QLineEdit *field(const QString &name) const { return fields_.value(name); }
    QPlainTextEdit *highlightsField() const { return highlights_; }
    QCheckBox *productUnlimitedSwitch() const { return productUnlimited_; }
    QCheckBox *notifUnlimitedSwitch() const { return notifUnlimited_; }
    QComboBox *analyticsChoice() const { return analytics_; }
    QComboBox *supportChoice() const { return support_; }
    QCheckBox *analyticsExportSwitch() const { return export_; }
    QCheckBox *featuredSwitch() const { return featured_; }
    QCheckBox *activeSwitch() const { return active_; }
    QPushButton *saveButton() const { return save_; }
    // The message under the field, empty when it has none.
    QString fieldError(const QString &name) const;
    QString title() const;

    void save();

private:
    // A number field reads its text by `number` and keeps its message line.
    QLineEdit *addField(QVBoxLayout *column, const QString &name, const QString &label, const QString &text,
                        std::optional<TypedNumberRule> number = std::nullopt);
    QWidget *limitRow(const QString &name, const QString &label, const QString &text, bool unlimited, QCheckBox **toggle);
    QComboBox *dropdown(QVBoxLayout *column, const QString &label, const QString &current, const QStringList &choices);
    QCheckBox *switchRow(QVBoxLayout *column, const QString &name, const QString &label, bool on);
    void showErrors(const QMap<QString, QString> &errors);
    void updateTitle();

    std::shared_ptr<AdminPlanEditorCubit> cubit_;
    std::optional<AdminPlanConfig> plan_;
    CustomAppBar *bar_ = nullptr;
    QHash<QString, QLineEdit *> fields_;
    QHash<QString, QLabel *> errors_;
    QHash<QString, bool> numbers_;  // fields read as numbers
    QPlainTextEdit *highlights_ = nullptr;
    QCheckBox *productUnlimited_ = nullptr;
    QCheckBox *notifUnlimited_ = nullptr;
    QComboBox *analytics_ = nullptr;
    QComboBox *support_ = nullptr;
    QCheckBox *export_ = nullptr;
    QCheckBox *featured_ = nullptr;
    QCheckBox *active_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace subscription
