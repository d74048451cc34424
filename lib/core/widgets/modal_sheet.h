#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QFrame;
class QVariantAnimation;

// A modal panel on the window's sheet layer (OverlayHost::Layer::sheet): a scrim over the pages
// and, above it, either a sheet rising from the bottom of the window or a centred dialog.
// While it is open the pages beneath get neither clicks nor keys.
//
//   auto *sheet = ModalSheet::show(this, new MyPanel, {.showDragHandle = true});
//   const QVariant answer = co_await sheet->result();
//
// Content closes its own sheet with `ModalSheet::of(this)->closeWith(value)`.
class ModalSheet final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { bottomSheet, dialog };

    struct Options {
        Kind kind = Kind::bottomSheet;
        // A tap on the scrim and Escape close it.
        bool dismissible = true;
        // Bottom sheet: dragging it down closes it.
        bool dragToDismiss = true;
        // Bottom sheet: a small bar centred at its top.
        bool showDragHandle = false;
        // Bottom sheet: may take the whole height of the window; otherwise at most 9/16 of it.
        bool scrollControlled = false;
        // Upper bound of the panel's width: 640 for a sheet, 560 for a dialog when 0.
        int maxWidth = 0;
        // Dialog: its corner radius.
        int cornerRadius = 24;
        // Bottom sheet: the radius of its top corners.
        int sheetCornerRadius = 28;
    };

    // Shows `content` (the sheet takes it over) above the pages of the window holding `context`.
    // The sheet also closes when `context` is destroyed, as a route above its page would.
    static ModalSheet *show(QWidget *context, QWidget *content, const Options &options);
    static ModalSheet *show(QWidget *context, QWidget *content) { return show(context, content, Options{}); }
    using QWidget::show;

    // The sheet holding `widget`, or null.
    static ModalSheet *of(const QWidget *widget);

    Kind kind() const { return options_.kind; }
    const Options &options() const { return options_; }
    QWidget *content() const { return content_; }
    // The panel drawn above the scrim (sheet or dialog surface); its geometry is in this widget's coordinates.
    QFrame *panel() const { return panel_; }
    bool isClosing() const { return closing_; }

    // Puts the panel at its resting place at once (the rise takes a few frames otherwise).
    void finishAnimationForTesting();

    // Closes it whatever `dismissible` says; `closed` carries `result`. Later calls do nothing.
    void closeWith(const QVariant &result = {});

    // Completes once it has closed, with what `closed` carried; an invalid result when the sheet
    // goes without closing. Called after the close, it gives that result at once.
    QCoro::Task<QVariant> result();

Q_SIGNALS:
    // Once, however it closed; a dismissal (scrim, Escape, drag) carries an invalid result.
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ModalSheet(QWidget *content, const Options &options, QWidget *parent);
    QRect panelRect() const;
    void place();
    void settle(int duration); // eases the sheet back to its resting place

    Options options_;
    QPointer<QWidget> content_;
    QFrame *panel_ = nullptr;
    QWidget *handle_ = nullptr;
    QPointer<QWidget> previousFocus_;
    QVariantAnimation *rise_ = nullptr;
    int offset_ = 0;        // how far the sheet sits below its resting place (rise, drag)
    bool closing_ = false;
    QVariant result_;  // what it closed with
    bool dragging_ = false;
    bool pressOnScrim_ = false;
    int dragStartY_ = 0;
    int dragStartOffset_ = 0;
};
