/*
 * Text a number field must refuse, shared by every layer that feeds fields
 * text: the controls alone, the real panel headless, and typing on a display.
 * Each layer adds its own extras (long pastes, UTF-8, per-field values).
 * Every entry fits a field's buffer (GLUI_TEXT_MAX bytes).
 */
#ifndef TESTS_SUPPORT_BAD_TEXTS_H
#define TESTS_SUPPORT_BAD_TEXTS_H

/* No field, int or float, may take these. */
inline const char *const BAD_NUMBER_TEXTS[] = {
    "",      " ",     "   ",    "\t",       "abc",   "1,2.5",  "0x10",   "2.5x",   "x2.5",
    "12a",   "1 2",   "1e",     ".",        "-",     "- 5",    "+-1",    "--1",    "1.2.3",
    "nan",   "NaN",   "NAN",    "inf",      "-inf",  "infinity", "1e999", "-1e999", "3.5e38",
};

/* An int field refuses these, though a float field would take them, a comma as its point
 * (whole numbers beyond int are no such text: they saturate, then clamp). */
inline const char *const BAD_INT_TEXTS[] = {"1.5", "1,5", "1e3", "+1e2"};

#endif
