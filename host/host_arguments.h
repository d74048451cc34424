#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the host reads from its command line. A further window gets all three options;
// the main window none.
struct HostArguments {
    int windowId = 0;  // 0 = the main window
    QString windowArgs;
    QString windowServer;
    bool operator==(const HostArguments &) const = default;
};

// Reads "--window-id N", "--window-args TEXT", "--window-server NAME" (also "--name=value");
// other arguments are left alone. nullopt, with `error` set, for a missing or unusable value.
std::optional<HostArguments> parseHostArguments(const QStringList &arguments, QString *error = nullptr);
