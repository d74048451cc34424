#pragma once

#include "core/widgets/tile_map_widget.h"
#include "feature/location/domain/location_model.h"
#include "feature/location/domain/picked_location.h"

#include <QWidget>

#include <memory>
#include <optional>

class CustomTextField;
class GeocodingService;
class PrimaryElevatedButton;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace location {

class LocationFormBloc;
class LocationRepository;
struct LocationFormState;

struct LocationFormOptions {
    std::shared_ptr<LocationRepository> repository;  // none: the service locator's
    std::shared_ptr<GeocodingService> geocoding;     // none: a service of its own
    TileMapOptions map;                               // of the preview and the picker it opens
};

// Creates a store location, or edits the one it is given. Name and address line are typed; the
// coordinates and the other address parts come from the map picker or the device's position.
// After a save it tells saved() with the stored location and leaves; back leaves without it.
class LocationFormPage final : public QWidget {
    Q_OBJECT
public:
    using Options = LocationFormOptions;

    explicit LocationFormPage(std::optional<LocationModel> location = std::nullopt, QWidget *parent = nullptr,
                              Options options = {});
    ~LocationFormPage() override;

    const std::shared_ptr<LocationFormBloc> &bloc() const { return bloc_; }
    std::optional<double> latitude() const { return latitude_; }
    std::optional<double> longitude() const { return longitude_; }
    TileMapWidget *preview() const { return preview_; }
    // Copies a picked location into the form (the picker's answer or the device's position).
    void applyPicked(const PickedLocation &picked);

Q_SIGNALS:
    void saved(const location::LocationModel &location);

private:
    void render(const LocationFormState &previous, const LocationFormState &state);
    void rebuildMapArea();
    void submit();
    void openPicker();
    void useDevicePosition();

    std::optional<LocationModel> location_;
    Options options_;
    std::shared_ptr<LocationFormBloc> bloc_;
    std::shared_ptr<GeocodingService> geocoding_;

    CustomTextField *name_ = nullptr;
    CustomTextField *addressLine1_ = nullptr;
    QString addressLine2_, city_, state_, country_, postalCode_;
    std::optional<double> latitude_, longitude_;
    std::optional<QString> caption_;
    bool active_ = true;
    bool mapReady_ = false;

    QVBoxLayout *mapArea_ = nullptr;
    QWidget *mapContent_ = nullptr;
    TileMapWidget *preview_ = nullptr;
    QWidget *previewPin_ = nullptr;
    QLabel *captionLabel_ = nullptr;
    QLabel *coordinates_ = nullptr;
    QCheckBox *activeSwitch_ = nullptr;
    PrimaryElevatedButton *save_ = nullptr;
};

} // namespace location
