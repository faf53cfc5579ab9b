// The whole transcript at a real terminal against the in-memory console.
//
// Each case is a random dialogue typed with random editing keys (Home,
// End, the arrows, Backspace, Delete, Esc, Tab, long answers) at a random
// size, seeded. The dialogue first runs on an in-memory console that keeps
// the rows leaving its top, as a terminal's history does; that run chooses
// the keys (it sees which prompt is asked) and notes the screen and the
// cursor at every wait. Then the program runs in tmux, the same keys go in
// batch by batch, each once the screen is the one noted before it, and at
// the last pause the terminal's whole transcript, history and screen
// (`capture-pane -p -S -`), must be the in-memory console's, row for row.
//   transcript_test PROGRAM [CASES] [SEED] [--jobs N]
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "check/grit_chamber.h"
#include "console/console_layer.h"
#include "console/platform/memory_console.h"
#include "console/platform/terminal/code_page.h"
#include "console/platform/us_keyboard.h"

namespace {

using Rows = std::vector<std::string>;

// A key as both sides know it: tmux's name for it and the console's event.
enum class Key { Character, Enter, Home, End, Left, Right, Up, Down, Backspace, Delete, Escape, Tab, Resize };

struct Press {
    Key key;
    char character = 0;
    int columns = 0, rows = 0;  // of a resize, which goes alone in its batch
};
using Batch = std::vector<Press>;

struct Screen {
    Rows rows;  // the visible rows, trailing blanks cut, in UTF-8
    int x = 0, y = 0;
    bool operator==(const Screen& o) const { return rows == o.rows && x == o.x && y == o.y; }
};

struct Case {
    std::string name;   // of a scripted case
    std::string shown;  // printed on the terminal before the program
    unsigned long seed = 0;
    int columns = 0, rows = 0;
    std::vector<Batch> batches;
    std::vector<Screen> before;  // the screen before each batch, and at the end
    Rows transcript;             // history and screen at the last pause
    // After a resize only the screens are compared: terminals differ in
    // what a resize does to the history (tmux rewraps it, and keeps what a
    // clear erases).
    bool resized = false;
};

// --- the in-memory side --------------------------------------------------

platform::KeyEvent eventOf(const Press& p) {
    auto key = [](uint16_t vk, uint16_t scan, uint8_t character, bool enhanced = false) {
        return enhanced ? platform::usGreyKeyPress(vk, scan) : platform::usKeyPress(vk, scan, character);
    };
    switch (p.key) {
    case Key::Character: return platform::usCharacterPress(uint8_t(p.character));
    case Key::Enter: return key(platform::kVkReturn, 28, 13);
    case Key::Home: return key(platform::kVkHome, 71, 0, true);
    case Key::End: return key(platform::kVkEnd, 79, 0, true);
    case Key::Left: return key(platform::kVkLeft, 75, 0, true);
    case Key::Right: return key(platform::kVkRight, 77, 0, true);
    case Key::Up: return key(platform::kVkUp, 72, 0, true);
    case Key::Down: return key(platform::kVkDown, 80, 0, true);
    case Key::Backspace: return key(platform::kVkBack, 14, 8);
    case Key::Delete: return key(platform::kVkDelete, 83, 0, true);
    case Key::Escape: return key(platform::kVkEscape, 1, 27);
    case Key::Tab: return key(platform::kVkTab, 15, 9);
    case Key::Resize: break;
    }
    return {};
}

std::string utf8(const std::string& bytes) {
    std::string text;
    for (unsigned char b : bytes) platform::terminal::appendUtf8(text, platform::terminal::glyphOfByte(b));
    return text;
}

Screen screenOf(const platform::MemoryConsole& con) {
    Screen s;
    for (const std::string& row : con.windowRows()) s.rows.push_back(utf8(row));
    s.x = con.cursor().x;
    s.y = con.cursor().y;
    return s;
}

Rows lines(const std::string& text) {
    Rows rows;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    if (start < text.size()) rows.push_back(text.substr(start));
    return rows;
}

void trimEnd(Rows& rows) {
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
}

// The line being typed, as the editor keeps it: enough to know whether Esc
// will show (it must, for the terminal side to know when it was taken).
struct Line {
    std::string text;
    size_t idx = 0;

