/* The desktop's settings from other clients' data, without a display: the panels' scale
 * from the X resources (Xft.dpi), and the XSETTINGS manager's blob. */
#include "glui_dpi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct DpiCase {
    std::string resources;
    float scale;
};

/* Lines of other resources, as a desktop's RESOURCE_MANAGER holds them, to about bytes long */
static std::string other_resources(size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "XTerm*vt100.color" + std::to_string(i) + ":\t#" + std::to_string(100000 + i % 900000) + "\n";
    return text;
}

TEST(DpiScale, FollowsXftDpiInQuartersWithinBoundsAndIsOneWithoutIt)
{
    EXPECT_EQ(glui_scale_for_resources(nullptr), 1.0f) << "no RESOURCE_MANAGER property: scale 1";
    const std::string big = other_resources(1300 * 1024); /* a large desktop's, without Xft.dpi */
    const DpiCase cases[] = {
        {"", 1.0f},
        {"Xft.antialias:\t1\n", 1.0f},        /* other resources only */
        {"Xft.dpi:\t96\n", 1.0f},
        {"Xft.dpi:\t192\n", 2.0f},
        {"Xft.dpi:\t192", 2.0f},              /* the last line without its newline */
        {"Xft.dpi: 144\nXft.hinting: 1\n", 1.5f},
        {"Xft.dpi:\t120\n", 1.25f},
        {"Xft.dpi:\t110\n", 1.25f},           /* 1.146: the nearest quarter */
        {"Xft.dpi:\t100\n", 1.0f},            /* 1.042 */
        {"Xft.dpi:\t96.5\n", 1.0f},
        {"Xft.dpi:\t24\n", 0.5f},             /* below the smallest scale */
        {"Xft.dpi:\t1000\n", 4.0f},           /* above the largest */
        {"Xft.dpi:\t1e9\n", 4.0f},
        {"Xft.dpi:\t0\n", 1.0f},
        {"Xft.dpi:\t-96\n", 1.0f},
        {"Xft.dpi:\tnan\n", 1.0f},
        {"Xft.dpi:\tinf\n", 1.0f},
        {"Xft.dpi:\tabc\n", 1.0f},
        {"Xft.dpi:\t" + std::string(100000, '9') + "\n", 1.0f}, /* beyond a double: no usable dpi */
        {"Xft.dpi:\n192\n", 1.0f},            /* an empty value; the next line is no part of it */
        {"  Xft.dpi  :  192\n", 2.0f},        /* blanks around the name pattern */
        {"!Xft.dpi:\t192\n", 1.0f},           /* a comment */
        {"Xft.dpix:\t192\nXXft.dpi:\t192\nXft.dpi.x:\t192\n", 1.0f}, /* other names */
        {"*dpi:\t192\n", 2.0f},               /* a loose binding matches as well */
        {"Xft*dpi:\t192\n", 2.0f},
        {"Xft.Dpi:\t192\n", 2.0f},            /* by class */
        {"?.dpi:\t192\n", 2.0f},
        {"Xft.dpi:\t144\n*dpi:\t192\n", 1.5f},  /* the tighter one wins, wherever it stands */
        {"*dpi:\t192\nXft.dpi:\t144\n", 1.5f},
        {"Xft.Dpi:\t192\nXft.dpi:\t144\n", 1.5f}, /* a name beats a class */
        {"Xft.dpi:\t192\nXft.dpi:\t144\n", 1.5f}, /* the same one again: the later wins */
        {big, 1.0f},
        {big + "Xft.dpi:\t192\n", 2.0f},
    };
    for (const DpiCase &c : cases)
        EXPECT_EQ(glui_scale_for_resources(c.resources.c_str()), c.scale)
            << "resources \"" << c.resources.substr(0, 80) << (c.resources.size() > 80 ? "...\"" : "\"")
            << ": the scale is Xft.dpi / 96 in quarters, within [0.5, 4], else 1, as XrmGetResource finds it";
}

/* An XSETTINGS blob as a manager writes it, in either byte order */
struct Blob {
    bool msb;
    std::vector<unsigned char> b;

