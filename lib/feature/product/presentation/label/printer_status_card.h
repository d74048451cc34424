#pragma once

#include "feature/pos/presentation/printer_settings/printer_state.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NumberInput;
class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace product {

// The label printer block of the print label sheet: which printer the labels go to and whether
// it answers, a connection test, and an inline editor (connection type, printer language, device
// or address) that saves and tests in one step. It saves through the label PrinterCubit provided
// above it (HolderScope); the sheet hands it every new PrinterState.
class PrinterStatusCard final : public QWidget {
    Q_OBJECT
public:
    // Below this width chip and configure button stand under the header.
    static constexpr int kCompactWidth = 360;

    struct StatusLook {
        QColor color;
        QChar glyph;
        QString textKey;
        bool operator==(const StatusLook &) const = default;
    };
    // The chip of a state: connecting, else connected, else not connected.
    static StatusLook statusLook(const pos::PrinterState &state);
    // "ESC/POS", "ZPL", "EPL", "TSPL (TSC)".
    static QString languageLabel(pos::PrinterLanguage language);

    PrinterStatusCard(pos::PrinterState state, std::function<void()> onTestConnection, QWidget *parent = nullptr);

    void setState(const pos::PrinterState &state);
    const pos::PrinterState &state() const { return state_; }

    bool isEditing() const { return editing_; }
    bool isCompactLayout() const { return compact_; }

    // Opens the editor, or closes it without saving.
    void toggleEditor();
    void chooseConnectionType(pos::PrinterConnectionType type);
    void chooseDevice(const QString &addressOrPath);
    bool canSave() const;
    QCoro::Task<> saveAndTest();

    QLabel *nameLabel() const { return name_; }
    QLabel *typeLine() const { return typeLine_; }
    QLabel *languageLine() const { return languageLine_; }
    QLabel *chipText() const { return chipText_; }
    QLabel *errorLabel() const { return error_; }
    QPushButton *configureButton() const { return configure_; }
    QPushButton *testButton() const { return test_; }
    QWidget *editor() const { return editor_; }
    QAbstractButton *typeSegment(pos::PrinterConnectionType type) const;
    QComboBox *languageBox() const { return language_; }
    QLineEdit *addressField() const { return address_; }
    QLineEdit *portField() const { return port_; }
    QLabel *portError() const { return portError_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *discoveryButton() const { return discovery_; }
    // The device tiles of the panel shown, in list order.
    QList<QAbstractButton *> deviceTiles() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncEditState(const pos::PrinterConfig &config);
    void startDiscoveryIfEmpty();
    void placeTrailing();
    void render();
    void renderHeader();
    void renderEditor();
    void renderDevices();
    QString typeSubtitle() const;
    QWidget *buildHeader();
    QWidget *buildEditor();

    pos::PrinterState state_;
    std::function<void()> onTestConnection_;
    bool editing_ = false;
    bool compact_ = false;
    bool saving_ = false;

    pos::PrinterConnectionType editType_ = pos::PrinterConnectionType::network;
    pos::PrinterLanguage editLanguage_ = pos::PrinterLanguage::tsc;
    std::optional<QString> bluetoothAddress_;
    std::optional<QString> usbPath_;
    bool invertLabelBitmap_ = false;

    QGridLayout *headerGrid_ = nullptr;
    QWidget *trailing_ = nullptr;
    QBoxLayout *trailingLayout_ = nullptr;
    QLabel *typeIcon_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *typeLine_ = nullptr;
    QLabel *languageLine_ = nullptr;
    QLabel *chipIcon_ = nullptr;
    QLabel *chipText_ = nullptr;
    QPushButton *configure_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *test_ = nullptr;
    QWidget *testSpinner_ = nullptr;

    QWidget *editor_ = nullptr;
    QList<QAbstractButton *> segments_;
    QComboBox *language_ = nullptr;
    QStackedWidget *panels_ = nullptr;
    QLineEdit *address_ = nullptr;
    QLineEdit *port_ = nullptr;
    NumberInput *portInput_ = nullptr;
    QLabel *portError_ = nullptr;
    QLabel *devicesTitle_ = nullptr;
    QPushButton *discovery_ = nullptr;
    QVBoxLayout *deviceList_ = nullptr;
    QList<QAbstractButton *> tiles_;
    QPushButton *save_ = nullptr;
};

} // namespace product
