#pragma once

#include <QString>

namespace auth {

// The identifier a code went to, as the code pages show it: an e-mail address keeps one or two
// leading characters of its local part and its domain ("ab***@shop.test"); a phone number of 6
// or more characters keeps its first 3 and last 2 ("012***89"); shorter texts show unchanged.
QString maskOtpIdentifier(const QString &identifier);

} // namespace auth
