#include "png_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

/* Stored deflate blocks carry at most 65535 bytes each */
static const size_t PNG_STORED_MAX = 65535;

uint32_t png_crc32(const uint8_t *data, size_t size, uint32_t crc)
{
    static uint32_t table[256];
    static bool table_ready = false;
    if (!table_ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        table_ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t png_adler32(const uint8_t *data, size_t size, uint32_t adler)
{
    const uint32_t mod = 65521;
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % mod;
        b = (b + a) % mod;
    }
    return (b << 16) | a;
}

static void put_be32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

static void put_chunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &body)
{
    put_be32(out, static_cast<uint32_t>(body.size()));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, png_crc32(out.data() + type_at, body.size() + 4));
}

std::vector<uint8_t> png_encode_rgb(int width, int height, const uint8_t *rgb, size_t rgb_size)
{
    if (width <= 0 || height <= 0 || !rgb)
        return {};
    const size_t row = static_cast<size_t>(width) * 3;
    if (rgb_size < row * static_cast<size_t>(height))
        return {};

    /* scanlines, each behind filter byte 0 (none) */
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + row * static_cast<size_t>(y), rgb + row * static_cast<size_t>(y + 1));
    }

    /* zlib stream: header (deflate, 32 KiB window, no preset dictionary), stored blocks, Adler-32 */
    std::vector<uint8_t> z;
    z.reserve(raw.size() + raw.size() / PNG_STORED_MAX * 5 + 16);
    z.push_back(0x78);
    z.push_back(0x01);
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < PNG_STORED_MAX ? raw.size() - at : PNG_STORED_MAX;
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    put_be32(z, png_adler32(raw.data(), raw.size()));

    std::vector<uint8_t> ihdr;
    put_be32(ihdr, static_cast<uint32_t>(width));
    put_be32(ihdr, static_cast<uint32_t>(height));
    ihdr.push_back(8); /* bits per channel */
    ihdr.push_back(2); /* colour type: RGB */
    ihdr.push_back(0); /* deflate */
    ihdr.push_back(0); /* adaptive filtering */
    ihdr.push_back(0); /* no interlace */

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
    return out;
}

bool png_write_rgb(const std::string &path, int width, int height, const uint8_t *rgb,
                   size_t rgb_size, std::string *error)
{
    const std::vector<uint8_t> png = png_encode_rgb(width, height, rgb, rgb_size);
    if (png.empty()) {
        if (error)
            *error = "no pixels to write (size " + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const bool closed = std::fclose(f) == 0;
    if (!(written && closed)) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
