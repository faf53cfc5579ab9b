// The terminal backend's bytes, read from the far side of a pseudo-terminal:
// the shortest cursor moves, no move that would not move, visibility changes
// only where they show, and every cell byte as one code-page character.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "console/console_layer.h"
#include "console/output/writer.h"
#include "console/platform/terminal/code_page.h"
#include "console/platform/terminal/posix_link.h"
#include "tests/terminal_screen_check.h"
#include "tests/vt_screen.h"

using platform::CharCell;
using platform::Coord;
using platform::terminal::PosixTerminalConsole;
using platform::terminal::TerminalConsole;

namespace {

class TerminalOutputTest : public ::testing::Test {
protected:
    // A terminal of 20 x 5 with the usual modes: its driver turns LF into CR LF.
    void SetUp() override { start(""); }
    // The terminal answers the queries at start-up: `altModeReply` (none
    // when empty) before the cursor position, row 1, column 1.
    void start(const std::string& altModeReply) {
        struct winsize size = {5, 20, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        setenv("LANG", "C.UTF-8", 1);
        terminal = std::make_unique<PosixTerminalConsole>(slave, slave);
        ASSERT_TRUE(terminal->setConsoleMode(platform::Handle::Input, platform::kProcessedInput));
        std::string replies = altModeReply + "\x1b[1;1R";
        ASSERT_EQ(write(master, replies.data(), replies.size()), ssize_t(replies.size()));
        platform::ScreenBufferInfo info;
        ASSERT_TRUE(terminal->getScreenBufferInfo(info));
        EXPECT_EQ(info.size.x, 20);
        EXPECT_EQ(info.size.y, 5);
        EXPECT_EQ(sent(), "\x1b[?1036$p\x1b=\x1b[?1036h\x1b[6n");
    }
    void TearDown() override {
        terminal->shutdown();
        terminal.reset();
        close(master);
        close(slave);
    }

    // What reached the terminal since the last look: what comes until it
    // has been quiet for `quietMs`.
    std::string sent(int quietMs = 20) {
        std::string bytes;
        char buffer[4096];
        struct pollfd p = {master, POLLIN, 0};
        while (poll(&p, 1, quietMs) > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
        }
        return bytes;
    }
    void put(const std::string& text, int x, int y) {
        std::vector<CharCell> cells;
        for (unsigned char c : text) cells.push_back(CharCell{c, 7});
        terminal->writeOutput(cells.data(), int(cells.size()), Coord{int16_t(x), int16_t(y)});
    }
    void cursorTo(int x, int y) { terminal->setCursorPosition(Coord{int16_t(x), int16_t(y)}); }
    void resizeTo(int columns, int rows) {
        struct winsize size = {uint16_t(rows), uint16_t(columns), 0, 0};
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    }
    // What the terminal is sent while the program waits, until `redrawn`
    // (the erase of a redraw) is among it, or for at most two seconds.
    std::string sentUntilRedrawn(const std::string& redrawn = "\x1b[4H") {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (bytes.find(redrawn) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            terminal->waitForInput(50);
            bytes += sent(0);
        }
        return bytes + sent();
    }
    void visible(bool on) { terminal->setCursorInfo(platform::CursorInfo{25, on}); }

    int master = -1, slave = -1;
    std::unique_ptr<PosixTerminalConsole> terminal;
};

}  // namespace

TEST_F(TerminalOutputTest, CursorMovesTakeTheShortestSureForm) {
    put("ab", 0, 0);
    cursorTo(2, 0);
    terminal->flush();
    EXPECT_EQ(sent(), "ab") << "the cursor is already after the text";
    terminal->flush();
    EXPECT_EQ(sent(), "") << "nothing changed, nothing is written";

    const struct {
        const char* name;
        int x, y;
        const char* bytes;
    } moves[] = {
        {"start of the next row (the driver adds the CR)", 0, 1, "\r\n"},
        {"further along the row", 5, 1, "\x1b[2;6H"},
        {"a few cells back", 3, 1, "\b\b"},
        {"one row up", 3, 0, "\x1b[A"},
        {"start of the row", 0, 0, "\r"},
        {"anywhere else", 7, 4, "\x1b[5;8H"},
    };
    for (const auto& m : moves) {
        cursorTo(m.x, m.y);
        terminal->flush();
        EXPECT_EQ(sent(), m.bytes) << m.name;
    }
}

TEST_F(TerminalOutputTest, AfterTheLastColumnTheCursorIsPlacedAbsolutely) {
    put(std::string(20, 'x'), 0, 2);
    cursorTo(0, 3);
    terminal->flush();
    EXPECT_EQ(sent(), "\x1b[3;1H" + std::string(20, 'x') + "\x1b[4;1H") << "the terminal waits to wrap";
}

TEST_F(TerminalOutputTest, VisibilityIsSentOnlyWhereItShows) {
    visible(false);
    put("a", 0, 0);
    cursorTo(1, 0);
    visible(true);
    terminal->flush();
    EXPECT_EQ(sent(), "a") << "hidden and shown again within one batch";
    visible(false);
    terminal->flush();
    EXPECT_EQ(sent(), "\x1b[?25l");
    put("b", 1, 0);
    cursorTo(2, 0);
    visible(true);
    terminal->flush();
    EXPECT_EQ(sent(), "b\x1b[?25h");
}

// A row that a scroll moved out of the top but that was not sent yet when
// the terminal changed its size goes with the resize: after the terminal's
// screen is pushed into the history, at the new size, never for the old one.
TEST_F(TerminalOutputTest, RowsNotSentAtAResizeGoWithIt) {
    put("a", 0, 0);
    put("b", 0, 1);
    cursorTo(0, 4);
    terminal->flush();
    sent();
    terminal->scrollBuffer(platform::Rect{0, 1, 19, 4}, Coord{0, 0}, CharCell{' ', 7});  // "a" leaves the top
    resizeTo(20, 4);
    const std::string bytes = sentUntilRedrawn();
    const size_t redraw = bytes.find("\x1b[4H");
    ASSERT_NE(redraw, std::string::npos) << bytes;
    EXPECT_EQ(bytes.substr(0, redraw).find('\n'), std::string::npos) << "a line feed for the old size: " << bytes;
    EXPECT_NE(bytes.find('a', redraw), std::string::npos) << "the row that left: " << bytes;
}

// A window dragged by its edge: many sizes in a row, each held a moment.
// Keys typed meanwhile are read; the screen follows once, at the last size,
// and the terminal's screen goes to the history once.
TEST_F(TerminalOutputTest, ABurstOfResizesIsDrawnOnce) {
    put("Larghezza utile B[m]=?", 0, 0);
    cursorTo(22, 0);
    terminal->flush();
    sent();
    // A loaded machine may pause longer than the size must hold: then a
    // resize may rightly be drawn on its own, and only the end is checked.
    bool quick = true;
    auto last = std::chrono::steady_clock::now();
    std::string early;
    for (int rows = 6; rows <= 12; ++rows) {
        resizeTo(20, rows);
        terminal->waitForInput(0);  // the size is read at every wait
        ASSERT_EQ(write(master, "1", 1), 1);
        platform::InputRecord record;
        for (int i = 0; i < 100 && terminal->peekInput(record) != 1; ++i) terminal->waitForInput(5);
        ASSERT_EQ(terminal->readInput(record), 1) << "a key typed while the window is dragged";
        EXPECT_EQ(record.key.character, '1');
        early += sent(0);
        const auto now = std::chrono::steady_clock::now();
        quick = quick && now - last < std::chrono::milliseconds(60);
        last = now;
    }
    const std::string bytes = early + sentUntilRedrawn("\x1b[12H");
    size_t pushes = 0;  // line feeds from the bottom row, one for each row
    for (size_t at = bytes.find("H\r\n\r\n\r\n"); at != std::string::npos; at = bytes.find("H\r\n\r\n\r\n", at + 1))
        ++pushes;
    if (quick) {
        EXPECT_EQ(early, "") << "nothing is drawn before the size holds";
        EXPECT_EQ(pushes, 1u) << bytes;
    }
    platform::ScreenBufferInfo info;
    ASSERT_TRUE(terminal->getScreenBufferInfo(info));
    EXPECT_EQ(info.size.y, 12);
    EXPECT_EQ(info.size.x, 20);
    EXPECT_NE(bytes.find("Larghezza utile B[m]"), std::string::npos) << bytes;
}

// A program that ends before a new size has held still leaves its last
// screen drawn, at the size the terminal has.
TEST_F(TerminalOutputTest, TheEndDrawsAScreenHeldForAResize) {
    terminal->flush();
    sent();
    resizeTo(10, 4);
    terminal->waitForInput(0);
    put("PREMI INVIO PER USCIRE", 0, 0);
    cursorTo(0, 1);
    terminal->flush();
    terminal->shutdown();
    const std::string bytes = sent();
    EXPECT_NE(bytes.find("PREMI INVI"), std::string::npos) << bytes;
}

// A cursor that a flush hid is shown again at the end, before the keypad
// goes back to numeric.
TEST_F(TerminalOutputTest, TheEndShowsACursorAFlushHid) {
    visible(false);
    terminal->flush();
    EXPECT_EQ(sent(), "\x1b[?25l");
    terminal->shutdown();
    EXPECT_EQ(sent(), "\x1b[?25h\x1b>");
}

TEST_F(TerminalOutputTest, RowsKnownBlankAreNotBlankedAgain) {
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 4; y >= 0; --y) terminal->fillCharacter(' ', 20, Coord{0, int16_t(y)});
    cursorTo(0, 0);
    terminal->flush();
    EXPECT_EQ(sent(), "\x1b[K\r\n\x1b[K\r\n\x1b[K\r\n\x1b[K\r\n\x1b[K\x1b[1;1H") << "once";
    for (int y = 0; y < 5; ++y) terminal->fillCharacter(' ', 20, Coord{0, int16_t(y)});
    terminal->flush();
    EXPECT_EQ(sent(), "");
}

