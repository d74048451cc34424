#pragma once

// What the inbox list shows instead of entries: skeleton rows while the first page loads, the
// empty state of a tab, and the error state with its retry.

#include "feature/notification/domain/notification_enums.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QVariantAnimation;

namespace notification {

// A text of at most `maxLines` lines, the last cut with an ellipsis.
class ClampedText final : public QWidget {
    Q_OBJECT
public:
    ClampedText(QString text, int maxLines, Qt::Alignment alignment, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString text_;
    int maxLines_;
    Qt::Alignment alignment_;
    QColor color_;
};

// One placeholder row in the shape of a tile, pulsing while it exists.
class NotificationSkeleton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1100;

    explicit NotificationSkeleton(QWidget *parent = nullptr);

    // The pulse, 0..1 forwards and back without end.
    QVariantAnimation *controller() const { return ctrl_; }
    double pulse() const { return t_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *ctrl_ = nullptr;
    double t_ = 0;
};

class NotificationEmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit NotificationEmptyState(NotificationTab tab, QWidget *parent = nullptr);

    NotificationTab tab() const { return tab_; }
    static QString titleOf(NotificationTab tab);
    static QString hintOf(NotificationTab tab);

private:
    NotificationTab tab_;
};

class NotificationErrorState final : public QWidget {
    Q_OBJECT
public:
    NotificationErrorState(QString error, std::function<void()> onRetry, QWidget *parent = nullptr);

    const QString &error() const { return error_; }
    QPushButton *retryButton() const { return retry_; }

private:
    QString error_;
    QPushButton *retry_ = nullptr;
};

} // namespace notification
