#pragma once

// The product creation wizard's screen: the frame around its five steps (title bar with the
// save action, step progress, draft loading line, step error banner, the step itself, Back and
// Next) over one ProductCreateBloc that lives as long as the screen.

#include "feature/product/presentation/create/create_step.h"
#include "shared/picked_file.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CustomAppBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class BusySpinner;

namespace product {

class CreateNavBar;
class CreateStepProgressBar;
class ProductCreateBloc;
class StepErrorBanner;

// The wizard's frame. It keeps the step error and the step-0 field marks, which only the screen
// knows, checks step 0 before the seller goes on, and tells the screen when to close.
class ProductCreateContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepCount = 5;
    static constexpr int kWideFrom = 900;
    static constexpr int kMaxContentWidth = 920;
    static constexpr int kSwitchMs = 250;

    // `leave` closes the screen with the given result (the created Product once there is one).
    ProductCreateContent(std::shared_ptr<ProductCreateBloc> bloc, std::function<void(QVariant)> leave,
                         QWidget *parent = nullptr);

    static QStringList stepTitleKeys();
    // Every number field's text reads as a number; the ones that do not show their message.
    bool typedNumbersReadable();
    // The message key of the first failing rule of `step`; steps after the first always pass.
    static std::optional<QString> validateStep(int step, const Json &data, const QList<PickedFile> &images);
    // The tags of every failing step-0 rule: "name", "images", "price", "category".
    static CreateFieldErrors step0FieldErrors(const ProductCreateState &state);
    // Whether the save action is offered: the step-0 rules all hold.
    static bool canCreateNow(const ProductCreateState &state);

    std::optional<QString> stepError() const { return stepError_; }
    const CreateFieldErrors &fieldErrors() const { return fieldErrors_; }

    // Back as the title bar's leading button, the bar's Back and the system's back do it: at the
    // first step the screen closes without a result, later the wizard goes one step back.
    void goBack();
    void next();
    // What the frame hands step `step`: its field update and its actions.
    CreateStepCallbacks stepCallbacks(int step);

    CustomAppBar *appBar() const { return appBar_; }
    QPushButton *saveButton() const { return save_; }
    QLabel *stepCounter() const { return counter_; }
    CreateStepProgressBar *progressBar() const { return progress_; }
    QProgressBar *draftLine() const { return draftLine_; }
    StepErrorBanner *errorBanner() const { return banner_; }
    CreateNavBar *navBar() const { return nav_; }
    // The step on screen (object name "create_step_<index>"), or null.
    CreateStep *currentStepWidget() const { return step_; }
    // The width the step is laid out in.
    int stepContentWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onState(const ProductCreateState &previous, const ProductCreateState &current);
    void render(const ProductCreateState &state);
    void renderAppBar(const ProductCreateState &state);
    void showStep(int step);
    CreateStep *buildStep(int step);
    void placeStep();
    void redraw();

    void setStepError(std::optional<QString> message);
    void dropFieldError(const QString &tag);
    void update(const QString &key, const Json &value);
    void updateStep0(const QString &key, const Json &value);
    void submit();
    void goToEarlierStep(int index);
    void pickAnalysisPhoto();
    void addProductImages();
    // Opens the image source choice; a chosen source sends its event and takes the images mark.
    void chooseImageSource(std::function<ProductCreateEvent(PickerSource)> eventFor);
    void analyse();
    void retryUpload(int index);
    // Leaving drops what was typed since the wizard opened (or its draft was resumed): asked first.
    void askBeforeLeaving();

    std::shared_ptr<ProductCreateBloc> bloc_;
    std::function<void(QVariant)> leave_;
    std::optional<QString> stepError_;
    CreateFieldErrors fieldErrors_;

    CustomAppBar *appBar_ = nullptr;
    QPushButton *save_ = nullptr;
    QLabel *saveLabel_ = nullptr;
    BusySpinner *saveSpinner_ = nullptr;
    QLabel *counter_ = nullptr;
    CreateStepProgressBar *progress_ = nullptr;
    QProgressBar *draftLine_ = nullptr;
    StepErrorBanner *banner_ = nullptr;
    QWidget *stepArea_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QPointer<CreateStep> step_;
    int shownStep_ = -1;
    int slide_ = 0;
    QVariantAnimation *switch_ = nullptr;
    CreateNavBar *nav_ = nullptr;
    bool left_ = false;
    bool asking_ = false;
    Json baseline_;
};

// The screen the product list pushes. It tells how it closed when it goes: the created Product,
// nothing when the seller left it.
class ProductCreatePage final : public QWidget {
    Q_OBJECT
public:
    explicit ProductCreatePage(QWidget *parent = nullptr);
    ~ProductCreatePage() override;

    void setResult(QVariant result) { result_ = std::move(result); }
    // Null when the screen was built without the wizard's services.
    const std::shared_ptr<ProductCreateBloc> &bloc() const { return bloc_; }
    ProductCreateContent *content() const { return content_; }

Q_SIGNALS:
    void closedWith(const QVariant &result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void leave(QVariant result);

    std::shared_ptr<ProductCreateBloc> bloc_;
    ProductCreateContent *content_ = nullptr;
    QVariant result_;
    bool told_ = false;
};

} // namespace product
