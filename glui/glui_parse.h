/*
 * Text <-> number for the panel's fields. Pure functions: no state, no
 * locale changes, no allocation.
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
 * A base-10 integer that fits in 32 bits ("42", "-7", "+3"), with optional
 * spaces around it. Refused, leaving *out untouched: empty or blank text,
 * fractions or exponents ("1.5", "1e3"), other bases, trailing junk,
 * overflow.
 */
bool glui_parse_int(const char *text, int *out);

/* Shortest text that reads back as exactly v ("0.11", "4", "inf"). */
void glui_format_float(float v, char *buf, size_t size);
void glui_format_int(int v, char *buf, size_t size);

#endif
