/* The numbers of the panel's fields, pure: text to number and back, and the spinner step. */
#include "glui.h"
#include "glui_parse.h"
#include "significant_digits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

/* ---- text to number ---- */

struct GoodText {
    // Text is handed to the parser as it stands, so the spaces, tab and newline around a number
    // are part of the case.
    const char *text;
    // A double holds each int exactly, so one struct serves both tables; the float cases are
    // narrowed to float before comparing.
    double value;
};

// Each output starts at -99, a value that no case expects, so a parser that returns true without
// writing its result fails here.
TEST(Parse, AcceptsNumbersWithSpacesAround)
{
    // Underflow is accepted and overflow is not: 1e-50 is too small for a float and reads as 0,
    // while 3.4e38 still lies just below the largest float.
    const GoodText floats[] = {{"0.25", 0.25},   {" 0.25 ", 0.25}, {"-3", -3},  {"+2", 2},
                               {".5", 0.5},      {"1e-3", 1e-3},   {"1E+2", 100}, {"\t7\n", 7},
                               {"1e-50", 0.0},   {"3.4e38", 3.4e38}};
    for (const GoodText &k : floats) {
        float v = -99.0f;
        EXPECT_TRUE(glui_parse_float(k.text, &v)) << "\"" << k.text << "\" is a float";
        // The expected value must be narrowed as well: 1e-3 as a double differs from the nearest
        // float, so comparing the two directly would fail.
        EXPECT_EQ(v, static_cast<float>(k.value)) << k.text;
    }
    // The last three texts lie outside int, yet they count as parsed: 2147483648 gives 2147483647
    // and -2147483649 gives -2147483648.
    const GoodText ints[] = {{"42", 42}, {" 42 ", 42}, {"-7", -7}, {"+3", 3}, {"007", 7},
                             {"2147483647", 2147483647.0}, {"-2147483648", -2147483648.0},
                             /* whole numbers beyond int saturate; limits clamp them further */
                             {"2147483648", 2147483647.0}, {"-2147483649", -2147483648.0},
                             {"99999999999999999999999", 2147483647.0}};
    for (const GoodText &k : ints) {
        int v = -99;
        EXPECT_TRUE(glui_parse_int(k.text, &v)) << "\"" << k.text << "\" is an int";
        EXPECT_EQ(v, static_cast<int>(k.value)) << k.text;
    }
}

