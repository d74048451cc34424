#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

// The root of a window's content: the application below, and above it the window-wide layers
// (dialogs and sheets, message cards, the blocking loader), in that order from bottom to top.
class OverlayHost final : public QWidget {
    Q_OBJECT
public:
    enum class Layer { sheet = 0, message = 1, loader = 2 };

    explicit OverlayHost(QWidget *content = nullptr, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    // Puts `overlay` on top of its layer. With `fill` it always covers the whole host; otherwise
    // its owner places it (listen to `resized`).
    void insert(QWidget *overlay, Layer layer, bool fill);
    QList<QWidget *> overlays(Layer layer) const;

    // The host that holds `widget`; the window's host when `widget` lies outside of any.
    static OverlayHost *of(const QWidget *widget);

Q_SIGNALS:
    void resized(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        Layer layer;
        bool fill;
    };
    void restack();

    QPointer<QWidget> content_;
    std::vector<Entry> entries_;
};
