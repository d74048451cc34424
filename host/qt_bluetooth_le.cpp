/*
 * Scans for low-energy devices, connects to one, picks a characteristic that takes print data and
 * sends jobs to it in pieces. connect() keeps a Connection record for each device id and takes it
 * through connecting, service discovery and the choice of characteristic; write() needs that
 * record to be ready. Signal handlers update the record and poke its Wakeup, after which the
 * waiting coroutine checks the state again. Scans fill found_, which the listener is shown, and
 * known_, from which connect() turns an id back into a device. drop() removes a record and wakes
 * whoever waits on it.
 */
#include "qt_bluetooth_le.h"

#include "core/platform/ble_write_plan.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QDeadlineTimer>
#include <QDebug>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaEnum>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

QString noAdapter() { return QStringLiteral("No Bluetooth adapter found"); }

template <class E>
QString enumName(E value) {
    // A value that has no key in the enum gives a null string.
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// Resumes a waiting coroutine from the event loop, never inside the Qt Bluetooth signal that
// reported the change, so the coroutine may tear the controller down.
class Wakeup {
public:
    Wakeup() { timer_.setSingleShot(true); }

    // Receiver of the connections that poke; they end with it.
    QObject *context() { return &timer_; }
    // Cuts a running wait down to zero, so the waiter resumes on a later turn of the event loop.
    // If no timer runs, the poke can be dropped, because until() tests its condition before it
    // starts one.
    void poke() {
        if (timer_.isActive()) timer_.start(0);
    }

    // True once `settled` holds; false when the time runs out first.
    QCoro::Task<bool> until(std::function<bool()> settled, std::chrono::milliseconds timeout) {
        // One deadline covers the whole wait, however often it is poked. With a timeout of 10 s
        // and a poke after 4 s that settles nothing, the timer starts again with about 6 s.
        const QDeadlineTimer deadline(timeout);
        while (!settled()) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0) co_return false;
            timer_.start(int(left));
            co_await timer_;
        }
        co_return true;
    }

private:
    QTimer timer_;
};

// Deletion is put off to the event loop because the object may still be in the middle of emitting
// a signal.
struct DeleteLater {
    void operator()(QObject *object) const {
        if (object) object->deleteLater();
    }
};

} // namespace

// Held by shared_ptr, so a coroutine that is still waiting keeps its record after drop() has taken
// it out of the map.
struct QtBluetoothLe::Connection {
    QString deviceId;
    Wakeup wake;
    std::unique_ptr<QLowEnergyController, DeleteLater> controller; // null once dropped
    // Becomes null when the service is deleted with its controller; ready() tests for that.
    QPointer<QLowEnergyService> service;                            // a child of the controller
    QLowEnergyCharacteristic characteristic;
    BleWriteMode mode = BleWriteMode::withResponse;
    bool lost = false; // the device closed the link, or it was dropped
    // Counts confirmed writes; write() compares it with the count from before the piece it sent.
    int acknowledged = 0;
    QLowEnergyService::ServiceError writeError = QLowEnergyService::NoError;

    ~Connection() {
        // The controller outlives this record until the event loop deletes it: stop its calls first.
        if (controller) QObject::disconnect(controller.get(), nullptr, wake.context(), nullptr);
    }

    // A dropped record has no controller and counts as failed, so callers must test this before
    // they use the controller.
    bool failed() const {
        return lost || !controller || controller->error() != QLowEnergyController::NoError;
    }
    // Holds only once connect() has stored a service and a characteristic, so a link that is
    // merely up is not ready for write().
    bool ready() const {
        return !failed() && controller->state() == QLowEnergyController::DiscoveredState && service &&
               service->state() == QLowEnergyService::RemoteServiceDiscovered && characteristic.isValid();
    }
    QString reason() const {
        if (controller && controller->error() != QLowEnergyController::NoError) return controller->errorString();
        return QStringLiteral("the device closed the connection");
    }
};

QtBluetoothLe::Options QtBluetoothLe::defaultOptions() {
    return {.connectTimeout = 10s, .discoveryTimeout = 10s, .writeTimeout = 5s, .unacknowledgedPause = 20ms};
}

QtBluetoothLe::QtBluetoothLe() : QtBluetoothLe(defaultOptions()) {}

QtBluetoothLe::QtBluetoothLe(Options options) : options_(options) {}

QtBluetoothLe::~QtBluetoothLe() {
    if (agent_) {
        // Cut off first, so that stopping the agent cannot call back into an object being
        // destroyed.
        QObject::disconnect(agent_.get(), nullptr, &context_, nullptr);
        agent_->stop();
        agent_.reset();
    }
    // No connect() or write() is under way here, since both hold the object through
    // shared_from_this(); only idle links remain to be closed.
    for (auto &[id, connection] : connections_)
        if (connection->controller) connection->controller->disconnectFromDevice();
}

