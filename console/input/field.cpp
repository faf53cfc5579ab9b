#include "console/input/field.h"

#include <cstdlib>

#include "console/input/input_source.h"

namespace console {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }

// After a CR: a following LF belongs to it; anything else is given back.
void finishCarriageReturn() {
    int after = nextChar();
    if (after != '\n') putBackChar(after);
}

// What follows a field that ended on `c` (not stored): blanks and tabs are
// passed over, one separator is used up, anything else begins the next field.
void endField(int c) {
    while (isBlank(c)) c = nextChar();
    if (c == '\r')
        finishCarriageReturn();
    else if (c != '\n' && c != ',')
        putBackChar(c);
}

// Bits of an unsigned value of `bits` width, read as a signed integer.
int64_t asSigned(uint64_t value, int bits) {
    if (bits == 32) return int32_t(uint32_t(value));
    return int64_t(value);
}

// strtoul / strtoull semantics in base 10, modulo 2^bits.
uint64_t decimalDigits(const char* text, int length, int bits) {
    int i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = radixDigits(text + i, length - i, 10, bits);
    if (negative) value = 0 - value;
    return bits == 32 ? uint32_t(value) : value;
}

int64_t textToInteger(const char* text, int length, int bits) {
    while (length > 0 && *text == ' ') {
        ++text;
        --length;
    }
    if (length == 0) return 0;
    if (length >= 2 && text[0] == '&') {
        int base = 8;
        int skip = 1;
        switch (text[1]) {
        case 'H':
        case 'h':
            base = 16;
            skip = 2;
            break;
        case 'O':
        case 'o':
            base = 8;
            skip = 2;
            break;
        case 'B':
        case 'b':
            base = 2;
            skip = 2;
            break;
        default: break;
        }
        return asSigned(radixDigits(text + skip, length - skip, base, bits), bits);
    }
    return asSigned(decimalDigits(text, length, bits), bits);
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

}  // namespace

void scanField(Field& field) {
    field = Field{};
    bool inQuotes = false, ampersand = false;
    int c;
    do c = nextChar();
    while (isBlank(c));
    if (c == kEndOfInput) {
        field.atEnd = true;
        return;
    }
    for (;;) {
        if (c == kEndOfInput) break;
        if (isBlank(c) && !inQuotes) break;
        if (c == '\n') return;
        if (c == '\r') {
            finishCarriageReturn();
            return;
        }
        if (c == ',' && !inQuotes) return;
        if (c == '"' && (inQuotes || field.length == 0)) {
            inQuotes = !inQuotes;
            c = nextChar();
            continue;
        }
        if (c == '&') ampersand = true;
        field.typed[field.typedLength++] = char(c);
        if (!ampersand && (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            field.realNumber = true;
            if (c == 'D') c = 'E';
            if (c == 'd') c = 'e';
        }
        field.text[field.length++] = char(c);
        c = nextChar();
        if (field.length == kFieldCapacity) break;
    }
    endField(c);
}

uint64_t radixDigits(const char* text, int length, int base, int bits) {
    uint64_t value = 0;
    for (int i = 0; i < length && digitValue(text[i]) < base; ++i)
        value = value * uint64_t(base) + uint64_t(digitValue(text[i]));
    return bits == 32 ? uint32_t(value) : value;
}

int32_t textToInt32(const char* text, int length) { return int32_t(textToInteger(text, length, 32)); }

int64_t textToInt64(const char* text, int length) { return textToInteger(text, length, 64); }

// strtof, and a positive zero where no number begins the text: some C
// libraries give the sign of "-" alone (or of "-e") to the zero.
float textToSingle(const char* text) {
    char* end = nullptr;
    float value = std::strtof(text, &end);
    return end == text ? 0.0f : value;
}

float fieldValue(const Field& field) {
    if (field.realNumber) return textToSingle(field.text);
    if (field.length <= 9) return float(textToInt32(field.text, field.length));
    if (field.length <= 18 || field.text[0] == '&') return float(textToInt64(field.text, field.length));
    return textToSingle(field.text);
}

}  // namespace console