    explicit Blob(bool big_endian, uint32_t count) : msb(big_endian)
    {
        b = {static_cast<unsigned char>(msb ? 1 : 0), 0, 0, 0};
        u32(7); /* serial */
        u32(count);
    }
    void u16(uint32_t v)
    {
        if (msb)
            b.insert(b.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
        else
            b.insert(b.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (msb ? 24 - 8 * i : 8 * i)));
    }
    void padded(const std::string &text)
    {
        b.insert(b.end(), text.begin(), text.end());
        b.resize((b.size() + 3) & ~size_t(3), 0);
    }
    void head(unsigned char type, const std::string &name)
    {
        b.insert(b.end(), {type, 0});
        u16(static_cast<uint32_t>(name.size()));
        padded(name);
        u32(3); /* last-change serial */
    }
    Blob &integer(const std::string &name, int32_t v)
    {
        head(0, name);
        u32(static_cast<uint32_t>(v));
        return *this;
    }
    Blob &string(const std::string &name, const std::string &v)
    {
        head(1, name);
        u32(static_cast<uint32_t>(v.size()));
        padded(v);
        return *this;
    }
    Blob &colour(const std::string &name)
    {
        head(2, name);
        for (int i = 0; i < 4; ++i)
            u16(0x1234);
        return *this;
    }
};

/* A GNOME-like manager's settings: strings and a colour around the three read */
static Blob desktop(bool msb, int32_t dpi_1024ths)
{
    Blob blob(msb, 6);
    blob.string("Net/ThemeName", "Adwaita").integer("Xft/DPI", dpi_1024ths).colour("Gtk/Color");
    blob.integer("Net/DoubleClickTime", 1000).string("Gtk/FontName", "Cantarell 11").integer("Net/DoubleClickDistance", 12);
    return blob;
}

TEST(XSettings, ReadsDpiAndDoubleClicksInEitherByteOrderPassingOverTheRest)
{
    for (bool msb : {false, true}) {
        const Blob blob = desktop(msb, 192 * 1024);
        GLUI_DesktopSettings s;
        ASSERT_TRUE(glui_xsettings_read(blob.b.data(), blob.b.size(), &s)) << (msb ? "MSB first" : "LSB first");
        EXPECT_EQ(s.dpi, 192.0);
        EXPECT_EQ(s.double_click_ms, 1000);
        EXPECT_EQ(s.double_click_px, 12);
        EXPECT_EQ(glui_scale_for_dpi(s.dpi), 2.0f);
    }
    const Blob fallback = desktop(false, -1); /* -1: the manager leaves the DPI to the default */
    GLUI_DesktopSettings s;
    ASSERT_TRUE(glui_xsettings_read(fallback.b.data(), fallback.b.size(), &s));
    EXPECT_EQ(s.dpi, 0.0) << "Xft/DPI -1 must read as not set, so Xft.dpi or 96 applies";
    const Blob none(false, 0);
    ASSERT_TRUE(glui_xsettings_read(none.b.data(), none.b.size(), &s));
    EXPECT_TRUE(s.dpi == 0.0 && s.double_click_ms == 0 && s.double_click_px == -1) << "no settings: none set";
}

TEST(XSettings, RefusesAMalformedBlobWhole)
{
    const Blob good = desktop(false, 144 * 1024);
    GLUI_DesktopSettings s;
    /* cut anywhere, a setting or the header is short */
    for (size_t n = 0; n < good.b.size(); ++n) {
        s.dpi = 1.0;
        EXPECT_FALSE(glui_xsettings_read(good.b.data(), n, &s)) << "the blob cut to " << n << " bytes";
        EXPECT_EQ(s.dpi, 0.0) << "a refused blob sets nothing";
    }
    Blob huge_count(false, 0xFFFFFFFFu); /* more settings than bytes */
    huge_count.integer("Xft/DPI", 192 * 1024);
    Blob long_name(false, 1);
    long_name.b.insert(long_name.b.end(), {0, 0, 0xFF, 0xFF}); /* a 65535-byte name, absent */
    Blob long_string(false, 1);
    long_string.head(1, "Net/ThemeName");
    long_string.u32(0xFFFFFFF0u);
    Blob unknown_type(false, 2);
    unknown_type.head(3, "Net/Other");
    unknown_type.u32(0);
    unknown_type.integer("Xft/DPI", 192 * 1024);
    Blob bad_order = desktop(false, 192 * 1024);
    bad_order.b[0] = 2;
    const struct {
        const char *what;
        const Blob &blob;
    } bad[] = {{"a count beyond the data", huge_count}, {"a name past the end", long_name},
               {"a string past the end", long_string}, {"a type of unknown size", unknown_type},
               {"a byte order that is neither", bad_order}};
    for (const auto &k : bad)
        EXPECT_FALSE(glui_xsettings_read(k.blob.b.data(), k.blob.b.size(), &s)) << k.what;
    EXPECT_FALSE(glui_xsettings_read(nullptr, 0, &s));
}
