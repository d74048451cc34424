#pragma once

// The longest pause of the window's event loop while `run` turns it: a 1 ms timer ticks on the
// window's thread meanwhile, and the longest gap between its ticks is the pause the window saw.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

inline qint64 longestWindowPause(const std::function<void()> &run) {
    qint64 longest = 0;
    qint64 last = 0;
    QElapsedTimer clock;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    run();
    return std::max(longest, clock.elapsed() - last);
}
