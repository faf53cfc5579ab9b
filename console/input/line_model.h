// The line being edited, as a model: its text, the index of the cursor in
// it and the width it wraps at, and the editor's keys as actions on them.
// Each action says what changed, and the painter (the line editor) puts
// that on the screen; the model itself touches no console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/keys/key.h"

namespace console {

struct LineModel {
    std::string text;  // bytes 32..255
    size_t index = 0;  // 0..text.size()
    int width = 80;    // the view's columns
};

// What a key changed, for the painter.
struct LineChange {
    enum class Kind {
        None,    // nothing at all
        Move,    // the cursor moves by `move` cells
        Insert,  // `count` bytes were put in at `at` (the cursor was there)
        Remove,  // `count` bytes at `at` were taken out, the cursor moving by `move` first where `movesFirst`
        Beep,    // nothing to delete
    };
    Kind kind = Kind::None;
    int64_t move = 0;
    bool movesFirst = false;
    size_t at = 0;
    size_t count = 0;
};

// Applies `key` to `line`: always inserting, Tab to the next multiple of 8,
// Up and Down a row (`width` bytes) where the line has one, Esc emptying
// the line; Enter and keys it does not know change nothing.
LineChange applyKey(LineModel& line, Key key);

}  // namespace console
