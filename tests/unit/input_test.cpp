// Number requests: fields of a typed line or of the redirected stream, and
// their conversion to singles.
#include <cmath>
#include <limits>

#include "console/input/field.h"
#include "console/input/input_source.h"
#include "console/input/number_input.h"
#include "console/output/print.h"
#include "tests/unit/console_fixture.h"

using namespace console;

namespace {

struct NumberCase {
    const char* typed;
    float stored;
};

const NumberCase kNumberCases[] = {
    {"12.5", 12.5f},
    {"-3", -3.0f},
    {"+5", 5.0f},
    {"1,5", 1.0f},
    {"  7", 7.0f},
    {"", 0.0f},
    {",5", 0.0f},
    {"abc", 0.0f},
    {"12abc", 12.0f},
    {"hello", 0.0f},
    {"1 2", 1.0f},
    {"\"1 2\"", 1.0f},
    {"\"12\"34", 1234.0f},
    {"&HFF", 255.0f},
    {"&h1f", 31.0f},
    {"&O17", 15.0f},
    {"&B101", 5.0f},
    {"&17", 15.0f},
    {"&H", 0.0f},
    {"&", 0.0f},
    {"&H1D", 29.0f},
    {"&H1.5", 1.0f},
    {"1.5&", 1.5f},
    {"1d2", 100.0f},
    {"1e40", std::numeric_limits<float>::infinity()},
    {"12345678901", 12345678848.0f},
    {"&HFFFFFFFF", 4294967296.0f},
    {"&HFFFFFFFFFFFFFFFF", -1.0f},
    {"1234567890123456789", 1234567939550609408.0f},
    {"-2147483648", -2147483648.0f},
    {"\"\t5\"", 5.0f},
    {"1\xff", 1.0f},
};

}  // namespace

class NumberInputTest : public ConsoleTest {
protected:
    float readTypedLine(const std::string& line) {
        beginInput(InputSource::Kind::Line);
        inputSource().line = line;
        float value = -99;
        readSingle(value);
        return value;
    }
    float readRedirected(const std::string& bytes) {
        con.inputIsConsole = false;
        con.clearInput();
        con.queueStdin(bytes);
        beginInput(InputSource::Kind::Stream);
        float value = -99;
        readSingle(value);
        return value;
    }
};

TEST_F(NumberInputTest, TypedLines) {
    for (const NumberCase& c : kNumberCases) EXPECT_EQ(readTypedLine(c.typed), c.stored) << "typed: " << c.typed;
}

TEST_F(NumberInputTest, HeadOfTheRedirectedInput) {
    for (const NumberCase& c : kNumberCases) {
        fresh();
        EXPECT_EQ(readRedirected(std::string(c.typed) + "\n"), c.stored) << "stream: " << c.typed;
    }
}

TEST_F(NumberInputTest, TheRealNumberMarkChoosesTheConversion) {
    Field field;
    beginInput(InputSource::Kind::Line);
    for (auto [text, real] :
         {std::pair{"1.5", true}, {"1d2", true}, {"&H1D", false}, {"12", false}, {"&H1.5", false}}) {
        inputSource().line = text;
        inputSource().position = 0;
        scanField(field);
        EXPECT_EQ(field.realNumber, real) << text;
    }
    inputSource().line = "1d2";
    inputSource().position = 0;
    scanField(field);
    EXPECT_STREQ(field.text, "1e2");
}

TEST_F(NumberInputTest, SeventyDigitsMakeAFieldOf67) {
    const std::string digits(70, '7');
    EXPECT_EQ(readTypedLine(digits), std::numeric_limits<float>::infinity());
    // At the console the rest is dropped by the next line; redirected, the
    // 68th character begins the next field.
    fresh();
    con.inputIsConsole = false;
    con.queueStdin(digits + "\n");
    beginInput(InputSource::Kind::Stream);
    float first = 0, second = 0;
    readSingle(first);
    readSingle(second);
    EXPECT_EQ(first, std::numeric_limits<float>::infinity());
    EXPECT_EQ(second, 777.0f);
}

