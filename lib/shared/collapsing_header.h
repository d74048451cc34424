#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

// A header floating over the top of a scroll area: it gives up the first scrolled pixels until it
// is `collapsed` high, and an optional bar stays pinned right under it. The area's content keeps
// `contentTop()` free at its top, so nothing starts hidden under the expanded header.
class CollapsingHeader final : public QObject {
    Q_OBJECT
public:
    struct Heights {
        int expanded = 0;
        int collapsed = 56;
        int bar = 0;
    };

    // The header and the bar (may be null) become children of the area.
    CollapsingHeader(QAbstractScrollArea *area, QWidget *header, QWidget *bar, Heights heights);

    // The header's current height.
    int extent() const { return extent_; }
    int contentTop() const { return heights_.expanded + heights_.bar; }
    // The header's height at a scroll offset.
    static int extentAt(const Heights &heights, int offset);
    // Where a sliding child laid out from `top` of the expanded header sits at an extent: it
    // leaves faster than the header shrinks, so it is gone once the header is collapsed.
    static int slidingTop(const Heights &heights, int top, int extent);

    // What the header shows below its first `top` pixels: `slide` moves it away faster than the
    // header shrinks, `fit` gives it whatever height is left (it follows `extentChanged`).
    enum class Fit { slide, fit };
    void setContent(QWidget *content, int top, Fit fit = Fit::slide);
    // Lets short content scroll far enough that the header can always collapse.
    void keepCollapsible(QWidget *content);
    void place();

Q_SIGNALS:
    void extentChanged(int extent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *area_;
    // Kept from the start: while the area is destroyed, its children (header, bar) still send
    // events here, and the half-destroyed area must not be asked for its viewport then.
    QPointer<QWidget> viewport_;
    QWidget *header_;
    QWidget *bar_;
    QWidget *clip_ = nullptr;
    QWidget *sliding_ = nullptr;
    Fit fit_ = Fit::slide;
    QWidget *collapsible_ = nullptr;
    int slidingTop_ = 0;
    Heights heights_;
    int extent_;
};
