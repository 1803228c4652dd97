/*
 * Runs coroutines on the frame's clock: each is resumed until it waits, and the wait's kind and
 * wake time are stored in its promise for later passes to test. Two passes, one for timed and
 * next-frame waits and one for end-of-frame waits, walk the same entry list. Entries are only
 * marked done while a sequence runs, and sweep() frees them once none is running.
 */
#include "platform/scheduler.hpp"

#include "platform/engine.hpp"
#include "platform/object.hpp"

#include <algorithm>

namespace dr {

void WaitAwaiter::await_suspend(Sequence::Handle h) const {
    if (h.promise().scheduler) h.promise().scheduler->suspended(h, kind, seconds);
}

Scheduler::~Scheduler() {
    // A coroutine handle does not own its frame, so sequences still waiting must be destroyed by
    // hand.
    for (auto& e : entries)
        if (e->handle) e->handle.destroy();
}

void Scheduler::start(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    // Must be set before the first resume, because await_suspend reads it to register the wait.
    h.promise().scheduler = this;
    auto entry = std::make_unique<Entry>();
    entry->handle = h;
    entry->owner = &owner;
    entry->life = owner.gameObject().life();
    Entry* e = entry.get();
    entries.push_back(std::move(entry));
    resume(*e);
}

void Scheduler::suspended(Sequence::Handle h, WaitKind kind, double seconds) {
    auto& p = h.promise();
    p.waitKind = kind;
    switch (kind) {
        case WaitKind::GameSeconds: p.wakeAt = engine.time.gameClock() + seconds; break;
        case WaitKind::RealSeconds: p.wakeAt = engine.time.realtimeSinceStartup() + seconds; break;
        default: p.wakeAt = 0; break;
    }
    // The suspending sequence is always the one being resumed.
    if (current && current->handle == h) {
        // A next-frame wait begun in frame 7 is due once the count reads 8, even if a pass still
        // follows in frame 7.
        current->frameSuspended = engine.time.frameCount();
        current->passSuspended = pass;
    }
}

void Scheduler::resume(Entry& e) {
    // A running sequence may start another, which resumes inside this call; the outer entry is put
    // back afterwards.
    Entry* outer = current;
    current = &e;
    e.handle.resume();
    current = outer;
    auto& p = e.handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            engine.log.error(std::string("timed sequence failed: ") + ex.what());
        } catch (...) {
            engine.log.error("timed sequence failed");
        }
        p.error = nullptr;
        // A failed sequence is logged and ended here, so its exception does not reach the frame
        // loop or the other sequences.
        e.done = true;
    }
    if (e.handle.done()) e.done = true;
}

bool Scheduler::ownerActive(const Entry& e) const {
    return e.owner->gameObject().activeInHierarchy();
}

void Scheduler::resumeFrame() {
    ++pass;
    const double game = engine.time.gameClock();
    const double real = engine.time.realtimeSinceStartup();
    const long frame = engine.time.frameCount();
    // Entries started during this pass are appended and not looked at until the next one.
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Each entry has its own heap allocation, so this reference survives the vector growing
        // when the resumed sequence starts another.
        Entry& e = *entries[i];
        if (e.done || !e.life->alive || e.passSuspended >= pass) continue;
        // The owner pointer is followed only after the life check above. An inactive owner holds
        // its sequences back but not their clocks: a wait that ran out meanwhile resumes in the
        // first pass after reactivation.
        if (!ownerActive(e)) continue;
        const auto& p = e.handle.promise();
        bool due = false;
        switch (p.waitKind) {
            case WaitKind::NextFrame: due = frame > e.frameSuspended; break;
            case WaitKind::GameSeconds: due = game >= p.wakeAt; break;
            case WaitKind::RealSeconds: due = real >= p.wakeAt; break;
            default: break;
        }
        if (due) resume(e);
    }
    sweep();
}

void Scheduler::resumeEndOfFrame() {
    ++pass;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = *entries[i];
        if (e.done || !e.life->alive || e.passSuspended >= pass) continue;
        if (!ownerActive(e)) continue;
        if (e.handle.promise().waitKind == WaitKind::EndOfFrame) resume(e);
    }
    sweep();
}

void Scheduler::killOwnedBy(const ObjectLife* life) {
    // Marking is enough to stop them: passes skip done entries even when the sweep has to wait
    // because a sequence is running.
    for (auto& e : entries)
        if (e->life.get() == life) e->done = true;
    sweep();
}

void Scheduler::sweep() {
    if (current) return;  // never free a coroutine while one is running
    auto it = std::remove_if(entries.begin(), entries.end(), [](const std::unique_ptr<Entry>& e) {
        if (e->done || !e->life->alive) {
            e->handle.destroy();
            return true;
        }
        return false;
    });
    entries.erase(it, entries.end());
}

}  // namespace dr
