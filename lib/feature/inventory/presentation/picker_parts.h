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

// A card that reports a left click released inside it.
class TapFrame final : public QFrame {
public:
    explicit TapFrame(QWidget *parent = nullptr) : QFrame(parent) {}
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace inventory::picker_parts
