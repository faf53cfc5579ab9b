// The console layer's standard handles.
#pragma once

#include "console/platform/platform.h"

namespace console {

// The standard handles, taken together at the first call of either. When
// standard input is a console, taking them switches on processed input;
// taking them also registers the console control handler.
platform::Handle consoleInputHandle();
platform::Handle consoleOutputHandle();
// Whether each is a console, as the console said when they were taken.
bool consoleInputIsConsole();
bool consoleOutputIsConsole();

}  // namespace console