    void press(const Press& p, size_t width) {
        switch (p.key) {
        case Key::Character: text.insert(idx++, 1, p.character); break;
        case Key::Tab: {
            size_t n = 8 - idx % 8;
            text.insert(idx, n, ' ');
            idx += n;
            break;
        }
        case Key::Home: idx = 0; break;
        case Key::End: idx = text.size(); break;
        case Key::Left: idx -= idx > 0; break;
        case Key::Right: idx += idx < text.size(); break;
        case Key::Up: idx -= idx >= width ? width : 0; break;
        case Key::Down: idx += idx + width <= text.size() ? width : 0; break;
        case Key::Backspace:
            if (idx > 0) text.erase(--idx, 1);
            break;
        case Key::Delete:
            if (idx < text.size()) text.erase(idx, 1);
            break;
        case Key::Escape: text.clear(), idx = 0; break;
        case Key::Enter:
        case Key::Resize: break;
        }
    }
};

Batch typed(const std::string& text, bool enter = false) {
    Batch b;
    for (char c : text) b.push_back(Press{Key::Character, c});
    if (enter) b.push_back(Press{Key::Enter});
    return b;
}

enum class Prompt { Inflow, Velocity, Width, Height, Diameter, Weight, Pause, LastPause };

// The prompt being asked: the one named last in the transcript so far (its
// rows joined, so that a prompt wrapped over two rows is found).
Prompt askedPrompt(const platform::MemoryConsole& con) {
    std::string all;
    for (const std::string& row : con.history) all += row;
    for (const std::string& row : con.windowRows()) all += row;
    static const std::pair<const char*, Prompt> kMarks[] = {
        {"Q[l/s]=?", Prompt::Inflow},  {"u[m/s]=?", Prompt::Velocity}, {"B[m]=?", Prompt::Width},
        {"H[m]=?", Prompt::Height},    {"D[mm]?", Prompt::Diameter},   {"GS[kN/m^3]=?", Prompt::Weight},
        {"CONTINUARE", Prompt::Pause}, {"USCIRE", Prompt::LastPause},
    };
    Prompt asked = Prompt::Inflow;
    size_t latest = 0;
    for (const auto& [mark, prompt] : kMarks) {
        size_t at = all.rfind(mark);
        if (at != std::string::npos && at + 1 > latest) latest = at + 1, asked = prompt;
    }
    return asked;
}

// Chooses the keys of each answer as the dialogue goes.
class Typist {
public:
    // `script`: the batches of the first answers, as given; random answers
    // follow.
    // Random resizes only where `resizes`: after one, only the screens are
    // compared.
    Typist(std::mt19937_64& rng, int columns, std::vector<std::vector<Batch>> script, bool resizes)
        : rng_(rng), width_(size_t(columns)), script_(std::move(script)), resizes_(resizes) {}

    // The next batch at a wait; empty at the last pause.
    Batch next(const platform::MemoryConsole& con) {
        if (plan_.empty()) startAnswer(con);
        if (plan_.empty()) return {};
        Batch b = std::move(plan_.front());
        plan_.erase(plan_.begin());
        if (scripted_) return b;
        if (b.size() == 1 && b[0].key == Key::Resize) {
            width_ = size_t(b[0].columns);
            resizedInAnswer_ = true;
            return b;
        }
        // Esc goes alone, and only where it changes what shows: the line
        // begins on the screen, and the cursor moves or a character goes.
        if (b.size() == 1 && b[0].key == Key::Escape) {
            bool startShown = int(con.history.size() - historyAtStart_) <= startRow_;
            bool shows = line_.idx > 0 || line_.text.find_first_not_of(' ') != std::string::npos;
            if (!startShown || !shows || resizedInAnswer_) return next(con);
        }
        for (const Press& p : b) line_.press(p, width_);
        return b;
    }

private:
    int pick(int n) { return int(rng_() % unsigned(n)); }

