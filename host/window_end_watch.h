#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells when the native window of `window` was destroyed by another program (an X client or the
// window manager destroying it): Qt itself goes on as if the window were there, so a further
// window's process would live on with nothing on screen.
class WindowEndWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WindowEndWatch(QWidget *window);
    ~WindowEndWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void windowDestroyed();

private:
    QPointer<QWidget> window_;
};
