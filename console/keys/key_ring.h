// The KeyRing: the key codes waiting for the line editor, shared with the
// thread that delivers console control notifications.
#pragma once

#include "console/session/session.h"

#include "console/keys/key.h"

namespace console {

// Every operation takes the ring's one lock.
void pushKey(KeyCode code);   // drops the oldest code when full
bool takeKey(KeyCode& code);  // false when empty
bool ringHasKey();
bool ringIsFull();

}  // namespace console
