#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"
#include "core/utils/json_value.h"

#include <QMap>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace product {

class EProductPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit EProductPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("EProductPage"), QStringLiteral("E-Product"), parent) {}
};

struct ProductDetailState;

// Stands in for the edit wizard of product editing until it lands: a step rail over a few fields
// of the edit data, raising the same four actions (field change, step change, save, close).
class EditProductWizard final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(QString key, JsonValue value)> fieldChanged;
        std::function<void(int step)> stepChanged;
        std::function<void()> save;
        std::function<void()> close;
    };

    EditProductWizard(const ProductDetailState &state, Actions actions, QWidget *parent = nullptr);
    void setState(const ProductDetailState &state);

    // The field editing `key` of the edit data ("name", "selling_price", ...).
    QLineEdit *field(const QString &key) const { return fields_.value(key); }
    QPushButton *backButton() const { return back_; }
    QPushButton *nextButton() const { return next_; }
    QPushButton *saveButton() const { return save_; }

private:
    Actions actions_;
    int step_ = 0;
    QMap<QString, QLineEdit *> fields_;
    QLabel *stepLabel_ = nullptr;
    QPushButton *back_ = nullptr;
    QPushButton *next_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace product