// A field can keep its old number on a refusal only if the parser writes nothing before it returns
// false.
TEST(Parse, RefusalLeavesOutputUntouched)
{
    // Neither start value could come from a refused text: "1.5" cut or rounded to an int would
    // give 1 or 2, not 8.
    float f = 1.5f;
    int i = 8;
    // Too large for a float is a refusal, unlike a whole number too large for an int, which
    // saturates.
    EXPECT_FALSE(glui_parse_float("1e999", &f));
    // A fraction is refused for an int, neither cut nor rounded.
    EXPECT_FALSE(glui_parse_int("1.5", &i));
    EXPECT_FALSE(glui_parse_float(nullptr, &f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i, 8);
}

/* ---- numbers as text ---- */

TEST(Format, FloatsReadAsAPersonWritesThem)
{
    // Positional text pads with zeros once the needed digits are out: 123456789.0f is stored as
    // 123456792, eight digits are enough to tell it from its neighbours, and so it reads
    // "123456790".
    const struct {
        float v;
        const char *text;
    } cases[] = {{10.0f, "10"},          {20.0f, "20"},           {100.0f, "100"},
                 {0.00005f, "0.00005"},  {9.090909f, "9.090909"}, {1e-07f, "1e-07"},
                 {0.11f, "0.11"},        {0.0002f, "0.0002"},     {4.0f, "4"},
                 {0.0f, "0"},            {-0.5f, "-0.5"},         {1.0f / 3.0f, "0.33333334"},
                 {0.000001f, "0.000001"}, {123456789.0f, "123456790"}, {999999936.0f, "999999940"},
                 {1e9f, "1e+09"},        {1e10f, "1e+10"},        {-2500.0f, "-2500"},
                 {1.4f, "1.4"},          {7.4f, "7.4"},
                 {std::numeric_limits<float>::infinity(), "inf"},
                 {-std::numeric_limits<float>::infinity(), "-inf"},
                 {std::numeric_limits<float>::max(), "3.4028235e+38"},
                 {std::numeric_limits<float>::denorm_min(), "1e-45"}};
    char buf[GLUI_TEXT_MAX];
    for (const auto &k : cases) {
        glui_format_float(k.v, buf, sizeof buf);
        EXPECT_STREQ(buf, k.text) << "formatting " << static_cast<double>(k.v);
    }
    // The least int is written as a subtraction because 2147483648 does not fit in an int, so its
    // negation would have a wider type.
    glui_format_int(-2147483647 - 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "-2147483648");
}

/* The fewest significant digits with which v reads back exactly. */
static int fewest_digits(float v)
{
    char buf[64];
    // Tries the shortest text first. For 0.11f one digit gives 1e-01, which reads back as another
    // float; two give 1.1e-01, which matches, so the result is 2.
    for (int d = 1; d < 9; ++d) {
        // The e format puts one digit before the point, so a precision of d - 1 shows d
        // significant digits.
        std::snprintf(buf, sizeof buf, "%.*e", d - 1, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v)
            return d;
    }
    // Nine significant digits identify any finite float, so the ninth needs no trial.
    return 9;
}

// Needs a finite v. A failed ASSERT returns from this helper alone, so the caller's loop goes on
// to its next value.
static void expect_shortest_round_trip(float v)
{
    char buf[GLUI_TEXT_MAX];
    glui_format_float(v, buf, sizeof buf);
    float back = 0.0f;
    ASSERT_TRUE(glui_parse_float(buf, &back)) << buf << " must parse back";
    // Compares bits, not values: 0 and -0 are equal as numbers, but the text must keep the sign.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << buf << " does not read back exactly";
    // Padding zeros don't count as length: "123456790" has eight significant digits. Zero counts
    // as one on both sides.
    ASSERT_EQ(significant_digits(buf), fewest_digits(v)) << buf << " is longer than it needs to be";
    double a = std::fabs(static_cast<double>(back));
    bool exponent = std::strchr(buf, 'e') != nullptr;
    // A narrow band around 1e-6 and another just below 1e9 are held to neither form, since
    // rounding to the shortest digits may carry a value over the boundary there. Zero skips both
    // checks.
    if (a != 0.0 && (a < 0.9999995e-6 || a >= 1e9)) {
        ASSERT_TRUE(exponent) << buf << ": magnitudes outside 1e-6..1e9 take exponent form";
    } else if (a >= 1.0000005e-6 && a < 0.9999995e9) {
        ASSERT_FALSE(exponent) << buf << ": magnitudes from 1e-6 up to 1e9 read positionally";
    }
}

TEST(Format, ShortestTextReadsBackExactly)
{
    /* any float bits, and the values the spinners' ranges hold, densely near 0..20 */
    std::mt19937 rng(12345);
    // With no arguments the range is all of uint32_t, so every exponent can come up, with the
    // subnormals, infinities and NaNs.
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> in_range(0.0f, 20.0f), small(0.0f, 0.01f);
    for (int i = 0; i < 20000; ++i) {
        uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        // NaN equals nothing, itself included, and an infinity has no digits to count, so neither
        // fits the round-trip check.
        if (std::isfinite(v))
            expect_shortest_round_trip(v);
        expect_shortest_round_trip(in_range(rng));
        expect_shortest_round_trip(small(rng));
    }
}

/* ---- the spinner step ---- */

struct StepCase {
    double v;
    // +1 is up and -1 is down, by the number's value and not by its magnitude.
    int dir;
    bool fast;
    double reach; /* the larger limit magnitude */
    // True for an int field, whose steps are at least 1.
    bool whole;
    double expect;
};

// The unit depends on the direction at a power of ten: 1000 goes up by 100 to 1100, but down by 10
// to 990, because the values below it belong to the smaller decade.
TEST(SpinStep, MovesOneUnitOfTheSecondDigitOnItsGrid)
{
    const StepCase cases[] = {
        {1, +1, false, 20, false, 1.1},          {1.1, +1, false, 20, false, 1.2},
        {9.9, +1, false, 20, false, 10},         {10, +1, false, 20, false, 11},
        {11, -1, false, 20, false, 10},          {10, -1, false, 20, false, 9.9},
        {1000, +1, false, 10000, true, 1100},    {1000, -1, false, 10000, true, 990},
        {990, +1, false, 10000, true, 1000},     {0.0002, +1, false, 0.005, false, 0.00021},
        {0.0002, -1, false, 0.005, false, 0.00019},
        /* from 0: a hundredth of the larger limit */
        {0, +1, false, 0.005, false, 0.00005},   {0, +1, false, 10000, true, 100},
        {0, -1, false, 10, false, -0.1},         {0, +1, false, 0, false, 1},
        /* ints never step by less than 1 */
        {2, +1, false, 10000, true, 3},          {10, -1, false, 10000, true, 9},
        {1, -1, false, 10000, true, 0},
        /* off the grid: to the next grid point */
        {1.396, +1, false, 20, false, 1.4},      {1.396, -1, false, 20, false, 1.3},
        {7.3999953, +1, false, 20, false, 7.5},  {7.3999953, -1, false, 20, false, 7.3},
        /* Ctrl: ten steps */
        {1, +1, true, 20, false, 2},             {1000, -1, true, 10000, true, 900},
        {0, +1, true, 0.005, false, 0.0005},     {2, +1, true, 10000, true, 10},
        {10, +1, true, 10000, true, 20},         {0.01, -1, true, 10, false, 0},
        /* the smallest step is a tenth of the first step's decade, and 0 is not crossed */
        {0.00001, -1, false, 0.005, false, 0.000009}, {0.000001, -1, false, 0.005, false, 0},
        {0.01, -1, false, 10, false, 0},         {-0.01, +1, false, 10, false, 0},
        /* a value far below the smallest step (10 here) is on the grid at 0: the step stops there */
        {0.0001, -1, false, 10000, false, 0},    {-0.0001, +1, false, 10000, false, 0},
        /* negative values mirror positive ones */
        {-1, +1, false, 20, false, -0.99},       {-0.99, -1, false, 20, false, -1},
        {-1000, -1, false, 10000, true, -1100},
    };
    for (const StepCase &k : cases) {
        double got = glui_spin_step(k.v, k.dir, k.fast, k.reach, k.whole);
        // Compared as floats, since decimal steps in double can miss by a last bit: 1.1 + 0.1 is
        // not exactly 1.2.
        EXPECT_EQ(static_cast<float>(got), static_cast<float>(k.expect))
            << "a step " << (k.dir > 0 ? "up" : "down") << (k.fast ? " with Ctrl" : "") << " from " << k.v
            << " (reach " << k.reach << (k.whole ? ", int" : "") << ") must give " << k.expect;
    }
}
