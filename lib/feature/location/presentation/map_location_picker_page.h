#pragma once

#include "core/widgets/tile_map_widget.h"
#include "feature/location/domain/picked_location.h"

#include <QWidget>

#include <memory>
#include <optional>

class GeocodingService;
class BusySpinner;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class RefreshClock;

namespace location {

class MapLocationPickerCubit;
struct MapLocationPickerState;

struct MapLocationPickerOptions {
    std::shared_ptr<GeocodingService> geocoding;  // none: a service of its own
    std::shared_ptr<RefreshClock> clock;          // none: the event loop's
    TileMapOptions map;
};

// A full-screen map on which the user places the pin of a store address: a tap, a drag under
// the pin, a place from the address search or the device's position. Confirm tells picked()
// and leaves; going back leaves without it.
class MapLocationPickerPage final : public QWidget {
    Q_OBJECT
public:
    using Options = MapLocationPickerOptions;

    MapLocationPickerPage(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
                          QWidget *parent = nullptr, Options options = {});
    ~MapLocationPickerPage() override;

    const std::shared_ptr<MapLocationPickerCubit> &cubit() const { return cubit_; }
    TileMapWidget *map() const { return map_; }

Q_SIGNALS:
    void picked(const location::PickedLocation &result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render(const MapLocationPickerState &state);
    void showServiceNote(const MapLocationPickerState &state);
    void layoutOverlays();
    void confirm();
    void leave();
    void locate();
    void showPermissionDialog(bool permanent);

    std::shared_ptr<MapLocationPickerCubit> cubit_;
    TileMapWidget *map_ = nullptr;
    QWidget *pin_ = nullptr;
    QToolButton *back_ = nullptr;
    QFrame *searchBox_ = nullptr;
    QLabel *searchIcon_ = nullptr;
    BusySpinner *searchSpinner_ = nullptr;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QListWidget *suggestions_ = nullptr;
    QLabel *serviceNote_ = nullptr;  // which outside service does not answer, in words
    bool tilesUnanswered_ = false;
    QToolButton *locate_ = nullptr;
    BusySpinner *locateSpinner_ = nullptr;
    QFrame *panel_ = nullptr;
    QLabel *coordinates_ = nullptr;
    QWidget *resolvingRow_ = nullptr;
    QLabel *addressLabel_ = nullptr;
    QLabel *displayName_ = nullptr;
    QPushButton *confirm_ = nullptr;
    bool started_ = false;
    bool settingSearch_ = false;
};

} // namespace location
