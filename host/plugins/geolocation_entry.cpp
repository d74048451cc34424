/*
 * Hands the caller a new QtGeolocation through its interface pointer.
 */
#include "plugin_entries.h"
#include "qt_geolocation.h"

void orvaneCreateGeolocation(std::shared_ptr<Geolocation> *out) { *out = std::make_shared<QtGeolocation>(); }
