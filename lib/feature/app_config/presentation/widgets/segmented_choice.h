#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace app_config {

// A row of segments, one chosen at most: a value outside the segments shows none chosen.
class SegmentedChoice final : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
        QIcon icon;
    };
    SegmentedChoice(QList<Segment> segments, std::function<void(const QString &)> onPicked, QWidget *parent = nullptr);

    QString value() const { return value_; }
    // Shows `value` chosen without telling onPicked.
    void setValue(const QString &value);
    QPushButton *button(const QString &value) const;

private:
    QList<Segment> segments_;
    QList<QPushButton *> buttons_;
    std::function<void(const QString &)> onPicked_;
    QString value_;
};

} // namespace app_config
