#pragma once

// The small pieces the chat-bot page's sections are built from.

#include <QFrame>
#include <QString>

#include <functional>

class QColor;
class QHBoxLayout;
class QIcon;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace store::telegram_sections_detail {

QLabel *glyphLabel(QChar glyph, const QColor &colour, int size, QWidget *parent);

QLabel *text(const QString &content, const QString &style, QWidget *parent, bool wrap = true);

// An emoji drawn with the colour emoji font: beside Khmer text the shaper would take the
// Khmer font's plain letters for a flag.
QIcon emojiIcon(const QString &emoji, int size);

// An icon and a bold title on one line, over a card's content.
QHBoxLayout *heading(QChar glyph, const QColor &colour, const QString &title, QWidget *parent);

// A rounded box with its own object name so the style stays on it.
QFrame *box(const QString &name, const QString &style, QWidget *parent);

// A rounded box with a diagonal tint and a thin border.
QFrame *gradientBox(const QString &name, const QColor &from, const QColor &to, const QColor &border, QWidget *parent);

QString filledButtonStyle(const QColor &fill, const QColor &ink);

QString outlinedButtonStyle(const QColor &ink);

QPushButton *button(QChar glyph, const QString &label, const QColor &iconColour, QWidget *parent);

// A frame that runs an action when clicked.
class Tappable final : public QFrame {
public:
    explicit Tappable(QWidget *parent);
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

QWidget *stepBadge(const QString &number, int size, QWidget *parent);

QWidget *stepRow(const QString &number, const QString &content, QWidget *parent);

QWidget *busyRing(const QColor &colour, int size, QWidget *parent);

// A small round action: its glyph in `ink` on a faint tint of it.
QPushButton *roundIconButton(QChar glyph, const QColor &ink, const QString &tip, const QString &name, QWidget *parent);

QFrame *card(const QString &name, QWidget *parent);

QFrame *divider(QWidget *parent, int indent = 0);

QLabel *tintedSquare(QChar glyph, const QColor &accent, QWidget *parent);

// The bot link that could not be opened here, whole and selectable, with a button that copies
// it: the person opens it where the messenger is installed.
QFrame *unopenedLinkBox(const QString &link, const QString &note, QWidget *parent);

} // namespace store::telegram_sections_detail
