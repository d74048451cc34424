#pragma once

// Wheels a card list frame from its top to its end, notch by notch as a person does, and gathers
// each card as its row comes into view: the cards seen, by their place in the grid (null where
// none was ever built).

#include "shared/card_list_frame.h"
#include "shared/lazy_card_list.h"
#include "support/wheel_scroll.h"

#include <QList>
#include <QScrollBar>

namespace testing_support {

template <class Card>
QList<Card *> wheelThroughCards(CardListFrame *frame, int mostNotches = 600) {
    LazyCardList *list = frame->cardList();
    QList<Card *> seen(frame->cardCount(), nullptr);
    const auto gather = [&] {
        seen.resize(frame->cardCount(), nullptr);
        for (int i = 0; i < frame->cardCount(); ++i)
            if (auto *card = qobject_cast<Card *>(frame->cardWidget(i))) seen[i] = card;
    };
    // Back to the top without a wheel: a wheel past the top would pull a refresh.
    list->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    gather();
    for (int notch = 0; notch < mostNotches; ++notch) {
        const QScrollBar *bar = list->verticalScrollBar();
        if (bar->value() == bar->maximum() && frame->cardWidget(frame->cardCount() - 1)) break;
        wheel(list, -1);
        gather();
    }
    return seen;
}

} // namespace testing_support
