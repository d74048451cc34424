#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// How long one exchange may wait and how much of an answer it reads.
struct TransferLimits {
    // Each wait for the network: connecting, writing, the next bytes of the answer.
    static constexpr int kIdleMs = 30000;
    // The whole exchange, from connecting to the answer's last byte, is this many idle limits at
    // most: a server that trickles its answer cannot hold a screen for longer.
    static constexpr int kTotalPerIdle = 3;
    // The longest answer body read unless a request asks for more: a JSON page of a list is far
    // below it, and a reply that is not one is refused before it fills the memory.
    static constexpr qint64 kAnswerBytes = qint64(8) << 20;

    int idleMs = kIdleMs;
    int totalMs = kIdleMs * kTotalPerIdle;
    qint64 answerBytes = kAnswerBytes;

    static int totalFor(int idleMs) {
        return int(std::min<qint64>(qint64(idleMs) * kTotalPerIdle, std::numeric_limits<int>::max()));
    }
};
