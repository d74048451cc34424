#pragma once

// The store category form: icon, name, description, parent and the active switch, creating a
// store category or changing one.

#include "core/enums/shared_enums.h"
#include "feature/category/domain/category_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QStackedLayout;

namespace category {

class CategoryBloc;
class CategorySelectorField;
struct CategoryState;

class CategoryFormView final : public QWidget {
    Q_OBJECT
public:
    // `category` none: a new store category.
    CategoryFormView(std::optional<CategoryModel> category, std::shared_ptr<CategoryBloc> bloc, QWidget *parent = nullptr);

    CustomTextField *nameField() const { return name_; }
    CustomTextField *descriptionField() const { return description_; }
    CategorySelectorField *parentField() const { return parentField_; }
    QCheckBox *activeSwitch() const { return active_; }
    PrimaryElevatedButton *submitButton() const { return submit_; }
    QWidget *imageBox() const { return imageBox_; }
    const std::optional<QString> &pickedImage() const { return picked_; }
    const std::optional<QString> &parentCategoryId() const { return parentId_; }
    const std::optional<CategoryModel> &parentCategory() const { return parent_; }
    CategoryType categoryType() const { return type_; }

    // What a tap on the image box does.
    QCoro::Task<> pickImage();
    void submit();

Q_SIGNALS:
    // The save went through.
    void saved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildImageBox();
    void showPicked();
    void onState(const CategoryState &previous, const CategoryState &state);
    QCoro::Task<> fetchParent(QString id);

    std::optional<CategoryModel> category_;
    std::shared_ptr<CategoryBloc> bloc_;
    std::optional<QString> picked_;
    std::optional<QString> parentId_;
    std::optional<CategoryModel> parent_;
    CategoryType type_ = CategoryType::store;

    QWidget *imageBox_ = nullptr;
    QStackedLayout *imageStack_ = nullptr;
    QWidget *pickedView_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *description_ = nullptr;
    CategorySelectorField *parentField_ = nullptr;
    QCheckBox *active_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
};

// The form's page: its own list holder (no first fetch) over a repository on the locator's API
// client, closed with the page. After a save it tells `finished(true)` and leaves.
class CategoryFormPage final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryFormPage(std::optional<CategoryModel> category = std::nullopt, QWidget *parent = nullptr);
    ~CategoryFormPage() override;

    const std::shared_ptr<CategoryBloc> &bloc() const { return bloc_; }
    CategoryFormView *view() const { return view_; }

Q_SIGNALS:
    void finished(bool saved);

private:
    std::shared_ptr<CategoryBloc> bloc_;
    CategoryFormView *view_ = nullptr;
    bool done_ = false;
};

} // namespace category
