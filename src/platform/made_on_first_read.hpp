// A value made when it is first read, once, whichever thread reads it first (engines side
// by side share sounds and symbols). A value given outright counts as made.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace dr {

template <class T>
class MadeOnFirstRead {
public:
    MadeOnFirstRead() = default;
    explicit MadeOnFirstRead(T value) : data(std::move(value)) {}
    explicit MadeOnFirstRead(std::function<T()> make) : make(std::move(make)) {}

    const T& get() const {
        std::call_once(once, [this] {
            if (make) data = make();
            ready.store(true, std::memory_order_release);
        });
        return data;
    }
    bool made() const { return !make || ready.load(std::memory_order_acquire); }

private:
    std::function<T()> make;
    mutable T data{};
    mutable std::once_flag once;
    mutable std::atomic<bool> ready{false};
};

}  // namespace dr
