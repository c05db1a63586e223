/*
 * Checks that the buffer covers the image, then has stb_image_write create the file and turns a
 * failure into a message.
 */
#include "png_write.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

bool png_write_rgb(const std::string &path, int width, int height, const uint8_t *rgb,
                   size_t rgb_size, std::string *error)
{
    const bool sized = width > 0 && height > 0 && rgb &&
                       rgb_size >= static_cast<size_t>(width) * 3 * static_cast<size_t>(height);
    if (!sized) {
        if (error)
            *error = "no pixels to write (size " + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    // Cleared so that an older error is not reported; if it stays 0, the generic text is used.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3)) {
        if (error)
            *error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "stb_image_write failed");
        return false;
    }
    return true;
}
