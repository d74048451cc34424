#pragma once

#include <QWidget>

class QVBoxLayout;

// Stands where a page of a later piece of work will be: its name, its title and a short line
// saying so. The real page replaces the class, not the route.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &className, const QString &title, QWidget *parent = nullptr);

protected:
    QVBoxLayout *body() const { return body_; }

private:
    QVBoxLayout *body_ = nullptr;
};
