#pragma once

#include "core/state/cubit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AnimatedAppIcon;
class OverlayHost;
class QLabel;
class QProgressBar;
class QPushButton;

enum class LoaderState { idle, loading };

struct CustomLoaderState {
    LoaderState state = LoaderState::idle;
    QString message;
    // A bar of `done` of `total` shows when total is above zero.
    int done = 0;
    int total = 0;
    bool cancellable = false;
    bool operator==(const CustomLoaderState &) const = default;
};

// The loader's observable state. No nesting count: one dismiss ends any number of shows.
class CustomLoaderCubit final : public Cubit<CustomLoaderState> {
public:
    CustomLoaderCubit() : Cubit(CustomLoaderState{}) {}

    // The message first, then the state.
    void show(QString message);
    // Loading with a bar; the message usually names the same count.
    void showProgress(QString message, int done, int total);
    // A Cancel on the card that runs `onCancel` once; dismiss takes it away.
    void setCancel(std::function<void()> onCancel);
    void cancel();
    void dismiss();

private:
    std::function<void()> onCancel_;
};

// The full-window barrier with the loading card. Idle it is hidden and takes no input; loading it
// swallows every pointer and key event and keeps the keyboard focus away from what lies below.
class CustomLoaderOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit CustomLoaderOverlay(std::shared_ptr<CustomLoaderCubit> cubit, QWidget *parent = nullptr);
    ~CustomLoaderOverlay() override;

    const std::shared_ptr<CustomLoaderCubit> &cubit() const { return cubit_; }
    QWidget *card() const { return card_; }
    AnimatedAppIcon *icon() const { return icon_; }
    QLabel *messageLabel() const { return message_; }
    QProgressBar *progressBar() const { return progress_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void render(const CustomLoaderState &state);
    void holdFocus();

    std::shared_ptr<CustomLoaderCubit> cubit_;
    QWidget *card_ = nullptr;
    AnimatedAppIcon *icon_ = nullptr;
    QLabel *message_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPointer<QWidget> focusBefore_;
};

// The window's one blocking loader. The back office runs one window per process, so the loader
// belongs to the host made by the latest `init`; show and dismiss act on that host's loader and
// do nothing before `init` or once that host is gone.
class CustomLoader {
public:
    // Wraps the application's content (an empty widget when null) in the window's overlay host,
    // with the loader above every other layer. The caller owns the host (give it a parent or make
    // it the window).
    static OverlayHost *init(QWidget *child, QWidget *parent = nullptr);

    static void show(QString message = {});
    static void showProgress(QString message, int done, int total);
    static void setCancel(std::function<void()> onCancel);
    static void dismiss();

    // The current host's loader; null before init.
    static CustomLoaderOverlay *overlay();
    static std::shared_ptr<CustomLoaderCubit> cubit();
    // The loader of a given host, when it has one.
    static CustomLoaderOverlay *of(OverlayHost *host);
};
