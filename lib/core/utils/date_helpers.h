#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Reading and writing the dates of the API. Inside the application dates are local date-times.

// A JSON date of the API as local time: epoch milliseconds (integer, UTC) or ISO-8601 text
// ("T" or a blank between date and time, up to six fraction digits are read, "Z" or an offset
// "+hh:mm", "+hhmm", "+hh"; text without a zone is UTC). Null, blank or unreadable text and any
// other JSON type give none. Milliseconds beyond ±8,640,000,000,000,000 throw std::range_error.
std::optional<QDateTime> parseApiDateTime(const Json &value);
// A date-time value already: that instant in local time (none when invalid).
std::optional<QDateTime> parseApiDateTime(const QDateTime &value);

// The instant as UTC ISO-8601 text for requests: "2024-03-05T07:04:09.120Z" (a year outside
// 0..9999 as a sign and six digits). QDateTime keeps milliseconds only, so no microsecond
// digits are ever written. An invalid date-time gives an empty text.
QString toApiUtcString(const QDateTime &value);

// Local display text "MMM dd, yyyy · HH:mm" with the abbreviated month names of the interface
// language `languageCode`.
QString toStandardDateTime(const QDateTime &value, const QString &languageCode = QStringLiteral("en"));

// The local offset from UTC now, e.g. "+07:00" or "-05:30".
QString currentTzOffset();
// The same text for an offset given in seconds ahead of UTC.
QString formatTzOffset(int offsetSeconds);
