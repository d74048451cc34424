#pragma once

// The plan tier editor: every tier with its prices and limits, the way into the form that creates
// or edits one, and the deletion of custom tiers.

#include <QWidget>

#include <memory>

class QVBoxLayout;
class QPushButton;

namespace subscription {

class AdminPlanEditorCubit;
struct AdminPlanConfig;
struct AdminPlanEditorState;

class AdminPlanEditorPage final : public QWidget {
    Q_OBJECT
public:
    explicit AdminPlanEditorPage(QWidget *parent = nullptr);
    ~AdminPlanEditorPage() override;

    const std::shared_ptr<AdminPlanEditorCubit> &cubit() const { return cubit_; }
    QPushButton *newTierButton() const { return newTier_; }

    void openForm(const AdminPlanConfig *plan);
    void confirmDelete(const AdminPlanConfig &plan);

private:
    void render(const AdminPlanEditorState &previous, const AdminPlanEditorState &state);

    std::shared_ptr<AdminPlanEditorCubit> cubit_;
    QWidget *loader_ = nullptr;
    QWidget *scroll_ = nullptr;
    QVBoxLayout *cards_ = nullptr;
    QPushButton *newTier_ = nullptr;
};

} // namespace subscription
