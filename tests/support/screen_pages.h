#pragma once

// What page tests ask of their window: leaving the current page for good, and the texts of the
// message cards on show.

#include "async.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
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

// The plain texts of the message cards on show in `host`.
inline QStringList shownMessages(OverlayHost *host) {
    QStringList out;
    for (auto *card : AppMessageOverlay::of(host)->cards())
        if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
            out << QTextDocumentFragment::fromHtml(label->text()).toPlainText();  // the card draws rich text
    return out;
}

} // namespace testing_support
