#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The bar a detail page's collapsing header keeps when collapsed: the back control, which takes
// the page off its navigator, then the page's own controls at the end.
class HeaderToolbar final : public QWidget {
    Q_OBJECT
public:
    HeaderToolbar(QWidget *page, const QColor &onColor, int height, const QMargins &margins, QWidget *parent);

    QToolButton *backButton() const { return back_; }
    // Adds `widget` after the ones added before, all at the bar's end.
    void addTrailing(QWidget *widget);
    // A "⋮" button that opens its menu (`button->menu()`, for the caller to fill) inside the window.
    QToolButton *makeMenuButton(const QString &objectName);

private:
    QColor onColor_;
    QHBoxLayout *row_;
    QToolButton *back_;
};
