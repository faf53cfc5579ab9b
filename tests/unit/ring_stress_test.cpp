// Pushes from a second thread against takes on the main thread: every code
// arrives once, in order, or was dropped as the oldest of a full ring.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/keys/key_ring.h"

using namespace console;

TEST(KeyRingStress, PushesFromAnotherThreadAgainstTakes) {
    Session session;  // an empty ring
    constexpr KeyCode kCount = 200000;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        for (KeyCode code = 1; code <= kCount; ++code) pushKey(code);
        done.store(true);
    });
    KeyCode last = 0;
    long taken = 0;
    for (;;) {
        KeyCode code;
        if (takeKey(code)) {
            ASSERT_GT(code, last) << "codes come out in order";
            last = code;
            ++taken;
        } else if (done.load()) {
            if (!ringHasKey()) break;
        }
    }
    pusher.join();
    EXPECT_EQ(last, kCount);
    EXPECT_GT(taken, 0);
}
