/* Pixel counting on screenshots: the checks the display tests rest on. */
#include "x11harness.h"

#include <gtest/gtest.h>

namespace {

// Pixels lie row after row, three bytes each, with no padding between rows; set computes its
// offsets from that layout.
xdrive::Image filled(int w, int h, xdrive::Rgb c)
{
    xdrive::Image img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) {
        img.rgb.push_back(static_cast<uint8_t>(c.r));
        img.rgb.push_back(static_cast<uint8_t>(c.g));
        img.rgb.push_back(static_cast<uint8_t>(c.b));
    }
    return img;
}

void set(xdrive::Image &img, int x, int y, xdrive::Rgb c)
{
    // No range check, so x and y must lie inside the image. In a 4 x 3 image, (3, 2) starts at
    // byte (2 * 4 + 3) * 3 = 33, the last pixel of 36 bytes.
    uint8_t *p = &img.rgb[static_cast<size_t>((y * img.width + x) * 3)];
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
}

TEST(ImageCounts, DifferingCountsPixelsBeyondToleranceInAnyChannel)
{
    const xdrive::Image a = filled(4, 3, {26, 26, 26});
    xdrive::Image b = a;
    set(b, 0, 0, {28, 26, 26}); /* exactly at tolerance 2: same */
    set(b, 1, 0, {26, 29, 26}); /* green beyond */
    set(b, 3, 2, {26, 26, 23}); /* blue below, beyond; last pixel */
    EXPECT_EQ(xdrive::count_differing(a, b, 2), 2) << "a channel off by exactly the tolerance must not count";
    EXPECT_EQ(xdrive::count_differing(a, b, 0), 3) << "tolerance 0 must count every changed pixel once";
    // 4 x 3 and 3 x 4 hold equally many bytes, so the sides themselves must be compared, not the
    // buffer lengths.
    EXPECT_EQ(xdrive::count_differing(a, filled(3, 4, {26, 26, 26}), 0), -1)
        << "images of different sizes must be reported as not comparable";
}

TEST(ImageCounts, NearAndColouredStayInsideTheClippedRegion)
{
    xdrive::Image img = filled(10, 10, {26, 26, 26});
    for (int x = 4; x < 6; ++x)
        for (int y = 4; y < 6; ++y)
            set(img, x, y, {200, 40, 40});
    // 100 pixels less the 2 x 2 red block; the grey is off by 1, 1 and 0.
    EXPECT_EQ(xdrive::count_near(img, {25, 27, 26}, 1), 96);
    // The region covers 0 to 4 on both axes and so meets the block only at (4, 4).
    EXPECT_EQ(xdrive::count_near(img, {26, 26, 26}, 2, {0, 0, 5, 5}), 24) << "only the region's 25 pixels, less the one red";
    EXPECT_EQ(xdrive::count_coloured(img, 30, img.bounds()), 4) << "grey has no spread; red has 160";
    EXPECT_EQ(xdrive::count_coloured(img, 30, {5, 5, 100, 100}), 1) << "a region past the edge must be clipped";
    EXPECT_EQ(xdrive::count_coloured(img, 30, {-3, -3, 2, 2}), 0) << "a region wholly outside must count nothing";
}

TEST(ImageCounts, CropKeepsRowsAndColumns)
{
    xdrive::Image img = filled(5, 4, {0, 0, 0});
    set(img, 3, 2, {1, 2, 3});
    const xdrive::Image c = xdrive::crop(img, {2, 1, 10, 10});
    ASSERT_EQ(c.width, 3) << "crop must clip to the image";
    ASSERT_EQ(c.height, 3);
    const xdrive::Rgb p = c.at(1, 1);
    // Packs three small channel values into one number, so a single check covers all of them and
    // their order.
    EXPECT_EQ(p.r * 10000 + p.g * 100 + p.b, 10203) << "pixel (3,2) must land at (1,1) after cropping at (2,1)";
}

} // namespace