TEST_F(TerminalOutputTest, CellsShowAsCodePageCharacters) {
    put("\x8a\x1b\x07\xf0", 0, 0);
    cursorTo(4, 0);
    terminal->flush();
    // è, then the console's glyphs for ESC and BEL, and U+2010 for the soft hyphen.
    EXPECT_EQ(sent(), "\xc3\xa8\xe2\x86\x90\xe2\x80\xa2\xe2\x80\x90");
}

TEST_F(TerminalOutputTest, TheWholeScreenScrollsWithLineFeedsAtItsBottom) {
    put("top", 0, 0);
    terminal->flush();
    terminal->scrollBuffer(platform::Rect{0, 2, 19, 4}, Coord{0, 0}, CharCell{' ', 7});
    cursorTo(0, 4);
    terminal->flush();
    EXPECT_EQ(sent(), "top\r\x1b[5;1H\r\n\r\n");
}

// A long answer being edited: every key rewrites the line from the cursor
// on, and the screen scrolls under it many times over. Each row that leaves
// the top reaches the terminal's history once, as it was when it left; rows
// rewritten on the screen before the bytes go out are sent once.
// Past the history's limit for one render (32 000 cells, here 1 600 rows)
// the rows go on moving up on the screen without reaching the history, and
// no other row takes their place there.
TEST_F(TerminalOutputTest, RowsThatScrollAwayReachTheHistoryOnce) {
    platform::installConsole(terminal.get());
    for (int keys : {20, 100}) {
        SCOPED_TRACE(keys);
        console::ConsoleLayer layer;
        terminal->fillCharacter(' ', 100, Coord{0, 0});
        terminal->setCursorPosition(Coord{0, 0});
        terminal->flush();
        sent();
        vt::Screen model(20, 5, true);
        std::string written;
        for (int key = 0; key < keys; ++key) {
            std::string tail;
            for (int i = 0; i < 1000; ++i) tail += char('0' + (key + i) % 10);
            console::writeConsole(tail.data(), tail.size(), 0);
            written += tail;
        }
        // The terminal is read while the flush writes, as a terminal would.
        auto reader = std::async(std::launch::async, [this] { return sent(2000); });
        terminal->flush();
        std::string bytes = reader.get();
        model.feed(bytes);
        EXPECT_EQ(screen_check::compare(terminal->screen(), model, true), "");
        const size_t scrolled = written.size() / 20 - 5;
        const size_t kept = std::min(scrolled, size_t(platform::terminal::TerminalScreen::kHistoryCells / 20));
        ASSERT_EQ(model.scrollback().size(), kept);
        for (size_t y = 0; y < kept; ++y) {
            const std::vector<uint32_t>& row = model.scrollback()[y];
            ASSERT_EQ(std::string(row.begin(), row.end()), written.substr(y * 20, 20)) << "history row " << y;
        }
        EXPECT_LE(bytes.size(), kept * 36 + 200)
            << "each row that reaches the history once, with a move and a line feed";
    }
    platform::installConsole(nullptr);
}

