#pragma once

// The compose page's small controls: a row of segments with one chosen, and a group of chips
// that wrap onto as many lines as the width needs.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace platform_notification::compose_send_widgets {

// Segments side by side, exactly one chosen once a value is set. `onPicked` hears presses on a
// segment that is not the chosen one; setValue() tells nobody.
class ChoiceRow final : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
        QChar glyph;  // a Material Icons glyph, or null for none
    };
    ChoiceRow(QList<Segment> segments, std::function<void(const QString &)> onPicked, QWidget *parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString &value);
    QPushButton *button(const QString &value) const;

private:
    QList<Segment> segments_;
    QList<QPushButton *> buttons_;
    std::function<void(const QString &)> onPicked_;
    QString value_;
};

// Chips under a small bold heading. Selected values are kept in the order they were selected.
// With `single` at most one is selected: selecting one drops the other.
class ChipGroup final : public QWidget {
    Q_OBJECT
public:
    ChipGroup(const QString &heading, const QStringList &values, bool single,
              std::function<void()> onToggled, QWidget *parent = nullptr);

    QStringList selected() const { return selected_; }
    QPushButton *chip(const QString &value) const;
    // Selects or deselects by value as a press would, telling onToggled.
    void toggle(const QString &value);

private:
    void sync();

    QStringList values_;
    QList<QPushButton *> chips_;
    QStringList selected_;
    bool single_;
    std::function<void()> onToggled_;
};

} // namespace platform_notification::compose_send_widgets
