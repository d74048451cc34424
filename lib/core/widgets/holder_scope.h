#pragma once

#include <QObject>
#include <QWidget>

#include <map>
#include <memory>
#include <typeindex>

// State holders provided by a widget to every widget below it, found by walking up the parents
// (the way a page finds the holders that live above the whole application).
class HolderScope final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A holder that names an interface as `ProvidedAs` is found by that interface too, so parts
    // in core reach a feature's holder without its header.
    template <class T>
    static void provide(QWidget *owner, std::shared_ptr<T> holder) {
        auto *scope = owner->findChild<HolderScope *>(QString(), Qt::FindDirectChildrenOnly);
        if (!scope) scope = new HolderScope(owner);
        if constexpr (requires { typename T::ProvidedAs; })
            scope->holders_[std::type_index(typeid(typename T::ProvidedAs))] =
                std::shared_ptr<typename T::ProvidedAs>(holder);
        scope->holders_[std::type_index(typeid(T))] = std::move(holder);
    }

    // The nearest holder of type T at or above `from`, or null when none is in scope.
    template <class T>
    static std::shared_ptr<T> find(const QWidget *from) {
        for (auto *w = from; w; w = w->parentWidget()) {
            auto *scope = w->findChild<HolderScope *>(QString(), Qt::FindDirectChildrenOnly);
            if (!scope) continue;
            auto it = scope->holders_.find(std::type_index(typeid(T)));
            if (it != scope->holders_.end()) return std::static_pointer_cast<T>(it->second);
        }
        return nullptr;
    }

private:
    std::map<std::type_index, std::shared_ptr<void>> holders_;
};