bool QtBluetoothLe::hasAdapter() { return !QBluetoothLocalDevice::allDevices().isEmpty(); }

QCoro::Task<bool> QtBluetoothLe::isAdapterOn() {
    for (const QBluetoothHostInfo &host : QBluetoothLocalDevice::allDevices()) {
        QBluetoothLocalDevice local(host.address());
        // One powered adapter is enough; the loop goes on past those that are invalid or switched
        // off.
        if (local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff) co_return true;
    }
    co_return false;
}

// The address is preferred; the UUID serves platforms that do not reveal addresses. A device with
// neither gets an empty id, which onDeviceFound() ignores.
QString QtBluetoothLe::idOf(const QBluetoothDeviceInfo &device) {
    if (!device.address().isNull()) return device.address().toString();
    return device.deviceUuid().isNull() ? QString() : device.deviceUuid().toString(QUuid::WithoutBraces);
}

void QtBluetoothLe::startScan() {
    if (!hasAdapter()) throw BluetoothLeError(noAdapter());
    // The agent and its connections are made once and reused by later scans, so handlers do not
    // pile up.
    if (!agent_) {
        agent_ = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
        QObject::connect(agent_.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &context_,
                         [this](const QBluetoothDeviceInfo &device) { onDeviceFound(device); });
        QObject::connect(agent_.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, &context_,
                         [this](const QBluetoothDeviceInfo &device, QBluetoothDeviceInfo::Fields) {
                             onDeviceFound(device);
                         });
        QObject::connect(agent_.get(), &QBluetoothDeviceDiscoveryAgent::errorOccurred, &context_,
                         [this](QBluetoothDeviceDiscoveryAgent::Error) {
                             qInfo().noquote() << "[QtBluetoothLe] Discovery error:" << agent_->errorString();
                         });
    }
    if (agent_->isActive()) agent_->stop();
    // Only the list for the listener starts afresh. known_ stays, so a device from an earlier scan
    // can still be connected.
    found_.clear();
    agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // A start that fails at once shows in the error state, and the caller gets it as an exception.
    if (agent_->error() != QBluetoothDeviceDiscoveryAgent::NoError) throw BluetoothLeError(agent_->errorString());
}

void QtBluetoothLe::stopScan() {
    if (agent_ && agent_->isActive()) agent_->stop();
}

void QtBluetoothLe::setDiscoveryListener(DiscoveryListener listener) { listener_ = std::move(listener); }

