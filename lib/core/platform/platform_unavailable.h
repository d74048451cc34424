#pragma once

#include "core/platform/platform_failure.h"

// Thrown by the stand-in of a platform facility that this system does not offer. It names what
// is missing by the i18n key of a whole sentence ("platform_unavailable.<feature>").
class PlatformUnavailable : public PlatformFailure {
public:
    explicit PlatformUnavailable(const QString &textKey) : PlatformFailure(textKey) {}
};
