/* A minimal PNG writer for screenshots: 8-bit RGB, stored (uncompressed)
 * deflate blocks, so it needs no library beyond the C++ standard one. */
#ifndef TESTS_SUPPORT_PNG_WRITE_H
#define TESTS_SUPPORT_PNG_WRITE_H

#include <cstdint>
#include <string>
#include <vector>

/* CRC-32 (ISO 3309, as PNG chunks use it); pass the previous value to continue a running CRC. */
uint32_t png_crc32(const uint8_t *data, size_t size, uint32_t crc = 0);

/* Adler-32 (RFC 1950), the checksum that ends a zlib stream. */
uint32_t png_adler32(const uint8_t *data, size_t size, uint32_t adler = 1);

/* Encode width x height pixels of 3 bytes each, rows top to bottom, as a PNG file image.
 * Returns an empty vector when the size is not positive or rgb is too short. */
std::vector<uint8_t> png_encode_rgb(int width, int height, const uint8_t *rgb, size_t rgb_size);

/* Encode and write to path; on failure returns false and, if error is given, says why. */
bool png_write_rgb(const std::string &path, int width, int height, const uint8_t *rgb,
                   size_t rgb_size, std::string *error = nullptr);

#endif
