/*
 * Names of parameterised test cases, for GoogleTest's name generators: letters,
 * digits and underscores only, the same in every build (never a parameter's bytes).
 */
#ifndef TESTS_SUPPORT_CASE_NAME_H
#define TESTS_SUPPORT_CASE_NAME_H

#include <cctype>
#include <string>

/* A case described in words, in CamelCase: "seed 0.5 is half a turn" gives
 * Seed0p5IsHalfATurn, "reciprocal -inf" ReciprocalMinusInf. */
inline std::string words_case_name(const char *words)
{
    std::string name;
    bool word_start = true;
    for (const char *p = words; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            name += word_start ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
            word_start = false;
        } else if (c == '-' && word_start) {
            name += "Minus";
        } else if (c == '.' && !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())) &&
                   std::isdigit(static_cast<unsigned char>(p[1]))) {
            name += 'p'; /* a decimal point */
        } else {
            word_start = true;
        }
    }
    return name;
}

/* Any text, every character kept apart ("", " " and "   " get different names):
 * letters and digits stay, the rest become words ("1,5" gives 1Comma5). */
inline std::string text_case_name(const char *text)
{
    static const struct {
        char c;
        const char *word;
    } WORDS[] = {{' ', "Space"}, {'\t', "Tab"}, {',', "Comma"}, {'.', "Dot"}, {'-', "Minus"}, {'+', "Plus"}};
    if (!*text)
        return "Empty";
    std::string name;
    for (const char *p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            name += static_cast<char>(c);
            continue;
        }
        const char *word = nullptr;
        for (const auto &w : WORDS)
            if (w.c == *p)
                word = w.word;
        if (word) {
            name += word;
        } else {
            static const char HEX[] = "0123456789ABCDEF";
            name += "x";
            name += HEX[c >> 4];
            name += HEX[c & 15];
        }
    }
    return name;
}

#endif
