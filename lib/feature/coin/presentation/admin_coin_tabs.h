#pragma once

#include "feature/coin/presentation/admin_coin_cubit.h"
#include "feature/coin/presentation/admin_coin_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/utils/typed_number.h"

#include <functional>
#include <memory>
#include <optional>

class EasyRefreshController;
class NumberInput;
class EasyRefresher;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace coin {

// One tab of the console. Tabs are built anew whenever they are shown; each draws from the
// states it is handed.
class AdminCoinTab : public QWidget {
    Q_OBJECT
public:
    AdminCoinTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent);
    virtual void render(const AdminCoinState &state) { (void)state; }
    QScrollArea *scrollArea() const { return scroll_; }
    EasyRefresher *refresher() const { return refresher_; }

protected:
    // A fresh scrolling column (page padding, content width held by the window) in place of the
    // previous one; `onRefresh` makes it a pull-to-refresh list.
    QVBoxLayout *freshColumn();
    void enableRefresh(std::function<void()> onRefresh);

    std::shared_ptr<AdminCoinCubit> cubit_;

private:
    QScrollArea *scroll_ = nullptr;
    EasyRefreshController *refreshController_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};

class EconomyTab final : public AdminCoinTab {
    Q_OBJECT
public:
    EconomyTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent = nullptr);
    void render(const AdminCoinState &state) override;
    RatioGrid *grid() const { return grid_; }
    FlowBar *flowBar() const { return flow_; }

private:
    QPointer<RatioGrid> grid_;
    QPointer<FlowBar> flow_;
};

class ConfigTab final : public AdminCoinTab {
    Q_OBJECT
public:
    ConfigTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent = nullptr);
    void render(const AdminCoinState &state) override;
    // In the order of coinConfigFields(); empty until a configuration arrived.
    QList<QLineEdit *> fields() const { return fields_; }
    QPushButton *saveButton() const { return save_; }

private:
    void build(const CoinConfig &config);
    QCoro::Task<> save();

    bool filled_ = false;
    CoinConfig loaded_;
    QList<QString> filledTexts_;
    QList<QLineEdit *> fields_;
    QPushButton *save_ = nullptr;
};

class MintBurnTab final : public AdminCoinTab {
    Q_OBJECT
public:
    MintBurnTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent = nullptr);
    QLineEdit *userIdField() const { return userId_; }
    QLineEdit *coinsField() const { return coins_; }
    NumberInput *coinsInput() const { return coinsInput_; }
    QLineEdit *reasonField() const { return reason_; }
    QPushButton *issueButton() const { return issue_; }
    QPushButton *burnButton() const { return burn_; }
    // From the question until the server answers: a second press starts nothing.
    bool isBusy() const { return busy_; }

private:
    QCoro::Task<> run(bool issue);
    void setBusy(bool busy);

    bool busy_ = false;

    QLineEdit *userId_ = nullptr;
    QLineEdit *coins_ = nullptr;
    NumberInput *coinsInput_ = nullptr;
    QLineEdit *reason_ = nullptr;
    QPushButton *issue_ = nullptr;
    QPushButton *burn_ = nullptr;
};

// An outlined field with its label above it and an optional hint of at most two lines below.
// With a rule it is a number field: the shared input reads it and shows its message under it.
struct CoinLabelledField {
    QWidget *box = nullptr;
    QLineEdit *edit = nullptr;
    NumberInput *number = nullptr;
};
CoinLabelledField coinLabelledField(const QString &label, const QString &name, QWidget *parent, const QString &hint = {},
                                    std::optional<TypedNumberRule> number = std::nullopt);
// `left` and `right` side by side 12 apart, or one under the other when `stacked`.
QWidget *coinFieldPair(QWidget *left, QWidget *right, bool stacked, QWidget *parent);

} // namespace coin
