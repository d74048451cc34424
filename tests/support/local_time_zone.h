#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testing_support {

// Runs the process in the zone `name` (an IANA name such as "Asia/Phnom_Penh") while it lives,
// and gives the process its own zone back after.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char *name) : previous_(qgetenv("TZ")), hadPrevious_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", name);
        tzset();
    }
    ~LocalTimeZone() {
        if (hadPrevious_) qputenv("TZ", previous_);
        else qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace testing_support
