// The key source: console key events become KeyCodes in the KeyRing.
#pragma once

#include <optional>
#include <string>

#include "console/keys/key_ring.h"
#include "console/platform/platform.h"

namespace console {

// Takes in the pending console input, then tells whether a code waits.
bool keyAvailable();
// Takes in the pending console input, then the oldest code as text: empty
// when none; one byte for 0..255; 255 and the extended byte for an
// extended key. Never waits.
std::string readKeyText();

void pollConsoleInput();
void handleKeyEvent(const platform::KeyEvent& event);
std::optional<KeyCode> translateKeyEvent(const platform::KeyEvent& press);
bool consoleCtrlHandler(uint32_t ctrlType);
// What every notification does before anything else, since it may end the
// program (the output's last steps).
void setEndingSteps(void (*steps)());
// Registers consoleCtrlHandler with the console, once; taking the standard
// handles does it.
void registerCtrlHandler();

}  // namespace console