    std::string field(Prompt prompt) {
        static const char* const kPlausible[][4] = {
            {"150", "90", "1000", "12.5"}, {"0.3", "0.45", "0.5", "0.35"}, {"1.3", "0.5", "2", "0.8"},
            {"0.7", "0.5", "1.2", "0.9"},  {"0.45", "0.2", "0.01", "1.5"}, {"26", "25", "26.5", "30"},
        };
        static const char* const kOdd[] = {"0", "-3", "1e3", "&H1F", "nan.", "inf.", "2d1", "\"7 8\"", "0,4", "x"};
        if (prompt == Prompt::Pause) return pick(4) == 0 ? "ok" : "";
        if (pick(5) == 0) return kOdd[pick(10)];
        return kPlausible[int(prompt)][pick(4)];
    }

    Press randomEdit() {
        static const Key kEdits[] = {Key::Home, Key::End,       Key::Left,   Key::Right, Key::Up,
                                     Key::Down, Key::Backspace, Key::Delete, Key::Tab};
        return Press{kEdits[pick(9)]};
    }

    void startAnswer(const platform::MemoryConsole& con) {
        Prompt prompt = askedPrompt(con);
        if (prompt == Prompt::LastPause) return;
        scripted_ = answers_ < script_.size();
        if (scripted_) {
            plan_ = script_[answers_++];
            return;
        }
        line_ = Line{};
        resizedInAnswer_ = false;
        startRow_ = con.cursor().y;
        historyAtStart_ = con.history.size();
        if (prompt == Prompt::Width) ++sections_;
        // After two sections refused, one that passes whatever Q and u are.
        if ((prompt == Prompt::Width || prompt == Prompt::Height) && sections_ > 2) {
            plan_.push_back(typed(prompt == Prompt::Width ? "nan." : "1"));
            plan_.back().push_back(Press{Key::Enter});
            return;
        }
        std::string text = field(prompt);
        if (pick(6) == 0) text += std::string(size_t(40 + pick(200)), char('0' + pick(10)));  // a long answer
        size_t done = 0;
        for (;;) {
            size_t chunk = std::min(text.size() - done, size_t(1 + pick(int(std::max<size_t>(text.size(), 1)))));
            Batch b = typed(text.substr(done, chunk));
            done += chunk;
            for (int edits = pick(4); edits > 0; --edits) b.insert(b.begin() + pick(int(b.size()) + 1), randomEdit());
            if (!b.empty()) plan_.push_back(b);
            if (pick(4) == 0) plan_.push_back(Batch{Press{Key::Escape}});
            if (resizes_ && pick(16) == 0) plan_.push_back(Batch{resize(con)});
            if (done >= text.size()) break;
        }
        if (plan_.empty() || (plan_.back().size() == 1 && plan_.back()[0].key != Key::Character))
            plan_.push_back(Batch{Press{Key::Enter}});
        else
            plan_.back().push_back(Press{Key::Enter});
    }

    // A new size of the width alone, of the height alone, or of both.
    Press resize(const platform::MemoryConsole& con) {
        static const int kColumns[] = {8, 11, 20, 33, 57, 80}, kRows[] = {5, 6, 9, 14, 25};
        Press p{Key::Resize};
        p.columns = con.width();
        p.rows = con.bufferHeight();
        // A size of its own: a terminal gives no notice of the same one.
        while (p.columns == con.width() && p.rows == con.bufferHeight()) {
            int which = pick(3);
            if (which != 1) p.columns = kColumns[pick(6)];
            if (which != 0) p.rows = kRows[pick(5)];
        }
        return p;
    }

