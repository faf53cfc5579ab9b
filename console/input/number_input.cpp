#include "console/input/number_input.h"

#include "console/input/field.h"
#include "console/input/input_source.h"
#include "console/input/line_editor.h"
#include "console/keys/handles.h"
#include "console/output/plain_output.h"
#include "console/output/print.h"
#include "console/output/report.h"
#include "console/output/view.h"
#include "console/output/writer.h"
#include "console/platform/platform.h"

namespace console {

bool inputIsConsole() { return consoleInputIsConsole(); }

namespace {

// A console without a screen buffer (a terminal that cannot address the
// cursor): the text is a stream, and the console edits each line itself.
bool consoleShowsAStream() { return consoleOutputIsConsole() && loadedView().empty(); }

// One line as the console's own line editing gave it, without its line
// end; false when the console's input ended before a line began. `ended`:
// the input ended where the line did (a last line without its line end).
bool readEditedLine(std::string& line, bool& ended) {
    line.clear();
    ended = false;
    for (;;) {
        char byte;
        long n = platform::console().readFile(&byte, 1);
        if (n <= 0) {
            ended = true;
            return !line.empty();
        }
        if (byte == '\n') break;
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The answer is the next field of the stream; it goes to the report with
// that field.
void answerFromStream(int newLineFlag) {
    beginInput(InputSource::Kind::Stream);
    inputSource().answerToReport = true;
    inputSource().answerEndsLine = newLineFlag != 0;
}

// Redirected input: nothing is shown, the fields come from the stream. The
// report gets the prompt now and the answer with its field.
void streamRequest(const char* prompt, size_t length, int questionFlag, int newLineFlag) {
    reportOnly(prompt, length, 0);
    if (questionFlag) reportOnly("? ", 2, 0);
    answerFromStream(newLineFlag);
}

// A console that shows a stream: the prompt, then a line of the console's
// own editing, whose echo of the line end already began a new line.
void consoleLineRequest(const char* prompt, size_t length, int questionFlag, int newLineFlag) {
    beginInput(InputSource::Kind::Line);
    printText(prompt, length, 0);
    if (questionFlag) printTextZ("? ", 0);
    flushBeforeWait();
    std::string line;
    bool ended = false;
    if (!readEditedLine(line, ended)) {
        // The console's input has ended: the dialogue goes on as on a
        // redirected input that has run out, and nothing more is read.
        endStream();
        answerFromStream(newLineFlag);
        inputSource().consoleEnded = true;
        return;
    }
    reportOnly(line.data(), line.size(), newLineFlag ? kEndLine : 0);
    if (ended) {
        // The line's end was the input's (Ctrl+D after it, then at the start
        // of a line): no line end was echoed, and nothing more is read.
        screenOnly("", 0, kEndLine);
        endStream();
        inputSource().consoleEnded = true;
    } else if (newLineFlag) {
        consoleStream().column = 0;
    }
    inputSource().line = std::move(line);
}

// The console's screen: the prompt, then the line editor.
void editedRequest(const char* prompt, size_t length, int questionFlag, int newLineFlag) {
    beginInput(InputSource::Kind::Line);
    writeConsole(nullptr, 0, kWriteEvenIfEmpty);
    printText(prompt, length, 0);
    if (questionFlag) printTextZ("? ", 0);
    std::string line = editLine();
    reportOnly(line.data(), line.size(), 0);
    if (newLineFlag) printSeparator(kEndLine);
    inputSource().line = std::move(line);
}

}  // namespace

void inputLine(const char* prompt, size_t length, int questionFlag, int newLineFlag) {
    if (!inputIsConsole() || inputSource().consoleEnded)
        streamRequest(prompt, length, questionFlag, newLineFlag);
    else if (consoleShowsAStream())
        consoleLineRequest(prompt, length, questionFlag, newLineFlag);
    else
        editedRequest(prompt, length, questionFlag, newLineFlag);
}

int readSingle(float& target, std::string* used) {
    Field field;
    scanField(field);
    target = fieldValue(field);
    if (used != nullptr)
        *used = inputSource().kind == InputSource::Kind::Line ? inputSource().line
                                                              : std::string(field.typed, size_t(field.typedLength));
    if (field.atEnd && inputSource().kind == InputSource::Kind::Stream) inputSource().ranOut = true;
    if (inputSource().answerToReport) {
        inputSource().answerToReport = false;
        reportOnly(field.typed, size_t(field.typedLength), inputSource().answerEndsLine ? kEndLine : 0);
    }
    return 0;
}

bool inputRanOut() { return inputSource().ranOut; }

}  // namespace console
