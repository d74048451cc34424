#pragma once

#include "async_latch.h"

#include "core/platform/multi_window.h"
#include "core/utils/json_value.h"
#include "window_frames.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class LocalLink;

// One end of the local socket between two windows: numbered calls out, answers back, and calls
// in handed to the request handler. Requests are {"id","method","args"}; answers are
// {"id","result"} or {"id","error":{"code","message"}}.
class WindowConnection : public QObject {
    Q_OBJECT
public:
    // Adopts the link.
    explicit WindowConnection(LocalLink *link, QObject *parent = nullptr);
    ~WindowConnection() override;

    // Without a handler, calls in are answered CHANNEL_UNREGISTERED.
    void setRequestHandler(WindowMethodHandler handler) { handler_ = std::move(handler); }
    // Throws WindowCallError: the other side's failure, or CHANNEL_NOT_FOUND once the connection is gone.
    QCoro::Task<Json> call(QString method, Json args);
    bool isOpen() const { return open_; }
    // Ends the connection; pending calls fail with CHANNEL_NOT_FOUND.
    void close();

Q_SIGNALS:
    void closed();

private:
    struct Pending {
        AsyncLatch done;
        JsonValue result;
        std::optional<WindowCallError> error;
    };

    void readFrames();
    void handleMessage(const Json &message);
    QCoro::Task<> serve(Json id, QString method, Json args);
    void send(const Json &message);
    void shutDown(const QString &reason);

    QPointer<LocalLink> link_;
    window_frames::Decoder decoder_;
    WindowMethodHandler handler_;
    std::map<qint64, std::shared_ptr<Pending>> pending_;
    qint64 nextId_ = 1;
    bool open_ = true;
};