    std::mt19937_64& rng_;
    size_t width_;
    bool resizedInAnswer_ = false;
    std::vector<Batch> plan_;
    Line line_;
    int startRow_ = 0;
    size_t historyAtStart_ = 0;
    int sections_ = 0;
    std::vector<std::vector<Batch>> script_;
    size_t answers_ = 0;
    bool scripted_ = false;
    bool resizes_;
};

// A dialogue of its own at a size of its own, random where its answers end.
struct Scripted {
    const char* name;
    int columns, rows;
    std::vector<std::vector<Batch>> answers;
    // What the terminal showed when the program began (a shell's prompt
    // that leaves the cursor mid-line), its cursor after the last line.
    std::string shown = "";
};

std::vector<std::vector<Batch>> answersOf(const std::vector<const char*>& lines) {
    std::vector<std::vector<Batch>> answers;
    for (const char* line : lines) answers.push_back({typed(line, true)});
    return answers;
}

std::vector<Scripted> scriptedCases() {
    const std::string digits(130, '1');
    Press resize{Key::Resize};
    resize.columns = 20;
    resize.rows = 6;
    return {
        {"a drag table taller than the window", 80, 25, answersOf({"150", "0.3", "1.3", "0.7", "0.01", "26", "", ""})},
        {"the worked example on a small screen", 20, 6,
         answersOf({"150", "0.3", "0.5", "0.5", "1.3", "0.7", "0.45", "26", "", ""})},
        {"Home and a character where the line began above the top",
         20,
         6,
         {{typed(digits), Batch{Press{Key::Home}}, typed("9", true)}}},
        {"Esc where the line began above the top",
         20,
         6,
         {{typed(digits), Batch{Press{Key::Home}}, Batch{Press{Key::Escape}}, typed("9", true)}}},
        {"a resize at the prompt, then Home and a character where the line began above the top",
         80,
         25,
         {{Batch{resize}, typed(digits), Batch{Press{Key::Home}}, typed("9", true)}}},
        {"started after a prompt that leaves the cursor mid-line", 40, 12, {}, "utente@host:~$ "},
        {"started at the bottom, mid-line",
         30,
         8,
         {},
         "riga 1\nriga 2\nriga 3\nriga 4\nriga 5\nriga 6\nriga 7\nriga 8\nriga 9\nriga 10\n$ "},
        {"Esc after the cursor came back on the screen",
         20,
         6,
         {{typed(digits), Batch{Press{Key::Home}, Press{Key::Down}, Press{Key::Down}}, Batch{Press{Key::Escape}},
           typed("5", true)}}},
    };
}

// The lines printed before the program, as a terminal holds them: the last
// ones on the screen, those before them in the history, the cursor after
// the last one (short lines, of ASCII characters).
void showBeforeTheProgram(platform::MemoryConsole& con, const std::string& text) {
    if (text.empty()) return;
    Rows shown = lines(text + (text.back() == '\n' ? " " : ""));
    if (text.back() == '\n') shown.back().clear();
    const size_t onScreen = std::min(shown.size(), size_t(con.bufferHeight()));
    for (size_t i = 0; i < shown.size() - onScreen; ++i) con.history.push_back(shown[i]);
    for (size_t i = 0; i < onScreen; ++i) con.putText(0, int(i), shown[shown.size() - onScreen + i]);
    con.setCursorPosition({int16_t(shown.back().size()), int16_t(onScreen - 1)});
}

// Runs the dialogue on the in-memory console, choosing the keys.
Case modelCase(unsigned long seed, const Scripted* script = nullptr) {
    static const int kSizes[][2] = {{8, 5}, {13, 6}, {20, 6}, {27, 9}, {40, 12}, {57, 10}, {80, 25}, {100, 8}};
    std::mt19937_64 rng(seed);
    Case c;
    c.seed = seed;
    const auto& size = kSizes[rng() % (sizeof kSizes / sizeof kSizes[0])];
    c.columns = script ? script->columns : size[0];
    c.rows = script ? script->rows : size[1];
    if (script) c.name = script->name, c.shown = script->shown;
    platform::MemoryConsole con(c.columns, c.rows, c.rows);
    con.keepHistory = true;
    showBeforeTheProgram(con, c.shown);
    console::ConsoleLayer layer;
    platform::installConsole(&con);
    Typist typist(rng, c.columns, script ? script->answers : std::vector<std::vector<Batch>>{}, script == nullptr);
    bool ended = false;
    con.onIdle = [&](platform::MemoryConsole& m) {
        if (ended) return;
        c.before.push_back(screenOf(m));
        Batch b = typist.next(m);
        if (b.empty()) {  // the last pause: the transcript, then Enter ends the run
            c.transcript = m.history;
            for (const std::string& row : m.windowRows()) c.transcript.push_back(row);
            for (std::string& row : c.transcript) row = utf8(row);
            trimEnd(c.transcript);
            ended = true;
            m.queueKey(eventOf(Press{Key::Enter}));
            return;
        }
        c.batches.push_back(b);
        for (const Press& p : b) {
            if (p.key != Key::Resize) {
                m.queueKey(eventOf(p));
                continue;
            }
            m.resizeAsATerminal(p.columns, p.rows);
            c.resized = true;
        }
    };
    check::runCheckDialogue();
    platform::installConsole(nullptr);
    return c;
}

// --- the terminal side -----------------------------------------------------

// Runs a command without a shell; what it prints, and whether it succeeded.
// Without `output` its standard output is /dev/null, so that a server it
// starts holds no pipe of ours.
bool run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(output ? out[1] : null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = std::move(text);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Tmux {
public:
    explicit Tmux(std::string server) : server_(std::move(server)) {}
    ~Tmux() { tmux({"kill-server"}); }

    bool tmux(std::vector<std::string> args, std::string* output = nullptr) const {
        args.insert(args.begin(), {"tmux", "-L", server_, "-f", "/dev/null"});
        return run(args, output);
    }
    // What the terminal shows, and where its cursor is, in one look.
    bool look(Screen& s) const {
        std::string text;
        if (!tmux({"capture-pane", "-p", "-t", "t", ";", "display-message", "-p", "-t", "t", "#{cursor_x},#{cursor_y}"},
                  &text))
            return false;
        Rows rows = lines(text);
        if (rows.empty()) return false;
        std::sscanf(rows.back().c_str(), "%d,%d", &s.x, &s.y);
        rows.pop_back();
        trimEnd(rows);
        s.rows = rows;
        return true;
    }
    // Polls until the screen is `wanted` (up to 20 s); the last look in `seen`.
    bool waitFor(const Screen& wanted, Screen& seen) const {
        Screen trimmed = wanted;
        trimEnd(trimmed.rows);
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            if (look(seen) && seen == trimmed) return true;
            usleep(10000);
        }
        return false;
    }
    // Whether the program still runs, for a failure's message.
    std::string paneState() const {
        std::string state;
        if (!tmux({"display-message", "-p", "-t", "t", "#{?pane_dead,ended with status #{pane_dead_status},running}"},
                  &state))
            return "no pane to look at";
        return "the program " + state.substr(0, state.find('\n'));
    }
    bool send(const Batch& b) const {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        std::string text;
        auto flushText = [&] {
            if (text.empty()) return;
            args.insert(args.end(), {"-l", "--", text});
            tmux(args);
            args = {"send-keys", "-t", "t"};
            text.clear();
        };
        for (const Press& p : b) {
            static const char* const kNames[] = {"",   "Enter", "Home",   "End", "Left",   "Right",
                                                 "Up", "Down",  "BSpace", "DC",  "Escape", "Tab"};
            if (p.key == Key::Resize) {
                flushText();
                tmux({"resize-window", "-t", "t:", "-x", std::to_string(p.columns), "-y", std::to_string(p.rows)});
                waitForSize(p.columns, p.rows);
                waitForRedraw(p.rows);
                continue;
            }
            if (p.key == Key::Character) {
                text += p.character;
                continue;
            }
            flushText();
            args.push_back(kNames[int(p.key)]);
            tmux(args);
            args = {"send-keys", "-t", "t"};
        }
        flushText();
        return true;
    }

private:
    // The program follows a new size once it has held a moment, pushing the
    // terminal's screen into the history (a line feed for each row) before
    // it draws its own: keys sent before that would be laid out at the old
    // size, which the in-memory console, resized at once, never was.
    void waitForRedraw(int rows) const {
        const long before = historySize();
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20) && historySize() < before + rows)
            usleep(5000);
    }
    long historySize() const {
        std::string text;
        if (!tmux({"display-message", "-p", "-t", "t", "#{history_size}"}, &text)) return 0;
        return std::atol(text.c_str());
    }
    // tmux passes a new size on to the terminal when it sees fit (a second
    // one within a quarter of a second waits): polls the terminal's own
    // size until it is the one asked for (up to 20 s).
    void waitForSize(int columns, int rows) const {
        std::string tty;
        if (!tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"}, &tty)) return;
        tty = tty.substr(0, tty.find('\n'));
        int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return;
        auto start = std::chrono::steady_clock::now();
        struct winsize size = {};
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20) &&
               !(ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == columns && size.ws_row == rows))
            usleep(5000);
        close(fd);
    }

    std::string server_;
};

