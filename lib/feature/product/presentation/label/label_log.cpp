/*
 * Defines the label category; its info threshold drops debug lines by default.
 */
#include "feature/product/presentation/label/label_log.h"

Q_LOGGING_CATEGORY(labelLog, "orvane.label", QtInfoMsg)
