// A fresh console layer on an in-memory console for each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console_layer.h"
#include "console/keys/handles.h"
#include "console/platform/memory_console.h"
#include "console/platform/us_keyboard.h"

// Takes its console size from the derived fixture, so a test can shrink the screen until lines
// wrap and scroll after a few characters. The platform pointer is cleared before the layer goes,
// and both refer to members of this object, so no test leaves a dangling console installed.
class ConsoleTest : public ::testing::Test {
protected:
    explicit ConsoleTest(int width = 80, int bufferHeight = 25, int windowHeight = 25)
        : con(width, bufferHeight, windowHeight) {}
    void SetUp() override {
        fresh();
        platform::installConsole(&con);
    }
    void TearDown() override {
        platform::installConsole(nullptr);
        layer.reset();
    }
    // A new console layer, with nothing of the one before.
    void fresh() { layer.emplace(); }

    // Key presses as the console delivers them.
    static platform::KeyEvent keyOf(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers = 0) {
        return platform::usKeyPress(virtualKey, scanCode, character, modifiers);
    }
    static platform::KeyEvent charKey(char c) { return platform::usCharacterPress(uint8_t(c)); }
    static platform::KeyEvent greyKey(uint16_t virtualKey, uint16_t scanCode, uint32_t modifiers = 0) {
        return platform::usGreyKeyPress(virtualKey, scanCode, modifiers);
    }
    // Only fills the queue; the keys are consumed when the code under test reads them.
    void type(const std::string& text) {
        for (char c : text) con.queueKey(charKey(c));
    }
    void pressEnter() { con.queueKey(keyOf(platform::kVkReturn, 28, 13)); }

    // Declared before the layer, so it is destroyed after it.
    platform::MemoryConsole con;
    std::optional<console::ConsoleLayer> layer;
};
