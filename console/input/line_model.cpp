/*
 * Edits the text and cursor index in place for one key, then describes the edit as a LineChange
 * through small builder functions. The cases keep the index within 0..text.size(), and a cursor
 * step that would leave that range changes nothing. Moves count one cell per byte, negative
 * towards the start.
 */
#include "console/input/line_model.h"

namespace console {

namespace {

LineChange moved(int64_t cells) { return {LineChange::Kind::Move, cells, false, 0, 0}; }

LineChange inserted(LineModel& line, const std::string& bytes) {
    const size_t at = line.index;
    line.text.insert(at, bytes);
    line.index += bytes.size();
    return {LineChange::Kind::Insert, 0, false, at, bytes.size()};
}

LineChange removed(LineModel& line, size_t at, size_t count, bool movesFirst, int64_t move) {
    line.text.erase(at, count);
    return {LineChange::Kind::Remove, move, movesFirst, at, count};
}

}  // namespace

LineChange applyKey(LineModel& line, Key key) {
    const size_t len = line.text.size(), width = size_t(line.width);
    size_t& idx = line.index;
    switch (key) {
    case Key::Backspace:
        if (idx == 0) return {};
        --idx;
        return removed(line, idx, 1, true, -1);
    // From index 10 this adds 8 - 2 = 6 spaces, reaching 16; at a multiple of 8 it adds a full 8.
    case Key::Tab: return inserted(line, std::string(8 - idx % 8, ' '));
    case Key::Enter:
    case Key::LineFeed: return {};
    case Key::Escape: {
        const int64_t back = -int64_t(idx);
        idx = 0;
        if (len == 0) return moved(back);
        return removed(line, 0, len, true, back);
    }
    case Key::Home: {
        const int64_t back = -int64_t(idx);
        idx = 0;
        return moved(back);
    }
    case Key::Up:
        if (idx < width) return {};
        idx -= width;
        return moved(-int64_t(width));
    case Key::Left:
        if (idx == 0) return {};
        --idx;
        return moved(-1);
    case Key::Right:
        if (idx >= len) return {};
        ++idx;
        return moved(1);
    case Key::End: {
        const int64_t ahead = int64_t(len - idx);
        idx = len;
        return moved(ahead);
    }
    case Key::Down:
        // The end itself is a valid target: at width 80 and length 100, index 20 moves to 100 and
        // 21 stays.
        if (idx + width > len) return {};
        idx += width;
        return moved(int64_t(width));
    case Key::Delete:
        if (idx == len) return {LineChange::Kind::Beep, 0, false, 0, 0};
        return removed(line, idx, 1, false, 0);
    default:
        // Extended keys without a case here, such as AltF4, and control codes below 32 are
        // dropped.
        if (!isCharacter(key) || codeOf(key) < 32) return {};
        return inserted(line, std::string(1, char(codeOf(key))));
    }
}

}  // namespace console
