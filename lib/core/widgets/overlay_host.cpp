/*
 * Keeps the content widget and a list of overlays as children of the host and turns each overlay's
 * layer into stacking order. Insertion and child removal edit that one list, and a restack lowers
 * the content, then raises the overlays from the lowest layer up. A resize hands the new rectangle
 * to the content and the filling overlays before listeners hear of it.
 */
#include "core/widgets/overlay_host.h"

#include <QChildEvent>
#include <QResizeEvent>

#include <algorithm>

OverlayHost::OverlayHost(QWidget *content, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OverlayHost"));
    // Overlays are laid out left to right whatever the language.
    setLayoutDirection(Qt::LeftToRight);
    setContent(content ? content : new QWidget(this));
}

void OverlayHost::setContent(QWidget *content) {
    if (content_ == content) return;
    if (content_) content_->deleteLater();
    content_ = content;
    if (!content_) return;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
    restack();
}

void OverlayHost::insert(QWidget *overlay, Layer layer, bool fill) {
    if (!overlay) return;
    // An overlay inserted again loses its old entry first, so it is listed once and lands on top
    // of its new layer.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [overlay](const Entry &e) { return !e.widget || e.widget == overlay; }),
                   entries_.end());
    if (overlay->parentWidget() != this) overlay->setParent(this);
    entries_.push_back({overlay, layer, fill});
    if (fill) overlay->setGeometry(rect());
    overlay->show();
    restack();
}

QList<QWidget *> OverlayHost::overlays(Layer layer) const {
    QList<QWidget *> out;
    for (const auto &entry : entries_)
        if (entry.widget && entry.layer == layer) out.append(entry.widget);
    return out;
}

void OverlayHost::restack() {
    if (content_) content_->lower();
    // The sort must be stable to keep insertion order within a layer: sheet A, loader L, then
    // sheet B become A, B, L, and raising them in turn leaves L on top.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry &a, const Entry &b) { return int(a.layer) < int(b.layer); });
    for (const auto &entry : entries_)
        if (entry.widget) entry.widget->raise();
}

OverlayHost *OverlayHost::of(const QWidget *widget) {
    for (auto *w = widget; w; w = w->parentWidget())
        if (auto *host = qobject_cast<OverlayHost *>(const_cast<QWidget *>(w))) return host;
    if (!widget) return nullptr;
    return widget->window()->findChild<OverlayHost *>();
}

void OverlayHost::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    for (const auto &entry : entries_)
        if (entry.widget && entry.fill) entry.widget->setGeometry(rect());
    Q_EMIT resized(event->size());
}

void OverlayHost::childEvent(QChildEvent *event) {
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildRemoved) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [child = event->child()](const Entry &e) { return !e.widget || e.widget == child; }),
                   entries_.end());
}

#include "moc_overlay_host.cpp"
