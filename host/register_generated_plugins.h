#pragma once

#include <memory>

class PluginRegistry;
class WindowChannel;

// Registers this window's platform plug-ins, all in one place: the real Linux ones where they
// exist, stand-ins that report "not available" for the rest.
void registerGeneratedPlugins(PluginRegistry &registry, std::shared_ptr<WindowChannel> channel);
