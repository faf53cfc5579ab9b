/*
 * Queues key codes in arrival order in a circular buffer, where read marks the oldest code, write
 * the next free slot, and equal indexes mean empty.
 */
#include "console/keys/key_ring.h"

#include <mutex>

#include "console/session/session.h"

namespace console {

namespace {

// This session's state.
KeyRing& ring() { return session().ring; }

}  // namespace

void pushKey(KeyCode code) {
    std::lock_guard<std::mutex> hold(ring().lock);
    ring().slots[ring().write] = code;
    int next = (ring().write + 1) % kRingSlots;
    // Without this step a push into a full ring would leave equal indexes and look empty; one slot
    // therefore stays unused.
    if (next == ring().read) ring().read = (ring().read + 1) % kRingSlots;
    ring().write = next;
}

bool takeKey(KeyCode& code) {
    std::lock_guard<std::mutex> hold(ring().lock);
    if (ring().read == ring().write) return false;
    code = ring().slots[ring().read];
    ring().read = (ring().read + 1) % kRingSlots;
    return true;
}

bool ringHasKey() {
    std::lock_guard<std::mutex> hold(ring().lock);
    return ring().read != ring().write;
}

bool ringIsFull() {
    std::lock_guard<std::mutex> hold(ring().lock);
    return (ring().write + 1) % kRingSlots == ring().read;
}

}  // namespace console
