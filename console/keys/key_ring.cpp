#include "console/keys/key_ring.h"

#include <mutex>

namespace console {

namespace {

struct KeyRing {
    std::mutex lock;
    KeyCode slots[kRingSlots] = {};
    int read = 0;
    int write = 0;
};
KeyRing ring;

}  // namespace

void pushKey(KeyCode code) {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.slots[ring.write] = code;
    int next = (ring.write + 1) % kRingSlots;
    if (next == ring.read) ring.read = (ring.read + 1) % kRingSlots;
    ring.write = next;
}

bool takeKey(KeyCode& code) {
    std::lock_guard<std::mutex> hold(ring.lock);
    if (ring.read == ring.write) return false;
    code = ring.slots[ring.read];
    ring.read = (ring.read + 1) % kRingSlots;
    return true;
}

bool ringHasKey() {
    std::lock_guard<std::mutex> hold(ring.lock);
    return ring.read != ring.write;
}

bool ringIsFull() {
    std::lock_guard<std::mutex> hold(ring.lock);
    return (ring.write + 1) % kRingSlots == ring.read;
}

void clearKeyRing() {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.read = ring.write = 0;
}

}  // namespace console
