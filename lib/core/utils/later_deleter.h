#pragma once

#include <QObject>

#include <memory>

// Owns a QObject that may still be inside one of its own signals when its owner lets go (a
// network reply whose finished signal resumed a coroutine): the event loop deletes it later.
struct LaterDeleter {
    void operator()(QObject *object) const {
        if (object) object->deleteLater();
    }
};

template <class T>
using LaterDeleted = std::unique_ptr<T, LaterDeleter>;
