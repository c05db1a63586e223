/*
 * A field's text as the accessibility calls address it: offsets and lengths
 * from the bus checked against the text, pure. Byte offsets into ASCII text,
 * so bytes are characters. An end of -1 is the text's end (AT-SPI's
 * convention).
 *
 * What an out-of-range call does, as GTK's entry accessible does for reads
 * and stricter for edits: a read is clipped into the text (reading past the
 * end reads what is there, nothing past it); an edit whose offsets or length
 * fall outside the text or the inserted string is refused whole, since
 * clipping it would commit a value nobody asked for.
 */
#ifndef GLUI_GLUI_A11Y_TEXT_RANGE_H
#define GLUI_GLUI_A11Y_TEXT_RANGE_H

/* [start, end) of a text, 0 <= start <= end <= its length */
struct A11yRange {
    int start;
    int end;
};

/* An offset to read at, clipped into [0, length]. */
int a11y_clip_offset(int length, int offset);
/* A range to read: both ends clipped into [0, length] (end -1, or any
 * negative end, is the text's end), start no later than end. */
A11yRange a11y_read_range(int length, int start, int end);
/* A range to delete from a text of length bytes: true with out when
 * 0 <= start <= end <= length (end -1 is length); false refuses it. */
bool a11y_delete_range(int length, int start, int end, A11yRange *out);
/* Bytes of a string of string_length bytes to insert at position in a text
 * of text_length: true with *take when 0 <= position <= text_length and
 * length is -1 (the whole string) or 0..string_length; false refuses it. */
bool a11y_insert_span(int text_length, int position, int string_length, int length, int *take);

#endif
