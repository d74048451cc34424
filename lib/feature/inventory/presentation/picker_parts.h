#pragma once

#include <QChar>
#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLayout;
class QWidget;

// Small pieces the stock pickers and forms draw with.
namespace inventory::picker_parts {

// A Material glyph that lets clicks through to the row or field beneath it.
QLabel *glyph(QChar icon, const QColor &color, int size, QWidget *parent);
QLabel *centredText(const QString &text, QWidget *parent);
// Deletes every widget and nested layout of `layout`, leaving it empty.
void clear(QLayout *layout);
// A small rounded label on a tinted background.
QLabel *chip(const QString &text, const QColor &color, QWidget *parent);
// `color` at `alpha` as a style sheet "rgba(...)".
QString tint(const QColor &color, double alpha);

// A card that reports a left click released inside it, and Enter or Space while it has focus.
class TapFrame : public QFrame {
public:
    explicit TapFrame(QWidget *parent = nullptr) : QFrame(parent) {}
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace inventory::picker_parts