TEST_F(NumberInputTest, RedirectedFieldsRunOnFromRequestToRequest) {
    con.inputIsConsole = false;
    con.queueStdin("1 2\n3\n\n4,5\r6\r");
    float values[8];
    for (float& v : values) {
        inputLine("P", 1, -1, -1);
        readSingle(v);
    }
    const float expected[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_TRUE(con.rawOutput.empty()) << "no prompt is shown when input is redirected";
}

TEST_F(NumberInputTest, PutBackStoreHoldsFourBytes) {
    con.inputIsConsole = false;
    beginInput(InputSource::Kind::Stream);
    con.queueStdin("z");
    for (int c : {'a', 'b', 'c', 'd', 'e'}) putBackChar(c);
    std::string read;
    for (int c; (c = nextChar()) != kEndOfInput;) read += char(c);
    EXPECT_EQ(read, "dcbaz");
}

TEST_F(NumberInputTest, ExhaustionIsSeenWithoutLosingAByte) {
    con.inputIsConsole = false;
    beginInput(InputSource::Kind::Stream);
    con.queueStdin("8");
    EXPECT_FALSE(inputExhausted());
    float value = 0;
    readSingle(value);
    EXPECT_EQ(value, 8.0f);
    EXPECT_TRUE(inputExhausted());
    beginInput(InputSource::Kind::Line);
    EXPECT_FALSE(inputExhausted()) << "a typed line never runs out";
}

TEST_F(NumberInputTest, TypedAnswerThroughTheEditor) {
    type("1 2");
    pressEnter();
    inputLine("Q=", 2, -1, -1);
    float first = 0;
    readSingle(first);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(con.rowText(0), "Q=? 1 2");
    EXPECT_EQ(con.cursor().y, 1);
    // The next request drops what was left of the line.
    pressEnter();
    inputLine("P", 1, 0, -1);
    float second = -1;
    readSingle(second);
    EXPECT_EQ(second, 0.0f);
    EXPECT_EQ(con.rowText(1), "P");
}

TEST_F(NumberInputTest, AByteOrderMarkAtTheStartIsPassedOver) {
    struct {
        const char* bytes;
        size_t readLimit;  // bytes per read of the input, 0 for all at once
        float first;
        float second;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "150\n2\n",
         0, 150, 2},
        {"\xEF\xBB\xBF"
         "150\n2\n",
         1, 150, 2},  // the mark arrives a byte at a time
        {"150\n\xEF\xBB\xBF"
         "2\n",
         0, 150, 0},            // only at the start
        {"\xEF\xBB", 0, 0, 0},  // a part of a mark is no mark
    };
    for (const auto& c : cases) {
        fresh();
        con.inputIsConsole = false;
        con.clearInput();
        con.stdinReadLimit = c.readLimit;
        con.queueStdin(c.bytes);
        float first = -1, second = -1;
        inputLine("P", 1, -1, -1);
        readSingle(first);
        inputLine("P", 1, -1, -1);
        readSingle(second);
        EXPECT_EQ(first, c.first) << c.bytes << " by " << c.readLimit;
        EXPECT_EQ(second, c.second) << c.bytes << " by " << c.readLimit;
    }
}

