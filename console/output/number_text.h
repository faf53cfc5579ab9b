// Number display: "%.7g" with a leading blank for values that are not negative.
#pragma once

namespace console {

// Converts `value` with `precision` significant digits into `buffer`, which
// holds at least precision + 9 bytes. Returns the text (inside `buffer`),
// or nullptr when it did not fit.
const char* formatNumber(double value, int precision, bool leadingBlank, char* buffer);

}  // namespace console
