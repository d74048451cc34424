#pragma once

#include <QHash>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <optional>

namespace store_analytics {

// Finished analytics answers by key, each fresh for its lifetime on a monotonic clock (a change
// of the wall clock neither revives nor expires them). The answers belong to one signed-in user
// and store: a change of that scope empties the cache.
class StoreAnalyticsTtlCache {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    explicit StoreAnalyticsTtlCache(Clock clock = {});

    // The stored value while fresh; at the expiry instant itself it still is. An expired entry is
    // removed; a value of another type misses and stays.
    template <class T>
    std::optional<T> get(const QString &key) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        if (now() > it->expiresAt) {
            entries_.erase(it);
            return std::nullopt;
        }
        if (const T *value = std::any_cast<T>(&it->value)) return *value;
        return std::nullopt;
    }

    template <class T>
    void set(const QString &key, T value, std::chrono::seconds lifetime) {
        entries_.insert(key, Entry{std::any(std::move(value)), now() + lifetime});
    }

    // Empties the cache when `scope` (the user and store the answers belong to) differs from the
    // one of the stored answers.
    void useScope(const QString &scope);
    void clear() { entries_.clear(); }
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        std::any value;
        std::chrono::milliseconds expiresAt{};
    };

    std::chrono::milliseconds now() const { return clock_(); }

    Clock clock_;
    QHash<QString, Entry> entries_;
    std::optional<QString> scope_;
};

} // namespace store_analytics
