// The KeyRing: the key codes waiting for the line editor, shared with the
// thread that delivers console control notifications.
#pragma once

#include "console/keys/key.h"

namespace console {


inline constexpr int kRingSlots = 512;  // holds at most 511 codes

// Every operation takes the ring's one lock.
void pushKey(KeyCode code);   // drops the oldest code when full
bool takeKey(KeyCode& code);  // false when empty
bool ringHasKey();
bool ringIsFull();
void clearKeyRing();

}  // namespace console
