#pragma once

#include <QWidget>

namespace app {

// Shown in a display window whose start failed: two centred lines on black.
class CustomerDisplayErrorApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kFirstLine = "Customer display failed to start.";
    static constexpr const char *kSecondLine = "Please restart the application.";

    explicit CustomerDisplayErrorApp(QWidget *parent = nullptr);
};

} // namespace app
