/*
 * Declares two widgets: a card that holds an optional location and signals when a pick or a
 * removal is asked for, and a page with name, code, location and two check boxes. The page keeps
 * its own location next to the card's, so a change has to reach both for them to agree. Page and
 * bloc are joined by render(), which takes the state before and the state after a change.
 */
#pragma once

#include "feature/location/domain/location_model.h"
#include "feature/warehouse/domain/entities/warehouse.h"

#include <QFrame>
#include <QWidget>

#include <memory>
#include <optional>

class CustomTextField;
class PrimaryElevatedButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace warehouse {

class WarehouseFormBloc;
struct WarehouseFormState;

// The store location a warehouse sits at: a button to pick one, or the picked one with change and
// remove.
class LocationPickerCard final : public QFrame {
    Q_OBJECT
public:
    explicit LocationPickerCard(QWidget *parent = nullptr);

    void setLocation(const std::optional<location::LocationModel> &location);
    // Hands out a reference into the card: it may change with the next setLocation() and ends with
    // the card, so copy it to keep the value.
    const std::optional<location::LocationModel> &location() const { return location_; }
    QPushButton *selectButton() const { return select_; }
    QPushButton *changeButton() const { return change_; }
    QPushButton *removeButton() const { return remove_; }
    QLabel *nameLabel() const { return name_; }
    QLabel *addressLabel() const { return address_; }
    QLabel *coordinatesLabel() const { return coordinates_; }

Q_SIGNALS:
    void pickRequested();
    void removeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<location::LocationModel> location_;
    QStackedLayout *stack_ = nullptr;
    QPushButton *select_ = nullptr;
    QPushButton *change_ = nullptr;
    QPushButton *remove_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *address_ = nullptr;
    QLabel *coordinates_ = nullptr;
};

// Creates a warehouse, or changes the one it is given. After a save it tells finished(true) and
// leaves; leaving any other way tells nothing.
class WarehouseFormPage final : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseFormPage(std::optional<Warehouse> warehouse = std::nullopt, QWidget *parent = nullptr);
    ~WarehouseFormPage() override;

    // Follows from whether a warehouse is stored, so there is no separate mode flag to keep in
    // step.
    bool isEditing() const { return warehouse_.has_value(); }
    // Returned by reference; a caller that may outlive the page copies the shared_ptr to keep the
    // bloc alive.
    const std::shared_ptr<WarehouseFormBloc> &bloc() const { return bloc_; }
    const std::optional<location::LocationModel> &selectedLocation() const { return location_; }
    CustomTextField *nameField() const { return name_; }
    CustomTextField *codeField() const { return code_; }
    LocationPickerCard *locationCard() const { return card_; }
    QCheckBox *activeSwitch() const { return active_; }
    QCheckBox *defaultSwitch() const { return default_; }
    PrimaryElevatedButton *submitButton() const { return submit_; }

    void submit();
    void pickLocation();

Q_SIGNALS:
    void finished(bool saved);

protected:
    // Qt may send this more than once, as when a widget is hidden and shown again, so work meant
    // to run once needs a flag of its own.
    void showEvent(QShowEvent *event) override;

private:
    void render(const WarehouseFormState &previous, const WarehouseFormState &state);
    void setLocation(std::optional<location::LocationModel> location, bool chosen);
    void loadDefaultLocation();

    std::optional<Warehouse> warehouse_;
    std::shared_ptr<WarehouseFormBloc> bloc_;
    std::optional<location::LocationModel> location_;
    bool locationChosen_ = false;  // picked or removed by the user, not the default's lookup
    bool defaultAsked_ = false;
    CustomTextField *name_ = nullptr;
    CustomTextField *code_ = nullptr;
    LocationPickerCard *card_ = nullptr;
    QCheckBox *active_ = nullptr;
    QCheckBox *default_ = nullptr;
    PrimaryElevatedButton *submit_ = nullptr;
};

} // namespace warehouse
