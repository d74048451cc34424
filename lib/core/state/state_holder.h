#pragma once

#include <QObject>

// Base of every state holder: one signal that says the state changed.
class StateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};
