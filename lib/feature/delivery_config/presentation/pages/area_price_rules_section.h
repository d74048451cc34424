#pragma once

// The area price rules of the delivery form (area mode): the rule list with its fees, COD
// overrides and delivery times, and the means to add, edit, remove, fill and clear rules.

#include "feature/delivery_config/presentation/pages/area_rule.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace delivery_config {

class AreaRuleDialog;
class DeliveryConfigRepository;

// A province rule at `baseFeeText` (trimmed; 1 when it does not parse) for every table province
// that has no province rule yet, in table order, after the existing rules.
QList<AreaRule> fillAllProvinces(const QList<AreaRule> &rules, const QString &baseFeeText);
// Distinct area ids among the province rules.
int configuredProvinceCount(const QList<AreaRule> &rules);

// The form's five rule operations; each replaces the form's list.
struct AreaRuleOperations {
    std::function<void(AreaRule)> add;
    std::function<void(int, AreaRule)> update;
    std::function<void(int)> remove;
    std::function<void()> fillAll;
    std::function<void()> clearAll;
};

class AreaRuleTile final : public QWidget {
    Q_OBJECT
public:
    AreaRuleTile(const AreaRule &rule, std::function<void()> onEdit, std::function<void()> onRemove, QWidget *parent = nullptr);

    QString badgeText() const;
    QString areaName() const;
    // "$2.50", "18 km", "COD ON", "2-3 days", as shown.
    QStringList chipTexts() const;
    QToolButton *editButton() const { return edit_; }
    QToolButton *removeButton() const { return remove_; }

private:
    QLabel *badge_ = nullptr;
    QLabel *name_ = nullptr;
    QList<QLabel *> chips_;
    QToolButton *edit_ = nullptr;
    QToolButton *remove_ = nullptr;
};

class AreaPriceRulesSection final : public QWidget {
    Q_OBJECT
public:
    AreaPriceRulesSection(std::shared_ptr<DeliveryConfigRepository> repository, AreaRuleOperations operations,
                          QWidget *parent = nullptr);

    void setRules(const QList<AreaRule> &rules);
    // Opens the rule dialog, on the rule at `index` when given; saving adds or updates at that index.
    AreaRuleDialog *showRuleDialog(std::optional<int> index);

    QPushButton *fillButton() const { return fill_; }
    QToolButton *clearButton() const { return clear_; }
    QLabel *countLabel() const { return count_; }
    QLabel *emptyLabel() const { return empty_; }
    QPushButton *addButton() const { return add_; }
    const QList<AreaRuleTile *> &tiles() const { return tiles_; }

private:
    std::shared_ptr<DeliveryConfigRepository> repository_;
    AreaRuleOperations operations_;
    QList<AreaRule> rules_;
    QPushButton *fill_ = nullptr;
    QToolButton *clear_ = nullptr;
    QLabel *count_ = nullptr;
    QLabel *empty_ = nullptr;
    QPushButton *add_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QList<AreaRuleTile *> tiles_;
};

} // namespace delivery_config
