/*
 * Hands out one process-wide registry, built on the first call.
 */
#include "core/platform/plugin_registry.h"

PluginRegistry &PluginRegistry::instance() {
    static PluginRegistry registry;
    return registry;
}
