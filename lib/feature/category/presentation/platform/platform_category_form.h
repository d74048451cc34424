/*
 * Declares the widget that collects a category's fields, for a new category or an edited one, and
 * exposes its inputs and message labels. The inputs' contents and the members for parent, status,
 * toggles and images are gathered as PlatformCategoryFormValues, the type platformCategorySubmit
 * turns into the field map. The checks and the parent list live in plain functions of the logic
 * header, so they work without a widget. Picking and submitting are coroutines, so the form's
 * state can change between their start and their end.
 */
#pragma once

// The platform category form, one body in two frames: a centred dialog on desktop windows, a
// tall bottom sheet otherwise. It saves through the page's holder, which reloads the list, and
// closes itself once the save went through.

#include "core/enums/shared_enums.h"
#include "feature/category/domain/category_model.h"
#include "feature/category/presentation/platform/platform_category_logic.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class ModalSheet;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace category {

class ImagePickerTile;
class SuperAdminCategoryCubit;
class ToggleCard;

class PlatformCategoryForm final : public QWidget {
    Q_OBJECT
public:
    enum class Frame { sheet, dialog };
    static constexpr int iconQuality = 80;
    static constexpr int bannerQuality = 85;

    PlatformCategoryForm(std::optional<CategoryModel> editCategory, QList<CategoryModel> loaded,
                         std::shared_ptr<SuperAdminCategoryCubit> cubit, Frame frame, QWidget *parent = nullptr);

    // The dialog from 950 wide, the sheet below; `context` also carries the outcome's message.
    static ModalSheet *open(QWidget *context, std::optional<CategoryModel> editCategory, QList<CategoryModel> loaded,
                            std::shared_ptr<SuperAdminCategoryCubit> cubit);

    Frame frame() const { return frame_; }
    const std::optional<CategoryModel> &editCategory() const { return edit_; }
    const QList<ParentOption> &options() const { return parentOptions_; }
    // Texts go in as typed: platformCategorySubmit does the trimming and number parsing. An empty
    // sort order is sent as 0, while an empty commission leaves commission_rate out.
    PlatformCategoryFormValues values() const;
    bool isSaving() const { return saving_; }

    // Not inline like its neighbours, because CustomTextField is only forward declared here and
    // turning it into a QLineEdit needs the full type.
    QLineEdit *nameField() const;
    QPlainTextEdit *descriptionField() const { return description_; }
    QLineEdit *sortField() const { return sort_; }
    QLineEdit *colorField() const { return color_; }
    QLineEdit *commissionField() const { return commission_; }
    QComboBox *parentBox() const { return parent_; }
    QComboBox *returnWindowBox() const { return returnWindow_; }
    ToggleCard *activeToggle() const { return active_; }
    ToggleCard *featuredToggle() const { return featured_; }
    ToggleCard *returnableToggle() const { return returnable_; }
    ImagePickerTile *iconTile() const { return iconTile_; }
    ImagePickerTile *bannerTile() const { return bannerTile_; }
    // The message lines under the name, the sort order, the colour and the commission: kept
    // while empty, so a message moves nothing.
    QLabel *nameError() const { return nameError_; }
    QLabel *sortError() const { return sortError_; }
    QLabel *colorError() const { return colorError_; }
    QLabel *commissionError() const { return commissionError_; }
    QPushButton *submitButton() const { return submit_; }
    QScrollArea *scrollArea() const { return scroll_; }

    QCoro::Task<> pickIcon();
    QCoro::Task<> pickBanner();
    void removeIcon();
    void removeBanner();
    // platformCategorySubmit checks only the two numbers. Name and colour have their own checks,
    // and a one-letter name would still yield a full field map.
    QCoro::Task<> submitForm();

private:
    void initFormFields();
    void buildFormBody();
    void refresh();
    QCoro::Task<> pick(bool icon);

    std::optional<CategoryModel> edit_;
    // Labels carry the tree's indentation: at depth 2, four blanks and "└ " precede the name.
    // Identify a choice by its id, never by its label.
    QList<ParentOption> parentOptions_;
    std::shared_ptr<SuperAdminCategoryCubit> cubit_;
    Frame frame_;
    // A QPointer turns null when its widget is destroyed, which can happen while a coroutine is
    // suspended, so test it before each use.
    QPointer<QWidget> messageContext_;

    // When unset, parent_category_id is left out of the field map, not sent empty.
    std::optional<QString> parentId_;
    Status status_ = Status::active;
    bool featuredOn_ = false;
    bool returnableOn_ = true;
    // return_window_days is sent even when the category is not returnable.
    int returnDays_ = 7;
    // The form values carry only a flag for a picked image, so the file itself travels apart from
    // the field map.
    std::optional<QString> iconFile_;
    std::optional<QString> bannerFile_;
    // Pick and remove flags are tested independently: with both set and a stored icon, old_icon
    // and remove_icon would both be sent. Without a stored icon neither is.
    bool removeIcon_ = false;
    bool removeBanner_ = false;
    bool saving_ = false;

    QScrollArea *scroll_ = nullptr;
    CustomTextField *name_ = nullptr;
    QLabel *nameError_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QComboBox *parent_ = nullptr;
    QLineEdit *sort_ = nullptr;
    QLabel *sortError_ = nullptr;
    QLineEdit *color_ = nullptr;
    QLabel *colorError_ = nullptr;
    QLineEdit *commission_ = nullptr;
    QLabel *commissionError_ = nullptr;
    QComboBox *returnWindow_ = nullptr;
    ToggleCard *active_ = nullptr;
    ToggleCard *featured_ = nullptr;
    ToggleCard *returnable_ = nullptr;
    ImagePickerTile *iconTile_ = nullptr;
    ImagePickerTile *bannerTile_ = nullptr;
    QPushButton *submit_ = nullptr;
};

} // namespace category
