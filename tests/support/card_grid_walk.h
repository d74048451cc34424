#pragma once

// Wheels a card list from its top to its end, notch by notch as a person does, and gathers each
// card as its row comes into view: the cards seen, by their place in the list (null where none was
// ever built).

#include "shared/card_list_frame.h"
#include "shared/lazy_card_list.h"
#include "support/wheel_scroll.h"

#include <QList>
#include <QScrollBar>

namespace testing_support {

// `count()` cards, `widgetAt(i)` the one at place i or null, in `area`.
template <class Card, class Count, class WidgetAt>
QList<Card *> wheelThrough(QAbstractScrollArea *area, Count count, WidgetAt widgetAt, int mostNotches) {
    QList<Card *> seen(count(), nullptr);
    const auto gather = [&] {
        seen.resize(count(), nullptr);
        for (int i = 0; i < count(); ++i)
            if (auto *card = qobject_cast<Card *>(widgetAt(i))) seen[i] = card;
    };
    // Back to the top without a wheel: a wheel past the top would pull a refresh.
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    gather();
    for (int notch = 0; notch < mostNotches; ++notch) {
        const QScrollBar *bar = area->verticalScrollBar();
        if (bar->value() == bar->maximum() && widgetAt(count() - 1)) break;
        wheel(area, -1);
        gather();
    }
    return seen;
}

template <class Card>
QList<Card *> wheelThroughCards(CardListFrame *frame, int mostNotches = 600) {
    return wheelThrough<Card>(
        frame->cardList(), [frame] { return frame->cardCount(); }, [frame](int i) { return frame->cardWidget(i); }, mostNotches);
}

// A lazy list of one card a row.
template <class Card>
QList<Card *> wheelThroughRows(LazyCardList *list, int mostNotches = 600) {
    return wheelThrough<Card>(
        list, [list] { return list->rowCount(); }, [list](int i) { return list->rowWidget(i); }, mostNotches);
}

} // namespace testing_support
