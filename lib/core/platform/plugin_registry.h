/*
 * Maps each interface type to one shared plug-in, held as a void pointer. set, find and get must
 * name the same Interface, since that type is the key and the cast back relies on it.
 */
#pragma once


#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

// The platform plug-ins of this window, by interface. The host fills it before appMain runs;
// tests fill it with fakes.
class PluginRegistry {
public:
    static PluginRegistry &instance();

    template <class Interface>
    void set(std::shared_ptr<Interface> plugin) {
        // Registering an interface again replaces its plug-in. The void pointer shares ownership
        // and keeps the original deleter.
        plugins_[std::type_index(typeid(Interface))] = std::static_pointer_cast<void>(std::move(plugin));
    }

    template <class Interface>
    std::shared_ptr<Interface> find() const {
        auto it = plugins_.find(std::type_index(typeid(Interface)));
        return it == plugins_.end() ? nullptr : std::static_pointer_cast<Interface>(it->second);
    }

    template <class Interface>
    std::shared_ptr<Interface> get() const {
        auto plugin = find<Interface>();
        if (!plugin) throw std::logic_error(std::string("no platform plug-in registered for ") + typeid(Interface).name());
        return plugin;
    }

    void clear() { plugins_.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> plugins_;
};
