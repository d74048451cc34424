#pragma once

#include "feature/app_update/domain/update_check_result.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace app_update {

class AppUpdateService;

// The update offer, or the required update, as a sheet rising from the bottom of the window.
// A forced prompt cannot be dismissed; its way out is "Quit".
class UpdatePromptDialog final : public QWidget {
    Q_OBJECT
public:
    UpdatePromptDialog(UpdateCheckResult result, std::shared_ptr<AppUpdateService> service, QWidget *parent = nullptr);

    // Shows the prompt above the window holding `context`; completes when it closes.
    static QCoro::Task<> show(QWidget *context, UpdateCheckResult result, std::shared_ptr<AppUpdateService> service);
    using QWidget::show;

    bool isForced() const { return result_.decision == UpdateDecision::force; }
    const UpdateCheckResult &result() const { return result_; }

    // What "Quit" runs; empty: QCoreApplication::quit. Tests put their own here.
    static std::function<void()> &quitHandler();

private:
    QCoro::Task<> updateNow();
    QCoro::Task<> skipThisVersion();
    void closePrompt();

    UpdateCheckResult result_;
    std::shared_ptr<AppUpdateService> service_;
    QPushButton *updateButton_ = nullptr;
    QLabel *unavailable_ = nullptr;
};

} // namespace app_update
