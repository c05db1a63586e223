/*
 * Readers of the desktop's settings the panel follows, from text and data
 * other clients wrote: the Xft.dpi resource and the XSETTINGS manager's blob.
 * Pure: no X, no state; every length is checked before it is read.
 */
#ifndef GLUI_GLUI_DPI_H
#define GLUI_GLUI_DPI_H

#include <cstddef>

/* dpi / 96 rounded to a quarter and kept within [0.5, 4]; 0 for no usable dpi. */
float glui_scale_for_dpi(double dpi);

/* Xft.dpi / 96 rounded to a quarter and kept within [0.5, 4], from the text of an
 * X resource database (the RESOURCE_MANAGER property); 1 when the text is null or
 * has no usable Xft.dpi. */
float glui_scale_for_resources(const char *resources);

/* What an XSETTINGS manager publishes that the panel follows */
struct GLUI_DesktopSettings {
    double dpi = 0.0;         /* Xft/DPI, dots per inch; 0: not set (or -1, the default) */
    int double_click_ms = 0;  /* Net/DoubleClickTime; 0: not set */
    int double_click_px = -1; /* Net/DoubleClickDistance; -1: not set */
};

/* The settings in an _XSETTINGS_SETTINGS blob of size bytes, either byte order.
 * False, and out all unset, when the blob is malformed anywhere: a short header,
 * a length past its end, a type of unknown size; settings not named above are
 * passed over. */
bool glui_xsettings_read(const unsigned char *data, size_t size, GLUI_DesktopSettings *out);

#endif