// What a console made for a fresh terminal of 20 x 5 sends for `draw`; its
// input is not a terminal, so that the input's mode is not touched.
std::string sentByAFreshTerminal(void (*prepare)(int slave), void (*draw)(TerminalConsole& terminal)) {
    struct winsize size = {5, 20, 0, 0};
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "no pseudo-terminal";
    prepare(slave);
    int noInput = ::open("/dev/null", O_RDONLY);
    {
        PosixTerminalConsole terminal(noInput, slave);
        draw(terminal);
        terminal.flush();
    }
    char bytes[64];
    ssize_t n = read(master, bytes, sizeof bytes);
    close(noInput);
    close(master);
    close(slave);
    return std::string(bytes, size_t(std::max<ssize_t>(n, 0)));
}

TEST(TerminalOutput, WithoutOutputProcessingTheNextRowTakesCrLf) {
    auto noOutputProcessing = [](int slave) {
        struct termios mode;
        tcgetattr(slave, &mode);
        mode.c_oflag &= tcflag_t(~OPOST);
        tcsetattr(slave, TCSANOW, &mode);
    };
    auto draw = [](TerminalConsole& terminal) {
        CharCell a{'a', 7};
        terminal.writeOutput(&a, 1, Coord{0, 0});
        terminal.setCursorPosition(Coord{0, 1});
    };
    EXPECT_EQ(sentByAFreshTerminal(noOutputProcessing, draw), "\x1b[1;1Ha\r\n");
}

