#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QTabBar;
class QVBoxLayout;

namespace coin {

class AdminCoinCubit;
class AdminCoinTab;
struct AdminCoinState;

// The platform administrators' coin console ("/coin-platform"): economy, fraud, sellers,
// cash-outs, configuration, issue and burn. The server decides what an administrator may do.
class AdminCoinPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabCount = 6;
    enum class Body { progress, retry, tabs };

    explicit AdminCoinPage(QWidget *parent = nullptr);
    ~AdminCoinPage() override;

    std::shared_ptr<AdminCoinCubit> cubit() const { return cubit_; }
    QTabBar *tabBar() const { return tabs_; }
    AdminCoinTab *currentTab() const;
    Body body() const { return body_; }
    QWidget *bodyWidget() const { return bodyWidget_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const AdminCoinState &state);
    void showTab(int index);

    std::shared_ptr<AdminCoinCubit> cubit_;
    QTabBar *tabs_ = nullptr;
    QVBoxLayout *area_ = nullptr;
    QPointer<QWidget> bodyWidget_;
    QPointer<AdminCoinTab> view_;
    Body body_ = Body::progress;
    int widthClass_ = -1;
};

} // namespace coin
