#pragma once

#include "feature/category/domain/category_model.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace category {

// An outlined field showing the chosen category's name (or a placeholder). A tap opens the
// single category picker; a clear button empties the choice. The change callback runs on every
// choice the user makes (a pick or a clear), never on setValue().
class CategorySelectorField final : public QWidget {
    Q_OBJECT
public:
    explicit CategorySelectorField(QString label, QWidget *parent = nullptr);

    void setValue(std::optional<CategoryModel> value);
    const std::optional<CategoryModel> &value() const { return value_; }

    // The category (with its subtree) the picker leaves out, e.g. the one being edited.
    void setExcludeId(std::optional<QString> id);
    const std::optional<QString> &excludeId() const { return excludeId_; }

    void setOnChanged(std::function<void(std::optional<CategoryModel>)> onChanged);

    // What a tap does: opens the picker and applies its answer. Public for keyboard and tests.
    void open();
    void clear();

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void choose(std::optional<CategoryModel> value);

    QString label_;
    std::optional<CategoryModel> value_;
    std::optional<QString> excludeId_;
    std::function<void(std::optional<CategoryModel>)> onChanged_;
    QLabel *caption_ = nullptr;
    QLabel *text_ = nullptr;
    QToolButton *clear_ = nullptr;
    QLabel *dropMark_ = nullptr;
    bool opening_ = false;
};

} // namespace category
