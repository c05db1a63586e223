/*
 * Numbers of the panel's fields: text <-> number, and the spinner step.
 * Pure functions: no state, no locale changes, no allocation.
 */
#ifndef GLUI_GLUI_PARSE_H
#define GLUI_GLUI_PARSE_H

#include <cstddef>

/*
 * A finite float in decimal notation ("0.25", "-3", "1e-3", ".5"), with
 * optional spaces around it. Refused, leaving *out untouched: empty or blank
 * text, anything else around or inside the number ("1,5", "0x10", "2a"),
 * nan, inf, and values that overflow a float ("1e999").
 */
bool glui_parse_float(const char *text, float *out);

/*
 * A base-10 whole number ("42", "-7", "+3"), with optional spaces around it;
 * beyond the int range it saturates to INT_MIN or INT_MAX, which a spinner's
 * limits then clamp like any other value. Refused, leaving *out untouched:
 * empty or blank text, fractions or exponents ("1.5", "1e3"), other bases,
 * trailing junk.
 */
bool glui_parse_int(const char *text, int *out);

/*
 * A character as a number field takes it, typed or pasted: the digits, signs,
 * point and exponent letters stay, a decimal comma (as many layouts and keypads
 * type it) is the point; 0 for any other, which no number can hold.
 */
char glui_number_char(unsigned ch);

/*
 * Text as a number field takes it whole, from a paste or from another program:
 * spaces around it dropped, every character as glui_number_char has it. False,
 * leaving out unspecified, when a character is none a number can hold or the
 * text needs more than size bytes: a part of it would be another number.
 */
bool glui_number_text(const char *text, char *out, size_t size);

/*
 * Shortest text that reads back as exactly v: positional from 1e-6 up to
 * below 1e9 ("10", "0.00005", "9.090909"), exponent form outside ("1e-07",
 * "1e+10"); "inf" and "nan" as such.
 */
void glui_format_float(float v, char *buf, size_t size);
void glui_format_int(int v, char *buf, size_t size);

/* Text as a whole number (glui_parse_int) or a float, as a double; false for bad text. */
bool glui_parse_number(const char *text, bool whole, double *out);
/* A field's value as it shows it: v, of the field's kind (an int's exact value, or a float's). */
void glui_format_number(double v, bool whole, char *buf, size_t size);


/*
 * The value one spinner step from v, up (dir > 0) or down: one unit of v's
 * second significant digit (1 -> 1.1, 1000 -> 1100, 0.0002 -> 0.00021), the
 * decade below when going down from a power of ten (1000 -> 990). From 0 the
 * step is a hundredth of reach (the larger limit magnitude; without limits 1).
 * No step is below a tenth of the decade of that first step, nor below 1 when
 * whole. With fast, every step is ten times that. The result lies on its step's
 * grid (k * 10^n, the nearest double), stops at 0 rather than cross it, and
 * is not clamped.
 */
double glui_spin_step(double v, int dir, bool fast, double reach, bool whole);

#endif
