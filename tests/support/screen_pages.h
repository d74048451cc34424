#pragma once

// What page tests ask of their window: leaving the current page for good, and the texts of the
// message cards on show or shown since a moment.

#include "async.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTextDocumentFragment>

namespace testing_support {

// Pops the current page and waits until it is deleted.
inline bool popUntilGone(Navigator *navigator) {
    QPointer<QWidget> leaving = navigator->currentPage();
    navigator->pop();
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return leaving.isNull();
    });
}

// The plain text of one message card (the card draws rich text).
inline QString messageCardText(const AppMessageCard *card) {
    const auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText"));
    return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
}

// The plain texts of the message cards on show in `host`.
inline QStringList shownMessages(OverlayHost *host) {
    QStringList out;
    for (auto *card : AppMessageOverlay::of(host)->cards()) out << messageCardText(card);
    return out;
}

// The plain text of every message card shown from now on, in order, read as each appears: a card
// lives three seconds, which a busy machine can spend before a test looks at the screen. A card
// shown again (its window hidden and shown) is counted once.
class ShownMessageLog final : public QObject {
public:
    ShownMessageLog() { qApp->installEventFilter(this); }
    const QStringList &texts() const { return texts_; }
    bool contains(const QString &text) const { return texts_.contains(text); }
    void clear() { texts_.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *card = qobject_cast<AppMessageCard *>(watched); card && !seen_.contains(card)) {
                seen_.insert(card);
                connect(card, &QObject::destroyed, this, [this, card] { seen_.remove(card); });
                texts_ << messageCardText(card);
            }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList texts_;
    QSet<const QObject *> seen_;
};

} // namespace testing_support
