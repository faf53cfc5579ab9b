// A model of a VT terminal's screen, kept from the bytes a program sends it:
// UTF-8 characters in cells, the cursor with xterm's pending wrap (after the
// last column the cursor stays on it until the next character wraps), line
// feeds that scroll at the bottom margin, and the controls and sequences
// the terminal backend uses:
//   CR, LF (CR LF where the driver adds the CR), BS, BEL;
//   ESC = and ESC > (keypad modes);
//   CSI r;c H (CUP), CSI n A (CUU), CSI K (EL to the end of the row),
//   CSI 2 J (ED, all), CSI t;b r (DECSTBM, homes the cursor),
//   CSI ? 25 h/l (DECTCEM), CSI ? 1036 h/l, CSI 6 n (DSR) and
//   CSI ? 1036 $ p (DECRQM), neither answered.
// Anything else is an error, kept in `error`, so that a test sees a byte
// the backend should not have sent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vt {

class Screen {
public:
    // What a cell holds before anybody writes it.
    static constexpr uint32_t kUnwritten = 0xFFFFFFFF;

    Screen(int columns, int rows, bool lineFeedReturns)
        : columns_(columns),
          rows_(rows),
          lineFeedReturns_(lineFeedReturns),
          bottom_(rows - 1),
          cells_(size_t(columns) * size_t(rows), kUnwritten) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cursorX() const { return x_; }
    int cursorY() const { return y_; }
    bool cursorVisible() const { return visible_; }
    uint32_t cell(int x, int y) const { return cells_[size_t(y) * size_t(columns_) + size_t(x)]; }
    // Rows that left the top of the whole screen, oldest first.
    const std::vector<std::vector<uint32_t>>& scrollback() const { return scrollback_; }
    int bells = 0;
    std::string error;

    void place(int x, int y) {
        x_ = x;
        y_ = y;
        wrapPending_ = false;
    }

    // A terminal that changes size keeps its cells from the top-left corner.
    void resize(int columns, int rows) {
        std::vector<uint32_t> cells(size_t(columns) * size_t(rows), kUnwritten);
        for (int y = 0; y < std::min(rows, rows_); ++y)
            for (int x = 0; x < std::min(columns, columns_); ++x)
                cells[size_t(y) * size_t(columns) + size_t(x)] = cell(x, y);
        cells_ = std::move(cells);
        columns_ = columns;
        rows_ = rows;
        top_ = 0;
        bottom_ = rows - 1;
        place(std::min(x_, columns - 1), std::min(y_, rows - 1));
    }

    void feed(const std::string& bytes) {
        for (unsigned char b : bytes) take(b);
    }

private:
    void take(unsigned char b) {
        if (escape_ == Escape::Csi) return csiByte(b);
        if (escape_ == Escape::Esc) {
            escape_ = Escape::None;
            if (b == '[') {
                escape_ = Escape::Csi;
                parameters_.clear();
            } else if (b != '=' && b != '>') {
                fail("ESC " + std::string(1, char(b)));
            }
            return;
        }
        if (utf8Left_ > 0) {
            if ((b & 0xC0) != 0x80) return fail("a broken UTF-8 sequence");
            codePoint_ = (codePoint_ << 6) | (b & 0x3F);
            if (--utf8Left_ == 0) print(codePoint_);
            return;
        }
        switch (b) {
        case 0x1B: escape_ = Escape::Esc; return;
        case '\r': place(0, y_); return;
        case '\n':
            lineFeed();
            if (lineFeedReturns_) x_ = 0;
            wrapPending_ = false;
            return;
        case '\b': place(std::max(0, x_ - 1), y_); return;
        case '\a': ++bells; return;
        default: break;
        }
        if (b < 0x20 || b == 0x7F) return fail("control byte " + std::to_string(b));
        if (b < 0x80) return print(b);
        if (b >= 0xC2 && b <= 0xDF)
            utf8Left_ = 1, codePoint_ = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            utf8Left_ = 2, codePoint_ = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            utf8Left_ = 3, codePoint_ = b & 0x07;
        else
            fail("byte " + std::to_string(b) + " outside UTF-8");
    }

