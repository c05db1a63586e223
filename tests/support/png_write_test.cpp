/* The screenshot PNG writer, checked by reading the files back with libpng. */
#include "png_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#ifdef HAVE_LIBPNG
#include <png.h>
#endif

namespace {

TEST(PngChecksums, MatchKnownValues)
{
    const char *text = "123456789"; /* the usual check string of both sums */
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    EXPECT_EQ(png_crc32(p, 9), 0xCBF43926u) << "CRC-32 of \"123456789\" is CBF43926";
    EXPECT_EQ(png_crc32(p + 4, 5, png_crc32(p, 4)), 0xCBF43926u) << "a CRC continued in pieces must equal one pass";
    EXPECT_EQ(png_adler32(p, 9), 0x091E01DEu) << "Adler-32 of \"123456789\" is 091E01DE";
}

TEST(PngEncode, RefusesEmptyOrShortPixelData)
{
    const uint8_t px[3] = {1, 2, 3};
    EXPECT_TRUE(png_encode_rgb(0, 1, px, 3).empty()) << "a zero width has no image";
    EXPECT_TRUE(png_encode_rgb(1, -1, px, 3).empty()) << "a negative height has no image";
    EXPECT_TRUE(png_encode_rgb(2, 1, px, 3).empty()) << "2x1 needs 6 bytes; 3 must be refused";
    std::string why;
    // One pixel with 3 bytes passes the size check, so this failure comes from the missing
    // directory and tests the message for a failed write.
    EXPECT_FALSE(png_write_rgb("/nonexistent-dir/x.png", 1, 1, px, 3, &why));
    EXPECT_NE(why.find("/nonexistent-dir/x.png"), std::string::npos) << "the error must name the path: " << why;
}

#ifdef HAVE_LIBPNG
/* Sizes: one pixel, and one big enough for several stored deflate blocks (64 KiB each). */
struct PngCase {
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as 300x217 instead
// of raw bytes.
void PrintTo(const PngCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height;
}

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, LibpngReadsBackTheSamePixels)
{
    const PngCase c = GetParam();
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width * c.height * 3));
    // Neighbouring bytes, pixels and rows differ, so swapped channels or rows show: the first
    // pixel is 0, 7, 14, the second 22, 29, 36, and the second row of the 300-wide image starts
    // with 200.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);

    // mkstemp replaces the X's in place, so this must be a writable array.
    char path[] = "/tmp/png-write-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; png_write_rgb opens the path itself.
    close(fd);
    std::string why;
    ASSERT_TRUE(png_write_rgb(path, c.width, c.height, rgb.data(), rgb.size(), &why)) << why;

    png_image img;
    // libpng's simplified API expects a zeroed structure with the version set before reading
    // begins.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path)) << "libpng rejects the file: " << img.message;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which computes the buffer from it.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means tightly packed rows, top to bottom, the same layout as rgb.
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr))
        << "libpng cannot decode the pixels: " << img.message;
    unlink(path);
    EXPECT_EQ(static_cast<int>(img.width), c.width);
    EXPECT_EQ(static_cast<int>(img.height), c.height);
    EXPECT_TRUE(back == rgb) << "decoded pixels differ from the written ones; check row order and filter bytes";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip, ::testing::Values(PngCase{1, 1}, PngCase{300, 217}),
                         [](const ::testing::TestParamInfo<PngCase> &i) {
                             // Test names allow only letters, digits and underscores, which
                             // 300x217 satisfies.
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });
#endif

} // namespace
