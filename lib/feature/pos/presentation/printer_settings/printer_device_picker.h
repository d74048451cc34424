#pragma once

#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/usb_printer_adapter.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NumberInput;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace pos {

class PrinterCubit;
struct PrinterState;

// Chooses the printer a configuration talks to: by address and port, among nearby Bluetooth
// printers, among USB serial devices and print queues, or by a typed device path. Every choice
// goes to `onSelected` as a copy of the configuration that differs only in the transport's
// fields; typing into the network fields is announced by networkTyped. The picker stores
// nothing. Discovery runs on the printer holder it is given.
class PrinterDevicePicker final : public QWidget {
    Q_OBJECT
public:
    enum Tab { network = 0, bluetooth = 1, usb = 2 };

    PrinterDevicePicker(std::shared_ptr<PrinterCubit> printer, PrinterConfig config,
                        std::function<void(PrinterConfig)> onSelected, QWidget *parent = nullptr);
    ~PrinterDevicePicker() override;

    // The configuration the parent holds now; only the selection marks follow it.
    void setConfig(PrinterConfig config);
    int currentTab() const;
    QTabBar *tabBar() const { return tabs_; }
    // The network choice the address and port fields hold as typed; none while the address is
    // empty or the port is no port (its message stands under the field).
    std::optional<PrinterConfig> typedNetworkChoice() const;

Q_SIGNALS:
    // The person typed into the address or the port field.
    void networkTyped();

private:
    QWidget *buildNetworkTab();
    QWidget *buildBluetoothTab();
    QWidget *buildUsbTab();
    void onTabChanged(int index);
    void connectNetwork();
    void selectManualPath();
    void render(const PrinterState &state);
    void renderBluetoothRows(const PrinterState &state);
    void renderUsbRows(const PrinterState &state);
    void markSelection();

    std::shared_ptr<PrinterCubit> printer_;
    PrinterConfig config_;
    std::function<void(PrinterConfig)> onSelected_;

    QTabBar *tabs_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QLineEdit *ipField_ = nullptr;
    QLineEdit *portField_ = nullptr;
    NumberInput *port_ = nullptr;
    QLabel *portError_ = nullptr;
    QPushButton *scanButton_ = nullptr;
    QWidget *scanSpinner_ = nullptr;
    QLabel *bluetoothEmpty_ = nullptr;
    QWidget *bluetoothList_ = nullptr;
    QVBoxLayout *bluetoothRows_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
    QWidget *refreshSpinner_ = nullptr;
    QLabel *usbEmpty_ = nullptr;
    QWidget *usbList_ = nullptr;
    QVBoxLayout *usbRows_ = nullptr;
    QLineEdit *manualPath_ = nullptr;
    std::optional<QList<BluetoothPrinterDevice>> shownBluetooth_;
    std::optional<QList<UsbPrinterDevice>> shownUsb_;
};

} // namespace pos
