#include "console/input/number_input.h"

#include "console/input/field.h"
#include "console/input/input_source.h"
#include "console/input/line_editor.h"
#include "console/keys/lifecycle.h"
#include "console/output/print.h"
#include "console/output/writer.h"
#include "console/platform/platform.h"

namespace console {

bool inputIsConsole() {
    uint32_t mode = 0;
    return platform::console().getConsoleMode(consoleInputHandle(), mode);
}

void inputLine(const char* prompt, size_t length, int questionFlag, int newLineFlag) {
    if (!inputIsConsole()) {
        beginInput(InputSource::Kind::Stream);
        // Not shown, but reported: the prompt now, the answer with its field.
        reportOnly(prompt, length, 0);
        if (questionFlag) reportOnly("? ", 2, 0);
        inputSource().answerToReport = true;
        inputSource().answerEndsLine = newLineFlag != 0;
        return;
    }
    beginInput(InputSource::Kind::Line);
    writeConsole(nullptr, 0, kWriteEvenIfEmpty);
    printText(prompt, length, 0);
    if (questionFlag) printTextZ("? ", 0);
    std::string line = editLine();
    reportOnly(line.data(), line.size(), 0);
    if (newLineFlag) printSeparator(kEndLine);
    inputSource().line = std::move(line);
    inputSource().position = 0;
}

int readSingle(float& target) {
    Field field;
    scanField(field);
    target = fieldValue(field);
    if (field.atEnd && inputSource().kind == InputSource::Kind::Stream) inputSource().ranOut = true;
    if (inputSource().answerToReport) {
        inputSource().answerToReport = false;
        reportOnly(field.typed, size_t(field.typedLength), inputSource().answerEndsLine ? kEndLine : 0);
    }
    return 0;
}

bool inputRanOut() { return inputSource().ranOut; }

}  // namespace console
