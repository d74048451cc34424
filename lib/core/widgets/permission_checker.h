#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// What a permission guard asks of the holder of the signed-in user's permissions. The holder
// names it as its `ProvidedAs` type, so `HolderScope` finds it by this interface as well.
class PermissionChecker {
public:
    virtual ~PermissionChecker() = default;

    virtual bool hasPermission(std::optional<QString> action, std::optional<QString> resource) const = 0;
    // False while the answers are still to come, so that a refusal is not taken for the last word.
    virtual bool isSettled() const { return true; }
    // `onChange` runs after every change of the answers; the connection dies with `context`.
    virtual QMetaObject::Connection listenToPermissions(QObject *context, std::function<void()> onChange) = 0;
};
