#pragma once

#include "feature/category/domain/category_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace product {

struct PrimaryCategorySelectorOptions {
    bool required = true;   // the label ends in a red " *"
    QString fieldKey;       // object name of the box
    QString clearKey;       // object name of the clear control
};

// The product's primary category: a box with the chosen category's icon and name, or a tap hint.
// A tap opens the category picker over active leaf categories; a pick is reported, closing the
// picker reports nothing. While a category is set, "clear" reports none. The change callback runs
// only for the seller's choices, never for setValue().
class PrimaryCategorySelector final : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<category::CategoryModel>)>;

    PrimaryCategorySelector(std::optional<category::CategoryModel> value, OnChanged onChanged,
                            PrimaryCategorySelectorOptions options, QWidget *parent = nullptr);

    void setValue(std::optional<category::CategoryModel> value);
    const std::optional<category::CategoryModel> &value() const { return value_; }
    // Outlines the box in the error colour with the text under it; none clears it.
    void setErrorText(std::optional<QString> text);
    const std::optional<QString> &errorText() const { return error_; }

    // What a tap on the box does; public for keyboard use and tests.
    void open();
    void clear();
    bool isOpening() const { return opening_; }

    QPushButton *box() const { return box_; }
    QPushButton *clearButton() const { return clear_; }
    QString labelText() const;
    QString boxText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void choose(std::optional<category::CategoryModel> value);

    std::optional<category::CategoryModel> value_;
    OnChanged onChanged_;
    PrimaryCategorySelectorOptions options_;
    std::optional<QString> error_;
    bool opening_ = false;
    QLabel *label_ = nullptr;
    QLabel *marker_ = nullptr;
    QPushButton *box_ = nullptr;
    QPointer<QWidget> icon_;
    QLabel *text_ = nullptr;
    QLabel *dropMark_ = nullptr;
    QPushButton *clear_ = nullptr;
    QWidget *errorRow_ = nullptr;
    QLabel *errorLabel_ = nullptr;
};

} // namespace product
