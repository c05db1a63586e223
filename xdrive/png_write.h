/* Screenshots and icons as PNG files: 8-bit RGB or RGBA, deflated by stb_image_write (libstb). */
#ifndef XDRIVE_PNG_WRITE_H
#define XDRIVE_PNG_WRITE_H

#include <cstddef>
#include <cstdint>
#include <string>

/* Write width x height pixels of channels bytes each (3: RGB, 4: RGBA), rows top to bottom,
 * to path. Refuses a size that is not positive, another channel count, or pixels shorter
 * than the size; on failure returns false and, if error is given, says why. */
bool png_write(const std::string &path, int width, int height, int channels, const uint8_t *pixels,
               size_t size, std::string *error = nullptr);

#endif
