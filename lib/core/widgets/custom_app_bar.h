#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class Navigator;
class QLabel;
class QToolButton;

// The page title bar: primary background, a back chevron that closes the current route (not
// shown on a navigator's first page, which cannot be left), the title centred over the whole
// bar, then the actions and an optional bottom part.
class CustomAppBar final : public QWidget {
    Q_OBJECT
public:
    explicit CustomAppBar(QString title, QList<QWidget *> actions = {}, QWidget *bottom = nullptr,
                          QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    QToolButton *backButton() const { return back_; }
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColors();
    void updateBackButton();

    QLabel *title_ = nullptr;
    QToolButton *back_ = nullptr;
    QPointer<Navigator> navigator_;
};
