/*
 * Writes tightly packed 8-bit RGB or RGBA pixels to a PNG file through stb_image_write, after
 * checking that the buffer covers the whole picture.
 */
#include "png_write.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

bool png_write(const std::string &path, int width, int height, int channels, const uint8_t *pixels,
               size_t size, std::string *error)
{
    // The product is taken in size_t so that large pictures don't overflow int.
    const bool sized = width > 0 && height > 0 && (channels == 3 || channels == 4) && pixels &&
                       size >= static_cast<size_t>(width) * static_cast<size_t>(channels) *
                                   static_cast<size_t>(height);
    if (!sized) {
        if (error)
            *error = "no pixels to write (size " + std::to_string(width) + "x" + std::to_string(height) +
                     ", " + std::to_string(channels) + " channels)";
        return false;
    }
    // Cleared so that a stale errno isn't reported as this write's failure.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, channels, pixels, width * channels)) {
        if (error)
            *error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "stb_image_write failed");
        return false;
    }
    return true;
}
