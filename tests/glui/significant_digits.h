/* How many digits a number text shows, for the tests of the numbers and of the spinners. */
#ifndef TESTS_GLUI_SIGNIFICANT_DIGITS_H
#define TESTS_GLUI_SIGNIFICANT_DIGITS_H

/* Significant digits of a number text: digits from the first nonzero to the last nonzero one. */
inline int significant_digits(const char *text)
{
    int first = -1, last = -1, i = 0;
    for (const char *p = text; *p && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        if (*p != '0') {
            first = first < 0 ? i : first;
            last = i;
        }
        ++i;
    }
    return first < 0 ? 1 : last - first + 1;
}

#endif
