#pragma once

#include "feature/app_config/presentation/app_config_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace app_config {

class AppConfigCubit;
class AppConfigForm;
class SegmentedChoice;

// The platform administrator's editor of the customer and seller apps' remote configuration.
class AppConfigPage final : public QWidget {
    Q_OBJECT
public:
    explicit AppConfigPage(QWidget *parent = nullptr);
    // Over `cubit`, which it loads at once and closes when it goes.
    explicit AppConfigPage(std::shared_ptr<AppConfigCubit> cubit, QWidget *parent = nullptr);
    ~AppConfigPage() override;

    enum class Content { none, loading, error, form };
    Content content() const { return content_; }
    std::shared_ptr<AppConfigCubit> cubit() const { return cubit_; }
    SegmentedChoice *appTarget() const { return target_; }
    AppConfigForm *form() const;
    QWidget *contentWidget() const { return shown_; }
    QScrollArea *scrollArea() const { return scroll_; }

    // What the Save button does: validates, then writes the whole document.
    void save();

private:
    void render(const AppConfigState &previous, const AppConfigState &state);
    void showContent(Content kind, QWidget *widget);

    std::shared_ptr<AppConfigCubit> cubit_;
    SegmentedChoice *target_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QPointer<QWidget> shown_;
    QPointer<AppConfigForm> form_;
    Content content_ = Content::none;
};

} // namespace app_config
