#pragma once

#include <QByteArray>

// Only these cannot have changed anything on the server: only these are ever sent twice, and
// only these, failing once they went out, leave no question of what the server did.
inline bool changesNothing(const QByteArray &method) { return method == "GET" || method == "HEAD"; }
