#pragma once

// The brand form: logo, name, description and the active switch, creating a brand or changing one.

#include "core/enums/shared_enums.h"
#include "feature/brand/domain/brand.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QLabel;
class QStackedLayout;

namespace brand {

class BrandBloc;
struct BrandState;

class BrandFormView final : public QWidget {
    Q_OBJECT
public:
    // `brand` none: a new brand.
    BrandFormView(std::optional<Brand> brand, std::shared_ptr<BrandBloc> bloc, QWidget *parent = nullptr);

    CustomTextField *nameField() const { return name_; }
    CustomTextField *descriptionField() const { return description_; }
    QCheckBox *activeSwitch() const { return active_; }
    PrimaryElevatedButton *saveButton() const { return save_; }
    QWidget *logoBox() const { return logoBox_; }
    // What the logo box shows: "picked", "current" or "placeholder".
    QString logoShown() const;
    const std::optional<QString> &pickedLogo() const { return picked_; }
    Status status() const { return status_; }

    // What a tap on the logo box does.
    QCoro::Task<> pickLogo();
    void save();

Q_SIGNALS:
    // The save went through.
    void saved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLogoBox();
    void showPicked();
    void onState(const BrandState &previous, const BrandState &state);

    std::optional<Brand> brand_;
    std::shared_ptr<BrandBloc> bloc_;
    Status status_ = Status::active;
    std::optional<QString> picked_;

    QWidget *logoBox_ = nullptr;
    QStackedLayout *logoStack_ = nullptr;
    QWidget *placeholder_ = nullptr;
    QWidget *current_ = nullptr;
    QLabel *pickedView_ = nullptr;
    CustomTextField *name_ = nullptr;
    CustomTextField *description_ = nullptr;
    QCheckBox *active_ = nullptr;
    PrimaryElevatedButton *save_ = nullptr;
};

// The form's page: a brand holder of its own from the locator, loading nothing, closed with the
// page. After a save it tells `finished(true)` and leaves; leaving any other way tells nothing.
class BrandFormPage final : public QWidget {
    Q_OBJECT
public:
    explicit BrandFormPage(std::optional<Brand> brand = std::nullopt, QWidget *parent = nullptr);
    ~BrandFormPage() override;

    const std::shared_ptr<BrandBloc> &bloc() const { return bloc_; }
    BrandFormView *view() const { return view_; }

Q_SIGNALS:
    void finished(bool saved);

private:
    std::shared_ptr<BrandBloc> bloc_;
    BrandFormView *view_ = nullptr;
    bool done_ = false;
};

} // namespace brand
