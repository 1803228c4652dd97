#pragma once
// Keeps every running timed sequence and resumes it when its wait is over.
#include "platform/sequence.hpp"

#include <memory>
#include <vector>

namespace dr {

class Component;
class Engine;
struct ObjectLife;

class Scheduler {
public:
    explicit Scheduler(Engine& engine) : engine(engine) {}
    ~Scheduler();

    // Runs the sequence at once up to its first wait, then keeps it.
    void start(Component& owner, Sequence seq);
    // Step 5 of the frame: next-frame waits and due game- and real-time waits.
    void resumeFrame();
    // Step 7: end-of-frame waits.
    void resumeEndOfFrame();
    // Ends every sequence owned by a component of the object being removed.
    void killOwnedBy(const ObjectLife* life);
    std::size_t running() const { return entries.size(); }

    void suspended(Sequence::Handle h, WaitKind kind, double seconds);

private:
    struct Entry {
        Sequence::Handle handle;
        Component* owner;
        std::shared_ptr<ObjectLife> life;
        long frameSuspended = 0;     // a next-frame wait resumes in a later frame
        std::uint64_t passSuspended = 0;  // no wait resumes in the pass that began it
        bool done = false;
    };
    void resume(Entry& e);
    void sweep();
    bool ownerActive(const Entry& e) const;

    Engine& engine;
    std::vector<std::unique_ptr<Entry>> entries;
    Entry* current = nullptr;
    std::uint64_t pass = 1;
};

}  // namespace dr
