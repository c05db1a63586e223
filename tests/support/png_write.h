/* Screenshots as PNG files: 8-bit RGB, deflated by stb_image_write (libstb). */
#ifndef TESTS_SUPPORT_PNG_WRITE_H
#define TESTS_SUPPORT_PNG_WRITE_H

#include <cstddef>
#include <cstdint>
#include <string>

/* Write width x height pixels of 3 bytes each, rows top to bottom, to path. Refuses a size
 * that is not positive or rgb shorter than it; on failure returns false and, if error is
 * given, says why. */
bool png_write_rgb(const std::string &path, int width, int height, const uint8_t *rgb,
                   size_t rgb_size, std::string *error = nullptr);

#endif
