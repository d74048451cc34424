#pragma once

#include <QString>

#include <stdexcept>

// Thrown by the stand-in of a platform facility that this system does not offer.
class PlatformUnavailable : public std::runtime_error {
public:
    explicit PlatformUnavailable(const QString &feature)
        : std::runtime_error((feature + QStringLiteral(" is not available on this system")).toStdString()) {}
};