std::string describe(const Batch& b) {
    static const char* const kNames[] = {"",     "Enter",  "Home", "End",    "Left", "Right", "Up",
                                         "Down", "BSpace", "DC",   "Escape", "Tab",  "Resize"};
    std::string text;
    for (const Press& p : b) {
        if (p.key == Key::Character)
            text += p.character;
        else if (p.key == Key::Resize)
            text += "[" + std::to_string(p.columns) + "x" + std::to_string(p.rows) + "]";
        else
            text += std::string("[") + kNames[int(p.key)] + "]";
    }
    return text;
}

std::string describe(const Screen& s) {
    std::string text = "cursor " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
    for (const std::string& row : s.rows) text += "    |" + row + "\n";
    return text;
}

// After a resize the terminal may wrap again what it holds (tmux joins and
// splits rows as the width changes, and drops the blanks that end them) and
// may hold rows twice: every row the in-memory console holds, history
// included, must still be there, in order, in what the terminal holds, both
// read as one text without blanks.
std::string firstRowMissing(const Rows& wanted, const Rows& held) {
    auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    std::string text;
    for (const std::string& row : held) text += withoutBlanks(row);
    size_t at = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string row = withoutBlanks(wanted[i]);
        if (row.empty()) continue;
        size_t found = text.find(row, at);
        if (found == std::string::npos)
            return "row " + std::to_string(i) + " of " + std::to_string(wanted.size()) + ", \"" + wanted[i] +
                   "\", is not in what the terminal holds after the rows before it";
        at = found + row.size();
    }
    return "";
}

