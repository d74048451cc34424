#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

// The one service locator of the process. Entries are keyed by type plus an optional instance
// name; nothing is ever unregistered. Only the composition root and screens look things up.
class ServiceLocator {
public:
    template <class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> builder, const QString &name = {}) {
        add<T>(name, Entry{Kind::lazySingleton, wrap<T>(std::move(builder)), nullptr});
    }

    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> builder, const QString &name = {}) {
        add<T>(name, Entry{Kind::factory, wrap<T>(std::move(builder)), nullptr});
    }

    template <class T>
    void registerSingleton(std::shared_ptr<T> instance, const QString &name = {}) {
        add<T>(name, Entry{Kind::singleton, {}, std::static_pointer_cast<void>(std::move(instance))});
    }

    template <class T>
    bool isRegistered(const QString &name = {}) const {
        return entries_.count(key<T>(name)) > 0;
    }

    // What a screen that can be built without T looks it up with: null when nothing is registered,
    // never a throw (see core/di/missing_service.h for what the screen does then).
    template <class T>
    std::shared_ptr<T> maybeGet(const QString &name = {}) {
        if (!isRegistered<T>(name)) return nullptr;
        return get<T>(name);
    }

    template <class T>
    std::shared_ptr<T> get(const QString &name = {}) {
        auto it = entries_.find(key<T>(name));
        if (it == entries_.end())
            throw std::logic_error("service locator: nothing registered for " + std::string(typeid(T).name()) +
                                   (name.isEmpty() ? std::string() : " named " + name.toStdString()));
        Entry &entry = it->second;
        if (entry.kind == Kind::factory) return std::static_pointer_cast<T>(entry.builder());
        if (!entry.instance) entry.instance = entry.builder();
        return std::static_pointer_cast<T>(entry.instance);
    }

    // Tests only: forget every entry.
    void reset() { entries_.clear(); }

private:
    enum class Kind { lazySingleton, factory, singleton };
    struct Entry {
        Kind kind;
        std::function<std::shared_ptr<void>()> builder;
        std::shared_ptr<void> instance;
    };
    using Key = std::pair<std::type_index, QString>;

    template <class T>
    static Key key(const QString &name) {
        return {std::type_index(typeid(T)), name};
    }

    template <class T>
    static std::function<std::shared_ptr<void>()> wrap(std::function<std::shared_ptr<T>()> builder) {
        return [builder = std::move(builder)]() { return std::static_pointer_cast<void>(builder()); };
    }

    template <class T>
    void add(const QString &name, Entry entry) {
        const auto k = key<T>(name);
        if (entries_.count(k))
            throw std::logic_error("service locator: already registered: " + std::string(typeid(T).name()));
        entries_.emplace(k, std::move(entry));
    }

    struct KeyHash {
        std::size_t operator()(const Key &k) const noexcept {
            return k.first.hash_code() ^ (qHash(k.second) << 1);
        }
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

// What a feature's registration function is handed.
using Locator = ServiceLocator;

extern ServiceLocator sl;