// The keypad goes back to numeric; the Alt mode (1036) is switched off only
// where the terminal said it had it off, and nothing of the replies is
// taken as keys.
TEST_F(TerminalOutputTest, RestoringPutsBackHowKeysAreReported) {
    const struct {
        const char* name;
        const char* reply;
        const char* restore;
    } cases[] = {
        {"no reply", "", "\x1b>"},
        {"on", "\x1b[?1036;1$y", "\x1b>"},
        {"off", "\x1b[?1036;2$y", "\x1b>\x1b[?1036l"},
        {"on for good", "\x1b[?1036;3$y", "\x1b>"},
        {"off for good", "\x1b[?1036;4$y", "\x1b>\x1b[?1036l"},
        {"not known", "\x1b[?1036;0$y", "\x1b>"},
    };
    for (const auto& c : cases) {
        TearDown();
        start(c.reply);
        platform::InputRecord record;
        EXPECT_EQ(terminal->peekInput(record), 0) << c.name;
        sent();
        terminal->shutdown();
        EXPECT_EQ(sent(), c.restore) << c.name;
    }
}

TEST(TerminalLocale, UnicodeIsToldFromTheLocaleOrItsName) {
    for (auto [name, utf8] : {std::pair{"it_IT.UTF-8", true},
                              {"C.utf8", true},
                              {"en_US.UTF-8@euro", true},
                              {"de_DE.utf-8", true},
                              {"C", false},
                              {"POSIX", false},
                              {"", false},
                              {"it_IT.ISO-8859-1", false},
                              {"it_IT@euro", false},
                              {"x.UTF-16", false}})
        EXPECT_EQ(platform::terminal::localeNameIsUtf8(name), utf8) << name;

    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    } environments[] = {
        {nullptr, nullptr, "xx_XX.UTF-8", true},  // not installed: its name says it
        {nullptr, nullptr, "C.UTF-8", true},     {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "C", false},          {"C", nullptr, "xx_XX.UTF-8", false},  // LC_ALL comes first
        {nullptr, "xx_XX.UTF-8", "C", true},     {"", "", "xx_XX.UTF-8", true},         // empty variables do not count
    };
    for (const auto& e : environments) {
        auto set = [](const char* variable, const char* value) {
            if (value)
                setenv(variable, value, 1);
            else
                unsetenv(variable);
        };
        set("LC_ALL", e.lcAll);
        set("LC_CTYPE", e.lcCtype);
        set("LANG", e.lang);
        EXPECT_EQ(platform::terminal::localeIsUtf8(), e.utf8)
            << (e.lcAll ? e.lcAll : "-") << " " << (e.lcCtype ? e.lcCtype : "-") << " " << (e.lang ? e.lang : "-");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
}

