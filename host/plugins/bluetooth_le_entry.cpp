#include "plugin_entries.h"
#include "qt_bluetooth_le.h"

// Made here, as a shared_ptr of its own type: its operations keep it alive through shared_from_this.
void orvaneCreateBluetoothLe(std::shared_ptr<BluetoothLe> *out) { *out = std::make_shared<QtBluetoothLe>(); }
