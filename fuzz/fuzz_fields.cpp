// Field scanning and number conversion on any bytes: as the redirected
// stream (fields read until the input is used up) and as a typed line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/input/field.h"
#include "console/input/input_source.h"
#include "console/input/number_input.h"
#include "console/keys/lifecycle.h"
#include "console/platform/memory_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    platform::MemoryConsole con(80, 25, 25);
    platform::installConsole(&con);

    console::resetConsoleLayer();
    con.inputIsConsole = false;
    con.queueStdin(bytes);
    // Every field uses at least one byte, so the input is used up within
    // size + 1 requests.
    size_t requests = 0;
    while (!console::inputExhausted()) {
        console::inputLine("P", 1, -1, -1);
        float value;
        console::readSingle(value);
        if (++requests > size + 1) std::abort();
    }
    if (!con.rawOutput.empty()) std::abort();  // no prompt on redirected input

    console::resetConsoleLayer();
    console::beginInput(console::InputSource::Kind::Line);
    console::inputSource().line = bytes;
    for (int i = 0; i < 4; ++i) {
        console::Field field;
        console::scanField(field);
        if (field.length < 0 || field.length > console::kFieldCapacity || field.text[field.length] != '\0')
            std::abort();
        (void)console::fieldValue(field);
    }
    platform::installConsole(nullptr);
    return 0;
}
