#pragma once

#include <QLoggingCategory>

// Development diagnostics of the label screens: off unless QT_LOGGING_RULES turns on
// "orvane.label.debug=true"; warnings are always written.
Q_DECLARE_LOGGING_CATEGORY(labelLog)