    void print(uint32_t c) {
        if (wrapPending_) {
            x_ = 0;
            lineFeed();
            wrapPending_ = false;
        }
        cells_[size_t(y_) * size_t(columns_) + size_t(x_)] = c;
        if (x_ == columns_ - 1)
            wrapPending_ = true;
        else
            ++x_;
    }

    void lineFeed() {
        if (y_ == bottom_)
            scrollUp();
        else if (y_ < rows_ - 1)
            ++y_;
    }

    void scrollUp() {
        auto row = [this](int y) { return cells_.begin() + ptrdiff_t(y) * columns_; };
        if (top_ == 0 && bottom_ == rows_ - 1) scrollback_.emplace_back(row(0), row(1));
        std::copy(row(top_ + 1), row(bottom_ + 1), row(top_));
        std::fill(row(bottom_), row(bottom_ + 1), uint32_t(' '));
    }

    void csiByte(unsigned char b) {
        if ((b >= '0' && b <= '9') || b == ';' || b == '?' || b == '$') {
            parameters_ += char(b);
            if (parameters_.size() > 16) fail("a long CSI");
            return;
        }
        escape_ = Escape::None;
        const std::string p = parameters_;
        int first = 0, second = 0;
        size_t semicolon = p.find(';');
        bool question = !p.empty() && p[0] == '?';
        std::string digits = question ? p.substr(1) : p;
        if (!digits.empty() && digits != ";") {
            first = std::atoi(digits.c_str());
            if (semicolon != std::string::npos) second = std::atoi(p.c_str() + semicolon + 1);
        }
        if (b == 'H' && !question) {
            place(std::clamp(std::max(second, 1) - 1, 0, columns_ - 1),
                  std::clamp(std::max(first, 1) - 1, 0, rows_ - 1));
        } else if (b == 'A' && !question && semicolon == std::string::npos) {
            int limit = y_ >= top_ ? top_ : 0;
            place(x_, std::max(limit, y_ - std::max(first, 1)));
        } else if (b == 'K' && p.empty()) {
            std::fill(cells_.begin() + ptrdiff_t(y_) * columns_ + x_, cells_.begin() + ptrdiff_t(y_ + 1) * columns_,
                      uint32_t(' '));
            wrapPending_ = false;
        } else if (b == 'J' && p == "2") {
            std::fill(cells_.begin(), cells_.end(), uint32_t(' '));
        } else if (b == 'r' && !question) {
            int top = p.empty() ? 1 : std::max(first, 1), bottom = p.empty() ? rows_ : std::min(second, rows_);
            if (top >= bottom) return fail("a scroll region of one row or none");
            top_ = top - 1;
            bottom_ = bottom - 1;
            place(0, 0);
        } else if ((b == 'h' || b == 'l') && (p == "?25" || p == "?1036")) {
            if (p == "?25") visible_ = b == 'h';
        } else if ((b == 'n' && p == "6") || (b == 'p' && p == "?1036$")) {
        } else {
            fail("CSI " + p + std::string(1, char(b)));
        }
    }

    void fail(const std::string& what) {
        if (error.empty()) error = what;
    }

    enum class Escape { None, Esc, Csi };
    int columns_, rows_;
    bool lineFeedReturns_;
    int top_ = 0, bottom_;
    std::vector<uint32_t> cells_;
    std::vector<std::vector<uint32_t>> scrollback_;
    int x_ = 0, y_ = 0;
    bool wrapPending_ = false;
    bool visible_ = true;
    Escape escape_ = Escape::None;
    std::string parameters_;
    int utf8Left_ = 0;
    uint32_t codePoint_ = 0;
};

}  // namespace vt
