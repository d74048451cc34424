#pragma once

#include <QMainWindow>

// Every window of the host: starts at its own frame, which the application's content does not change.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 1280;
    static constexpr int kInitialHeight = 800;

    explicit MainHostWindow(QWidget *parent = nullptr);
};