void QtBluetoothLe::onDeviceFound(const QBluetoothDeviceInfo &device) {
    // Tests a flag rather than equality, so devices that offer both classic and low-energy
    // Bluetooth pass.
    if (!(device.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
    const QString id = idOf(device);
    if (id.isEmpty()) return;
    // Keeps one entry per id, with the newest information. This comes before the early return
    // below, so known_ is refreshed even when the listener is not told.
    known_.removeIf([&](const QBluetoothDeviceInfo &d) { return idOf(d) == id; });
    known_.append(device);
    for (QBluetoothDeviceInfo &entry : found_) {
        if (idOf(entry) != id) continue;
        if (entry.name() == device.name()) return; // only signal strength moved
        entry = device;
        notifyListener();
        return;
    }
    found_.append(device);
    notifyListener();
}

void QtBluetoothLe::notifyListener() {
    if (!listener_) return;
    QList<BleDevice> devices;
    for (const QBluetoothDeviceInfo &device : std::as_const(found_))
        devices.append({idOf(device), device.name(), int(device.rssi())});
    const DiscoveryListener listener = listener_; // the listener may replace itself
    listener(devices);
}

QBluetoothDeviceInfo QtBluetoothLe::deviceInfoFor(const QString &deviceId) const {
    const QBluetoothAddress address(deviceId);
    // Brings an address to the spelling idOf() uses, so one typed in lower case matches too. Text
    // that is no address, such as a UUID, is compared as it stands.
    const QString id = address.isNull() ? deviceId : address.toString();
    for (const QBluetoothDeviceInfo &device : known_)
        if (idOf(device) == id) return device;
    // A UUID that no scan has seen gives an invalid device, which connect() rejects. For an unseen
    // address a device is put together below, so a connection can be tried without a scan.
    if (address.isNull()) return {};
    QBluetoothDeviceInfo device(address, QString(), 0);
    device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return device;
}

void QtBluetoothLe::drop(const QString &deviceId) {
    auto it = connections_.find(deviceId);
    if (it == connections_.end()) return;
    // This copy keeps the record alive after the erase, for the rest of the teardown.
    const std::shared_ptr<Connection> connection = it->second;
    connections_.erase(it);
    // Set before the poke at the end, so a waiter that resumes sees failed() and does not go on
    // with a controller that is gone.
    connection->lost = true;
    if (connection->controller) {
        // Our own hang-up must not come back through the stateChanged handler.
        QObject::disconnect(connection->controller.get(), nullptr, connection->wake.context(), nullptr);
        connection->controller->disconnectFromDevice();
        connection->controller.reset();
    }
    connection->wake.poke();
}

std::shared_ptr<QtBluetoothLe::Connection> QtBluetoothLe::startConnection(const QString &deviceId,
                                                                        const QBluetoothDeviceInfo &device) {
    auto connection = std::make_shared<Connection>();
    Connection *c = connection.get(); // the connections below end with c->wake
    c->deviceId = deviceId;
    c->controller.reset(QLowEnergyController::createCentral(device));
    // Thrown before the record enters the map, so a controller that could not be made leaves
    // nothing to clean up.
    if (c->controller->error() != QLowEnergyController::NoError) throw BluetoothLeError(c->controller->errorString());
    QLowEnergyController *controller = c->controller.get();
    QObject::connect(controller, &QLowEnergyController::stateChanged, c->wake.context(),
                     [c](QLowEnergyController::ControllerState state) {
                         // Nothing sets lost back to false: a record whose link has ended is never
                         // revived, and connect() makes a new one.
                         if (state == QLowEnergyController::UnconnectedState) c->lost = true;
                         c->wake.poke();
                     });
    QObject::connect(controller, &QLowEnergyController::errorOccurred, c->wake.context(),
                     [c](QLowEnergyController::Error) { c->wake.poke(); });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, c->wake.context(), [c] { c->wake.poke(); });
    // Registered before connecting, so drop() can find and cancel an attempt that is still under
    // way.
    connections_[deviceId] = connection;
    controller->connectToDevice();
    return connection;
}

QCoro::Task<bool> QtBluetoothLe::rediscover(QString deviceId) {
    auto self = shared_from_this();
    const QBluetoothAddress address(deviceId);
    const QString id = address.isNull() ? deviceId : address.toString();
    // A separate agent leaves found_ and the listener out of this search; only known_ is updated.
    QBluetoothDeviceDiscoveryAgent agent;
    agent.setLowEnergyDiscoveryTimeout(int(options_.connectTimeout.count()));
    Wakeup wake;
    // The handlers refer to locals of this coroutine, so they must be disconnected before it
    // returns.
    bool seen = false;
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, wake.context(),
                     [this, id, &seen, &wake](const QBluetoothDeviceInfo &device) {
                         if (idOf(device) != id) return;
                         known_.removeIf([&](const QBluetoothDeviceInfo &d) { return idOf(d) == id; });
                         known_.append(device);
                         seen = true;
                         wake.poke();
                     });
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, wake.context(), [&wake] { wake.poke(); });
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, wake.context(),
                     [&wake](QBluetoothDeviceDiscoveryAgent::Error) { wake.poke(); });
    agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // Ends on the first sighting, or when discovery stops by itself or with an error. The result
    // of the wait is not needed, as `seen` tells whether the device turned up.
    auto waiting = wake.until([&] { return seen || !agent.isActive(); }, options_.connectTimeout);
    co_await std::move(waiting);
    QObject::disconnect(&agent, nullptr, wake.context(), nullptr);
    if (agent.isActive()) agent.stop();
    co_return seen;
}

