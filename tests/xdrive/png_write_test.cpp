/* The screenshot PNG writer, checked by decoding its files with stb_image. */
#include "png_write.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <unistd.h>

namespace {

/* A file under /tmp that is removed when the test ends. */
struct TempPng {
    char path[32] = "/tmp/png-write-test-XXXXXX";
    // mkstemp replaces the X's in path and creates the file, which reserves the name. The
    // descriptor is closed at once because png_write is given the path and not a descriptor.
    TempPng()
    {
        const int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
    }
    ~TempPng() { unlink(path); }
};

/* A smooth gradient with some texture, like a screenshot rather than noise. */
std::vector<uint8_t> gradient(int width, int height)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // Blue alternates between 40 and 200 in 8 x 8 blocks: x = 8, y = 0 gives 1 + 0, which
            // is odd, hence 200. Red and green wrap round after 255.
            p[2] = static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 200 : 40);
        }
    return rgb;
}

TEST(PngWrite, RefusesEmptyOrShortPixelDataAndNamesAPathItCannotCreate)
{
    const uint8_t px[3] = {1, 2, 3};
    TempPng tmp;
    EXPECT_FALSE(png_write(tmp.path, 0, 1, 3, px, 3)) << "a zero width has no image";
    EXPECT_FALSE(png_write(tmp.path, 1, -1, 3, px, 3)) << "a negative height has no image";
    EXPECT_FALSE(png_write(tmp.path, 2, 1, 3, px, 3)) << "2x1 needs 6 bytes; 3 must be refused";
    EXPECT_FALSE(png_write(tmp.path, 1, 1, 4, px, 3)) << "an RGBA pixel needs 4 bytes; 3 must be refused";
    // Two channels would need only 2 of the 3 bytes, so this refusal can come only from the
    // channel count.
    EXPECT_FALSE(png_write(tmp.path, 1, 1, 2, px, 3)) << "only RGB and RGBA are written";
    std::string why;
    // Everything but the path is valid here, so the failure and its message must come from
    // creating the file.
    EXPECT_FALSE(png_write("/nonexistent-dir/x.png", 1, 1, 3, px, 3, &why));
    EXPECT_NE(why.find("/nonexistent-dir/x.png"), std::string::npos) << "the error must name the path: " << why;
}

TEST(PngWrite, DeflatesAScreenshotWellBelowItsRawSize)
{
    /* the README's pictures are committed: a stored (uncompressed) PNG would be the raw size */
    const int w = 600, h = 400;
    const std::vector<uint8_t> rgb = gradient(w, h);
    TempPng tmp;
    ASSERT_TRUE(png_write(tmp.path, w, h, 3, rgb.data(), rgb.size()));
    FILE *f = std::fopen(tmp.path, "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    // 600 * 400 * 3 is 720000 raw bytes, so the file must stay under 180000.
    EXPECT_LT(size, static_cast<long>(rgb.size() / 4))
        << "a smooth 600x400 picture must deflate to under a quarter of its " << rgb.size() << " raw bytes";
}

/* Sizes: one pixel, and one with an odd width and more than 64 KiB of rows; RGB and RGBA. */
struct PngCase {
    int width, height, channels;
};

// GoogleTest finds this overload by the argument's type and prints a failing case as 300x217x3
// instead of raw bytes.
void PrintTo(const PngCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << "x" << c.channels;
}

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, ADecoderReadsBackTheSamePixels)
{
    const PngCase c = GetParam();
    std::vector<uint8_t> written(static_cast<size_t>(c.width * c.height * c.channels));
    // i * 7 alone would repeat every 256 bytes. The slower i / 3 term shifts the pattern, so
    // misplaced rows or pixels do not match by chance.
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i * 7 + i / 3);

    TempPng tmp;
    std::string why;
    ASSERT_TRUE(png_write(tmp.path, c.width, c.height, c.channels, written.data(), written.size(), &why)) << why;

    int w = 0, h = 0, channels = 0;
    // The last argument fixes the channels of the decoded buffer, while channels receives the
    // count stored in the file. That is why the file's own count can be checked below.
    stbi_uc *back = stbi_load(tmp.path, &w, &h, &channels, c.channels);
    ASSERT_NE(back, nullptr) << "stb_image rejects the file: " << stbi_failure_reason();
    // Copied before the decoder's buffer is freed, since the comparison comes later.
    const std::vector<uint8_t> pixels(back, back + static_cast<size_t>(w) * h * c.channels);
    stbi_image_free(back);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(channels, c.channels) << "the file must carry alpha exactly when it was written with it";
    EXPECT_TRUE(pixels == written) << "decoded pixels differ from the written ones; check row order and stride";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip, ::testing::Values(PngCase{1, 1, 3}, PngCase{300, 217, 3}, PngCase{1, 1, 4},
                                                       PngCase{300, 217, 4}),
                         [](const ::testing::TestParamInfo<PngCase> &i) {
                             // Each size occurs with 3 and with 4 channels, so the suffix keeps
                             // the test names unique, as GoogleTest requires.
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) +
                                    (i.param.channels == 4 ? "_rgba" : "");
                         });

} // namespace
