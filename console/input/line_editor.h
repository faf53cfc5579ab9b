// The line editor: one answer typed at the console.
#pragma once

#include <string>

namespace console {

// Lets the user type one line at the cursor, always inserting; returns at
// Enter with the line's bytes (32..255), the cursor after the last character
// and the cursor's visibility as it was before.
std::string editLine();

}  // namespace console
