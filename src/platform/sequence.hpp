#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence Foo::Blink() {
//       light->enabled = false;
//       co_await waitGameSeconds(0.5f);   // scaled game time: stops while paused
//       light->enabled = true;
//       co_await waitRealSeconds(1.0f);   // real time: runs while frozen
//       co_await endOfFrame();            // after rendering, before destruction
//       co_await nextFrame();             // the next frame's sequence pass
//   }
//
// Started with Component::startSequence, a sequence runs at once up to its first wait.
// It ends when it returns, or when its owner's object is removed or its scene unloaded.
#include <coroutine>
#include <exception>

namespace dr {

class Scheduler;

enum class WaitKind { None, GameSeconds, RealSeconds, EndOfFrame, NextFrame };

class Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        WaitKind waitKind = WaitKind::None;
        double wakeAt = 0;  // clock value (game or real) at which the wait ends

        Sequence get_return_object() { return Sequence{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle(h) {}
    Sequence(Sequence&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = o.handle;
            o.handle = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle) handle.destroy();
    }
    // Hands the coroutine over to the scheduler.
    Handle release() {
        Handle h = handle;
        handle = nullptr;
        return h;
    }

private:
    Handle handle;
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter waitGameSeconds(double s) { return {WaitKind::GameSeconds, s}; }
inline WaitAwaiter waitRealSeconds(double s) { return {WaitKind::RealSeconds, s}; }
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0}; }
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0}; }

}  // namespace dr
