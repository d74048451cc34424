#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QEnterEvent;
class QHideEvent;
class QShowEvent;
class QMouseEvent;
class QPainter;
class QVariantAnimation;

// The status pills of the paged list frame. Each indicator is a widget of its own, so a change
// of one repaints only that layer and never the list below.
namespace refresher_detail {

enum class Mark { none, arrow, spinner, check, cloudOff };

struct PillContent {
    Mark mark = Mark::none;
    QColor markColor;
    QString text;
    QColor textColor;
    QString trailing;        // bold action text after the label ("Retry")
    QColor trailingColor;
    double arrowTurn = 0;    // degrees; 0 points down
    bool operator==(const PillContent &) const = default;
};

// A frame text: the translation when the localisation layer has the key, else the English.
QString refresherText(const char *key, const char *fallback);

// Base of the pill layers: paints the pill's content at a given place and opacity, and turns
// the spinner while one is shown.
class PillLayer : public QWidget {
public:
    explicit PillLayer(QWidget *parent);

    static constexpr int shadowMargin = 6;
    QSize pillSize(const PillContent &content) const;

protected:
    void paintPill(QPainter &painter, QPointF topLeft, const PillContent &content, double opacity) const;
    // The spinner turns only while the layer is shown.
    void setSpinning(bool spinning);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *spinner_ = nullptr;
    bool spinning_ = false;
    double spinAngle_ = 0;
};

// Pull band: the arrow turns with the pull, the text switches at the trigger with a cross-fade.
class PullHeader final : public PillLayer {
public:
    explicit PullHeader(QWidget *parent);
    void setPull(double distance, double triggerDistance, double headerExtent);
    QString text() const { return current_.text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PillContent contentFor(bool armed, double progress) const;

    double distance_ = 0;
    double trigger_ = 68;
    double extent_ = 72;
    bool armed_ = false;
    PillContent current_;
    PillContent previous_;
    QVariantAnimation *fade_ = nullptr;
    double fadeValue_ = 1;
};

// Refreshing / Updated / Refresh failed, faded in and out by the frame's overlay animation.
class StatusHeader final : public PillLayer {
public:
    enum class Status { refreshing, updated, failed };
    explicit StatusHeader(QWidget *parent);
    void setStatus(Status status);
    void setOpacity(double opacity);
    QString text() const { return content_.text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PillContent content_;
    Status status_ = Status::refreshing;
    double opacity_ = 0;
};

// The small refresh chip at the top right; it widens to its label while hovered.
class RefreshChip final : public QWidget {
public:
    RefreshChip(std::function<void()> onTap, QWidget *parent);
    bool isExpanded() const { return hovered_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateTo(double target);

    std::function<void()> onTap_;
    QVariantAnimation *expand_ = nullptr;
    double expansion_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
};

// Loading… / All caught up / Load failed · Retry; it slides up from half its height and fades
// with the frame's footer animation. Only the failure takes clicks.
class LoadFooter final : public PillLayer {
public:
    enum class Status { loading, noMore, failed };
    LoadFooter(std::function<void()> onRetry, QWidget *parent);
    void setStatus(Status status);
    void setProgress(double progress);
    double progress() const { return progress_; }
    QString text() const;
    // Where it rests: centred, 18 px above the bottom of `area`; the slide moves it down.
    void place(QSize area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onRetry_;
    PillContent content_;
    Status status_ = Status::loading;
    double progress_ = 0;
    QSize area_;
};

} // namespace refresher_detail