std::string firstDifference(const Rows& wanted, const Rows& held) {
    for (size_t i = 0; i < std::max(wanted.size(), held.size()); ++i) {
        std::string w = i < wanted.size() ? wanted[i] : "(none)", h = i < held.size() ? held[i] : "(none)";
        if (w != h)
            return "row " + std::to_string(i) + " of " + std::to_string(wanted.size()) + ": the terminal has \"" + h +
                   "\" for \"" + w + "\"";
    }
    return "";
}

// Empty when the terminal held what the in-memory console did.
std::string runAtTheTerminal(const Case& c, const std::string& program, const std::string& server) {
    if (c.before.size() != c.batches.size() + 1)
        return "on the in-memory console the dialogue ended after " + std::to_string(c.before.size()) + " of " +
               std::to_string(c.batches.size() + 1) + " pauses";
    Tmux tmux(server);
    std::string command = "exec env -i PATH='" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "") +
                          "' LANG=C.UTF-8 TERM=screen '" + program + "'";
    if (!c.shown.empty()) command = "printf '%s' '" + c.shown + "'; " + command;
    if (!tmux.tmux({"new-session",
                    "-d",
                    "-s",
                    "keep",
                    "-x",
                    "20",
                    "-y",
                    "5",
                    "sleep 600",
                    ";",
                    "set-option",
                    "-g",
                    "history-limit",
                    "1000000",
                    ";",
                    "set-option",
                    "-g",
                    "remain-on-exit",
                    "on",
                    ";",
                    "new-session",
                    "-d",
                    "-s",
                    "t",
                    "-x",
                    std::to_string(c.columns),
                    "-y",
                    std::to_string(c.rows),
                    command}))
        return "tmux did not start";
    Screen seen;
    for (size_t i = 0; i <= c.batches.size(); ++i) {
        if (!tmux.waitFor(c.before[i], seen))
            return "before batch " + std::to_string(i) + ", after " + (i > 0 ? describe(c.batches[i - 1]) : "none") +
                   ", " + tmux.paneState() + ", the terminal shows\n" + describe(seen) + "  for\n" +
                   describe(c.before[i]);
        if (i < c.batches.size()) tmux.send(c.batches[i]);
    }
    std::string text;
    tmux.tmux({"capture-pane", "-p", "-S", "-", "-t", "t"}, &text);
    Rows held = lines(text);
    trimEnd(held);
    std::string difference = c.resized ? firstRowMissing(c.transcript, held) : firstDifference(c.transcript, held);
    tmux.send(Batch{Press{Key::Enter}});
    if (difference.empty()) return "";
    return (c.resized ? "after a resize, " : "the whole transcript differs at ") + difference;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    unsigned jobs = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc)
            jobs = unsigned(std::max(1, std::atoi(argv[++i])));
        else
            positional.push_back(a);
    }
    if (positional.empty()) {
        std::fprintf(stderr, "usage: %s PROGRAM [CASES] [SEED] [--jobs N]\n", argv[0]);
        return 2;
    }
    char* resolved = realpath(positional[0].c_str(), nullptr);
    const std::string program = resolved ? resolved : positional[0];
    std::free(resolved);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // tmux of our own: not the one this may run inside (whose pane a client
    // would take for its target), with its sockets in a folder of ours.
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    const char* temporary = std::getenv("TMPDIR");
    std::string sockets = std::string(temporary && *temporary ? temporary : "/tmp") + "/transcript_test.XXXXXX";
    if (mkdtemp(sockets.data()) == nullptr) {
        std::perror("transcript_test: a folder for tmux's sockets");
        return 2;
    }
    setenv("TMUX_TMPDIR", sockets.c_str(), 1);
    const long cases = positional.size() > 1 ? std::atol(positional[1].c_str()) : 300;
    const unsigned long seed = positional.size() > 2 ? std::strtoul(positional[2].c_str(), nullptr, 10) : 20261224;

    std::vector<Case> all;
    static const std::vector<Scripted> scripted = scriptedCases();
    for (const Scripted& s : scripted) all.push_back(modelCase(seed, &s));
    for (long i = 0; i < cases; ++i) all.push_back(modelCase(seed + static_cast<unsigned long>(i)));

    std::atomic<size_t> nextCase{0};
    std::atomic<long> passed{0}, failed{0};
    std::mutex printing;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < jobs; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = nextCase.fetch_add(1)) < all.size();) {
                const Case& c = all[i];
                const std::string server = "transcript-" + std::to_string(getpid()) + "-" + std::to_string(i);
                std::string failure = runAtTheTerminal(c, program, server);
                if (failure.empty()) {
                    ++passed;
                    continue;
                }
                ++failed;
                std::lock_guard<std::mutex> lock(printing);
                std::printf("case %s (%dx%d, %zu batches): %s\n",
                            c.name.empty() ? ("seed " + std::to_string(c.seed)).c_str() : c.name.c_str(), c.columns,
                            c.rows, c.batches.size(), failure.c_str());
                std::printf("  its keys (`%s PROGRAM 1 %lu` runs it alone):\n", argv[0], c.seed);
                for (const Batch& b : c.batches) std::printf("  batch: %s\n", describe(b).c_str());
            }
        });
    for (std::thread& t : workers) t.join();
    size_t rows = 0, batches = 0;
    for (const Case& c : all) rows += c.transcript.size(), batches += c.batches.size();
    std::printf("%zu rows of transcript and %zu batches of keys in all\n", rows, batches);
    std::printf("whole transcripts: %ld passed, %ld failed\n", passed.load(), failed.load());
    std::system(("rm -rf '" + sockets + "'").c_str());
    return failed == 0 ? 0 : 1;
}
