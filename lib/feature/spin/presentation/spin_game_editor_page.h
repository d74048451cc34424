#pragma once

#include "feature/spin/presentation/spin_game_editor_cubit.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CustomAppBar;
class CustomTextField;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace spin {

// One spin game: general settings, the live switch, its slices (add, edit, delete, drag by the
// handle into a new order) with win shares, the weight bar and the recorded outcomes.
class SpinGameEditorPage final : public QWidget {
    Q_OBJECT
public:
    using ItemEditor = std::function<QCoro::Task<std::optional<SpinItemData>>(QWidget *, bool, SpinItemData)>;

    explicit SpinGameEditorPage(QString gameId, QWidget *parent = nullptr);
    ~SpinGameEditorPage() override;

    // Tests answer the slice editor themselves; an empty function restores the sheet.
    static void setItemEditorForTests(ItemEditor editor);

    std::shared_ptr<SpinGameEditorCubit> cubit() const { return cubit_; }
    // 0 progress, 1 retry, 2 the editor.
    int shownBody() const;
    bool isTwoColumn() const { return twoColumn_; }
    QCheckBox *activeSwitch() const { return activeSwitch_; }
    QPushButton *saveButton() const { return saveButton_; }
    QPushButton *floatingAddButton() const { return fab_; }
    CustomAppBar *appBar() const { return appBar_; }
    QWidget *itemsList() const { return itemsList_; }
    CustomTextField *field(const QString &key) const;

    QCoro::Task<> editItem(int index);  // -1: a new slice
    QCoro::Task<> deleteItem(int index);
    QCoro::Task<> save();
    QCoro::Task<> toggleActive();
    QCoro::Task<> reorder(int oldIndex, int newIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const SpinEditorState &state);
    void buildGeneralCard();
    void syncGeneralFields();
    void showFailure(const QString &text);
    QWidget *weightSummary(const SpinGameDetail &game);
    QWidget *itemsSection(const SpinEditorState &state);
    QWidget *distributionCard(const SpinStats &stats);

    std::shared_ptr<SpinGameEditorCubit> cubit_;
    CustomAppBar *appBar_ = nullptr;
    QWidget *activeBox_ = nullptr;
    QLabel *activeLabel_ = nullptr;
    QCheckBox *activeSwitch_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *retryHolder_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *generalCard_ = nullptr;
    QCheckBox *enabledSwitch_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QPushButton *fab_ = nullptr;
    QWidget *itemsList_ = nullptr;
    QList<QPair<QString, CustomTextField *>> fields_;
    std::weak_ptr<SpinGameDetail> shownGame_;
    bool twoColumn_ = false;
    int builtWidthClass_ = -1;
};

} // namespace spin
