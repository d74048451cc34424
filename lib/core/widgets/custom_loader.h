#pragma once

#include "core/state/cubit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AnimatedAppIcon;
class OverlayHost;
class QLabel;

enum class LoaderState { idle, loading };

struct CustomLoaderState {
    LoaderState state = LoaderState::idle;
    QString message;
    bool operator==(const CustomLoaderState &) const = default;
};

// The loader's observable state. No nesting count: one dismiss ends any number of shows.
class CustomLoaderCubit final : public Cubit<CustomLoaderState> {
public:
    CustomLoaderCubit() : Cubit(CustomLoaderState{}) {}

    // The message first, then the state.
    void show(QString message);
    void dismiss();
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
    static void dismiss();

    // The current host's loader; null before init.
    static CustomLoaderOverlay *overlay();
    static std::shared_ptr<CustomLoaderCubit> cubit();
    // The loader of a given host, when it has one.
    static CustomLoaderOverlay *of(OverlayHost *host);
};