QCoro::Task<> QtBluetoothLe::connect(QString deviceId) {
    auto self = shared_from_this();
    // A ready link is reused. Anything else under this id is dropped, including an attempt still
    // in progress, whose own connect() then wakes, finds the record lost and throws.
    if (auto it = connections_.find(deviceId); it != connections_.end()) {
        if (it->second->ready()) co_return;
        drop(deviceId);
    }
    if (!hasAdapter()) throw BluetoothLeError(noAdapter());
    const QBluetoothDeviceInfo device = deviceInfoFor(deviceId);
    if (!device.isValid()) throw BluetoothLeError(QStringLiteral("Unknown Bluetooth device ") + deviceId);

    std::shared_ptr<Connection> connection = startConnection(deviceId, device);
    // This error is tested as soon as startConnection() returns. While a scan is running no search
    // is started, and the error is reported by the wait further down.
    if (connection->controller->error() == QLowEnergyController::UnknownRemoteDeviceError &&
        !(agent_ && agent_->isActive())) {
        // BlueZ forgets an unpaired device soon after a scan ends; a short discovery brings it back.
        drop(deviceId);
        qInfo().noquote() << "[QtBluetoothLe]" << deviceId << "is not known to the system; looking for it";
        auto looking = rediscover(deviceId);
        if (!co_await std::move(looking)) {
            const QString message = QStringLiteral("%1 was not found nearby").arg(deviceId);
            qInfo().noquote() << "[QtBluetoothLe]" << message;
            throw BluetoothLeError(message);
        }
        // Looked up again, because rediscover() has put the fresh sighting into known_.
        connection = startConnection(deviceId, deviceInfoFor(deviceId));
    }
    Connection *c = connection.get();

    // Only this attempt's record may be dropped: a newer connect may have replaced it meanwhile.
    auto fail = [this, deviceId, connection](const QString &message) {
        auto it = connections_.find(deviceId);
        if (it != connections_.end() && it->second == connection) drop(deviceId);
        qInfo().noquote() << "[QtBluetoothLe]" << message;
        // Returns the exception instead of throwing it, so each caller's `throw` visibly ends the
        // flow.
        return BluetoothLeError(message);
    };

    // The condition also holds on failure, so true means only that the outcome is known; failed()
    // must be asked separately afterwards. The waits below work the same way.
    auto connecting = c->wake.until(
        [c] { return c->failed() || c->controller->state() == QLowEnergyController::ConnectedState; },
        options_.connectTimeout);
    if (!co_await std::move(connecting)) throw fail(QStringLiteral("Connecting to %1 timed out").arg(deviceId));
    if (c->failed()) throw fail(QStringLiteral("Could not connect to %1: %2").arg(deviceId, c->reason()));

    c->controller->discoverServices();
    auto discovering = c->wake.until(
        [c] { return c->failed() || c->controller->state() == QLowEnergyController::DiscoveredState; },
        options_.discoveryTimeout);
    if (!co_await std::move(discovering))
        throw fail(QStringLiteral("Finding the services of %1 timed out").arg(deviceId));
    if (c->failed()) throw fail(QStringLiteral("Lost %1 while finding its services: %2").arg(deviceId, c->reason()));

    QStringList services;
    for (const QBluetoothUuid &uuid : c->controller->services()) services.append(uuid.toString());
    // Services are examined one at a time, and the first that offers a usable characteristic ends
    // the search.
    for (const QString &serviceUuid : bleServiceSearchOrder(services)) {
        // Guarded, because a drop() during the wait below deletes the controller and this child
        // with it.
        QPointer<QLowEnergyService> service =
            c->controller->createServiceObject(QBluetoothUuid(QUuid::fromString(serviceUuid)), c->controller.get());
        if (!service) continue;
        QObject::connect(service, &QLowEnergyService::stateChanged, c->wake.context(), [c](QLowEnergyService::ServiceState) { c->wake.poke(); });
        QObject::connect(service, &QLowEnergyService::errorOccurred, c->wake.context(),
                         [c](QLowEnergyService::ServiceError) { c->wake.poke(); });
        // Only the characteristics and their properties matter here, so their values are not read
        // from the device.
        service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
        auto details = c->wake.until(
            [c, service] {
                return c->failed() || !service || service->error() != QLowEnergyService::NoError ||
                       service->state() == QLowEnergyService::RemoteServiceDiscovered ||
                       service->state() == QLowEnergyService::InvalidService;
            },
            options_.discoveryTimeout);
        if (!co_await std::move(details))
            throw fail(QStringLiteral("Reading service %1 of %2 timed out").arg(serviceUuid, deviceId));
        if (c->failed()) throw fail(QStringLiteral("Lost %1 while reading its services: %2").arg(deviceId, c->reason()));
        // A service that cannot be read is skipped and the next one tried, whereas the lost link
        // tested above ends the whole attempt.
        if (!service || service->state() != QLowEnergyService::RemoteServiceDiscovered) {
            if (service) service->deleteLater();
            continue;
        }
        QList<BleCharacteristicInfo> characteristics;
        for (const QLowEnergyCharacteristic &ch : service->characteristics())
            characteristics.append({serviceUuid, ch.uuid().toString(),
                                    bool(ch.properties() & QLowEnergyCharacteristic::Write),
                                    bool(ch.properties() & QLowEnergyCharacteristic::WriteNoResponse)});
        const std::optional<BleWriteTarget> target = chooseBleWriteTarget(characteristics);
        if (!target) {
            service->deleteLater();
            continue;
        }
        // Stored only after a target was found, so ready() stays false while services are still
        // being tried.
        c->service = service;
        c->characteristic = service->characteristic(QBluetoothUuid(QUuid::fromString(target->characteristicUuid)));
        c->mode = target->mode;
        QObject::connect(service, &QLowEnergyService::characteristicWritten, c->wake.context(),
                         [c](const QLowEnergyCharacteristic &, const QByteArray &) {
            ++c->acknowledged;
            c->wake.poke();
        });
        // The handler connected earlier for the same signal runs first and pokes, but a poke only
        // starts a timer: writeError is set by the time the waiter looks at it.
        QObject::connect(service, &QLowEnergyService::errorOccurred, c->wake.context(),
                         [c](QLowEnergyService::ServiceError error) {
                             if (error == QLowEnergyService::CharacteristicWriteError ||
                                 error == QLowEnergyService::OperationError)
                                 c->writeError = error;
                         });
        qInfo().noquote() << "[QtBluetoothLe] Printing to" << deviceId << "through" << target->characteristicUuid
                          << (c->mode == BleWriteMode::withResponse ? "with acknowledged writes"
                                                                    : "with unacknowledged writes");
        break;
    }
    // Reached with nothing chosen if no service fitted or the device offered none.
    if (!c->ready()) throw fail(QStringLiteral("%1 has no characteristic that takes print data").arg(deviceId));
}

