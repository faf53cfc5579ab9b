/*
 * Turns a double into "%g" text in the caller's buffer: formatNumber lays out the buffer and
 * checks the length, and convert makes the text.
 */
#include "console/output/number_text.h"

#include <cstdio>
#include <cstring>

namespace console {

namespace {

int convert(char* out, size_t room, int precision, double value) {
    switch (precision) {
    case 7: return std::snprintf(out, room, "%.7g", value);
    case 16: return std::snprintf(out, room, "%.16g", value);
    default: {
        char conversion[16];
        std::snprintf(conversion, sizeof conversion, "%%.%dg", precision);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        return std::snprintf(out, room, conversion, value);
#pragma GCC diagnostic pop
    }
    }
}

}  // namespace

const char* formatNumber(double value, int precision, bool leadingBlank, char* buffer) {
    char* text = leadingBlank ? buffer + 1 : buffer;
    // Beyond the digits, a sign, a point, an exponent such as e+308 and the terminator take 8
    // bytes: 7 digits need 15.
    int room = precision + 8;
    int length = convert(text, size_t(room), precision, value);
    if (length <= 0 || length >= room) {
        buffer[0] = '\0';
        return nullptr;
    }
    if (text[length - 1] == '.') text[--length] = '\0';
    // 2.5 comes back as " 2.5" from buffer, -2.5 from buffer + 1.
    if (leadingBlank && text[0] != '-') {
        buffer[0] = ' ';
        return buffer;
    }
    return text;
}

}  // namespace console
