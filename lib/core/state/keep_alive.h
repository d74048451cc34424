#pragma once

#include <memory>

// The one keep-alive of objects owned by std::shared_ptr whose coroutines may outlive the
// caller's reference: `auto self = keepAlive();` at a coroutine's start holds the object until
// the coroutine ends; after each co_await the coroutine checks isClosed() (or its own state)
// and goes on through `this`. T is the class that derives from KeepAlive<T>: Cubit<S> for every
// state holder (C++20 cannot name the most-derived class from a base without changing every
// holder's base, and the idiom never calls members through `self`), the service itself otherwise.
//
// While a constructor runs nothing owns the object yet, so a load it starts cannot hold it:
// `self` then only watches the object, and `!self` is true once it has been destroyed.
template <class T>
class KeepAlive : public std::enable_shared_from_this<T> {
public:
    class Ref {
    public:
        explicit operator bool() const { return strong_ != nullptr || !watched_.expired(); }
        T *operator->() const { return object_; }

    private:
        friend class KeepAlive;
        Ref(std::shared_ptr<T> strong, std::weak_ptr<const void> watched, T *object)
            : strong_(std::move(strong)), watched_(std::move(watched)), object_(object) {}

        std::shared_ptr<T> strong_;
        std::weak_ptr<const void> watched_;
        T *object_;
    };

    KeepAlive() = default;
    // A copy is a new object: it gets its own watch.
    KeepAlive(const KeepAlive &) : KeepAlive() {}
    KeepAlive &operator=(const KeepAlive &) { return *this; }

protected:
    ~KeepAlive() = default;

    Ref keepAlive() {
        T *object = static_cast<T *>(this);
        return Ref(this->weak_from_this().lock(), life_, object);
    }

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>();
};
