#pragma once

#include <QWidget>

#include <memory>

namespace pos {

class CustomerDisplayController;
class CustomerDisplayScreen;

// The display window's only page: the screen under a cover that takes every press and does
// nothing with it, so the customer cannot change anything.
class CustomerDisplayShell : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDisplayShell(std::shared_ptr<CustomerDisplayController> controller, QWidget *parent = nullptr);
    CustomerDisplayScreen *screen() const { return screen_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    CustomerDisplayScreen *screen_;
};

} // namespace pos