QCoro::Task<> QtBluetoothLe::disconnect(QString deviceId) {
    drop(deviceId);
    co_return;
}

QCoro::Task<> QtBluetoothLe::write(QString deviceId, QByteArray bytes, bool longData) {
    auto self = shared_from_this();
    auto it = connections_.find(deviceId);
    if (it == connections_.end() || !it->second->ready())
        throw BluetoothLeError(QStringLiteral("Not connected to ") + deviceId);
    // From here on the record is used, not the iterator: the map may change during each wait
    // below.
    const std::shared_ptr<Connection> connection = it->second;
    Connection *c = connection.get();
    const QList<QByteArray> writes = planBleWrites(bytes, longData, c->mode, c->controller->mtu());

    std::optional<QString> failure;
    for (const QByteArray &piece : writes) {
        // Tested before each piece, since the service may be null once the link has been dropped.
        if (!c->ready()) {
            failure = QStringLiteral("Lost the connection to %1: %2").arg(deviceId, c->reason());
            break;
        }
        // Cleared for each piece, so that an error counts against the write that caused it.
        c->writeError = QLowEnergyService::NoError;
        // Taken before the write is issued. With 3 writes confirmed so far, `before` is 3, and the
        // confirmation that raises the count to 4 ends the wait.
        const int before = c->acknowledged;
        if (c->mode == BleWriteMode::withResponse) {
            c->service->writeCharacteristic(c->characteristic, piece, QLowEnergyService::WriteWithResponse);
            auto acknowledged = c->wake.until(
                [c, before] {
                    return c->acknowledged > before || c->writeError != QLowEnergyService::NoError || !c->ready();
                },
                options_.writeTimeout);
            if (!co_await std::move(acknowledged)) {
                failure = QStringLiteral("Writing to %1 timed out").arg(deviceId);
                break;
            }
        } else {
            // Nothing confirms these writes: a pause lets the printer's buffer keep up.
            c->service->writeCharacteristic(c->characteristic, piece, QLowEnergyService::WriteWithoutResponse);
            // Running out of time is the normal end here, so the result is ignored; an error or a
            // lost link cuts the pause short. At 20 ms each, 50 pieces spend about one second in
            // pauses.
            auto pause = c->wake.until(
                [c] { return c->writeError != QLowEnergyService::NoError || !c->ready(); },
                options_.unacknowledgedPause);
            co_await std::move(pause);
        }
        // Asked before the link state, so a write error is the one reported when both have gone
        // wrong.
        if (c->writeError != QLowEnergyService::NoError) {
            failure = QStringLiteral("Writing to %1 failed: %2").arg(deviceId, enumName(c->writeError));
            break;
        }
        // Catches a link lost during the last piece, which the test at the top of the loop would
        // not see.
        if (!c->ready()) {
            failure = QStringLiteral("Lost the connection to %1: %2").arg(deviceId, c->reason());
            break;
        }
    }
    if (!failure) co_return;
    // A half-written job leaves the link in an unknown state: the next job connects afresh.
    auto current = connections_.find(deviceId);
    // A newer connect() may have put its own record under this id during a wait; that one is left
    // alone.
    if (current != connections_.end() && current->second == connection) drop(deviceId);
    qInfo().noquote() << "[QtBluetoothLe]" << *failure;
    throw BluetoothLeError(*failure);
}