// UTF-16 with its byte order mark, in either byte order, gives the fields
// of the same text as bytes: each character its byte, '?' past 255 (a
// surrogate pair is one character), however the reads cut the units.
TEST_F(NumberInputTest, UnicodeAnswersAreReadAsTheirCharacters) {
    // "150\n0.3 &H1F,2\u20ac5 7\U0001F600 8\n" and what it reads as.
    const std::u16string text = u"150\n0.3 &H1F,2\u20ac5 7\U0001F600 8\n";
    const std::string asBytes = "150\n0.3 &H1F,2?5 7? 8\n";
    auto encoded = [&](bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t unit : text) {
            char low = char(unit & 0xFF), high = char(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    auto fields = [&](const std::string& bytes, size_t readLimit) {
        fresh();
        con.inputIsConsole = false;
        con.clearInput();
        con.stdinReadLimit = readLimit;
        con.queueStdin(bytes);
        std::vector<std::string> typed;
        for (int i = 0; i < 8; ++i) {
            inputLine("P", 1, -1, -1);
            Field field;
            scanField(field);
            typed.emplace_back(field.typed, size_t(field.typedLength));
        }
        return typed;
    };
    const std::vector<std::string> expected = fields(asBytes, 0);
    EXPECT_EQ(expected[4], "7?");
    for (bool little : {true, false})
        for (size_t readLimit : {0, 1, 3})
            EXPECT_EQ(fields(encoded(little), readLimit), expected) << little << readLimit;
}

// (A test of the program's end needs a process of its own: not in a page.)
#if GTEST_HAS_DEATH_TEST
// A read that fails is no end of the answers: one line with the reason,
// status 2.
TEST_F(NumberInputTest, AReadErrorEndsTheProgramWithItsReason) {
    con.inputIsConsole = false;
    con.outputIsConsole = false;
    con.echoStandardError = true;
    con.stdinReadFails = true;
    con.failureReason = "Is a directory";
    EXPECT_EXIT(
        {
            float value;
            inputLine("P", 1, -1, -1);
            readSingle(value);
        },
        ::testing::ExitedWithCode(2), "^Errore di lettura dell'ingresso: Is a directory\n$");
}
#endif

TEST_F(NumberInputTest, RunningOutIsARequestThatFindsNothingLeft) {
    struct {
        const char* bytes;
        int requests;
        bool ranOut;
    } cases[] = {
        {"1\n2\n", 2, false}, {"1\n2", 2, false},  // the last field ends with the input
        {"1\n\n", 2, false},                       // an empty line answers 0
        {"1\n", 2, true},     {"1 2 ", 3, true},   // blanks are no answer
        {"", 1, true},
    };
    for (const auto& c : cases) {
        fresh();
        con.inputIsConsole = false;
        con.clearInput();
        con.queueStdin(c.bytes);
        float value = 0;
        for (int i = 0; i < c.requests; ++i) {
            inputLine("P", 1, -1, -1);
            readSingle(value);
        }
        EXPECT_EQ(inputRanOut(), c.ranOut) << '"' << c.bytes << '"';
    }
}

// Whoever feeds the input through a pipe sees everything written so far
// before the program may wait for more.
TEST_F(NumberInputTest, OutputGoesOutBeforeTheInputIsRead) {
    con.inputIsConsole = false;
    con.outputIsConsole = false;
    con.stdinReadLimit = 2;
    con.queueStdin("1\n2\n");
    printText("first", 5, 17);
    inputLine("P", 1, -1, -1);
    float value = 0;
    readSingle(value);
    EXPECT_EQ(con.rawOutput, "first\r\n");
    printText("second", 6, 17);
    inputLine("P", 1, -1, -1);
    readSingle(value);
    EXPECT_EQ(con.rawOutput, "first\r\nsecond\r\n");
    EXPECT_EQ(value, 2.0f);
}

// A field that no number begins reads as a positive zero, whatever sign it
// starts with; a number that is a negative zero stays one.
TEST_F(NumberInputTest, NoNumberIsAPositiveZero) {
    for (auto [typed, negative] :
         {std::pair{"-e", false}, {"-d5", false}, {"-.x", false}, {"+e", false}, {"-0.0", true}, {"-0e3", true}}) {
        float value = readTypedLine(typed);
        EXPECT_EQ(value, 0.0f) << typed;
        EXPECT_EQ(std::signbit(value), negative) << typed;
    }
}