// Outside UTF-8 a byte of the code page that is not printable ASCII shows
// as "?": one cell, whatever the terminal's own character set.
TEST(TerminalOutput, WithoutUnicodeEveryByteIsOnePrintableCharacter) {
    setenv("LANG", "C", 1);
    auto draw = [](TerminalConsole& terminal) {
        std::vector<CharCell> cells;
        for (unsigned char c : std::string("a\x8a\x9b\x1b\x7f"
                                           "b"))
            cells.push_back(CharCell{c, 7});
        terminal.writeOutput(cells.data(), int(cells.size()), Coord{0, 0});
        terminal.setCursorPosition(Coord{6, 0});
    };
    std::string sent = sentByAFreshTerminal([](int) {}, draw);
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(sent, "\x1b[1;1Ha????b");
}

// A wait for input has no time limit: what the signal thread notes (a
// resize, a return from a stop) ends it.
TEST_F(TerminalOutputTest, ANoteFromTheSignalThreadEndsAWait) {
    for (auto note : {&TerminalConsole::noteResize, &TerminalConsole::requestRedraw}) {
        auto waited = std::async(std::launch::async, [&] { terminal->waitForInput(platform::kWaitUntilInput); });
        std::thread([&] { ((*terminal).*note)(); }).join();
        EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        waited.wait();
    }
}

// A terminal whose other side has gone reads 0 bytes: that is the end of
// the input, whatever an earlier call left in errno (EAGAIN from a read
// that found nothing yet, EINTR), never "nothing yet".
TEST(PosixLinkTake, AReadOfNothingIsTheEndWhateverErrnoHeld) {
    for (int stale : {0, EAGAIN, EINTR}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        platform::terminal::PosixLink link(ends[0], ends[0]);
        ASSERT_EQ(write(ends[1], "7", 1), 1);
        char bytes[8];
        EXPECT_EQ(link.take(bytes, sizeof bytes), 1);
        EXPECT_EQ(link.take(bytes, sizeof bytes), 0) << "nothing yet, the writer is still there";
        close(ends[1]);
        errno = stale;
        EXPECT_EQ(link.take(bytes, sizeof bytes), -1) << "errno " << stale;
        close(ends[0]);
    }
}
