/*
 * The program as installed by `cmake --install` into a scratch prefix and as
 * packaged by scripts/package.sh: what a Debian desktop expects to find, the
 * checks Debian's own tools make, and the installed binary running on a
 * private Xvfb. The CTest fixtures package.install and package.deb prepare
 * SCRATCH_DIR/prefix and SCRATCH_DIR/deb-path; the .deb is only unpacked.
 */
#include "session.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string SCRATCH = SCRATCH_DIR;
const std::string PREFIX = SCRATCH + "/prefix";
const std::string UNPACKED = SCRATCH + "/unpacked";

struct Ran {
    int status = -1; /* exit status, -1 if it did not end normally */
    std::string out; /* stdout and stderr, as they came */
};

/* A shell command's exit status and output; stderr is folded in unless the command redirects it. */
Ran run(const std::string &command)
{
    Ran r;
    FILE *p = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* The .deb scripts/package.sh built: the last line it printed. */
std::string deb_path()
{
    std::string text = read_file(SCRATCH + "/deb-path"), line, last;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

/* Width and height from a PNG's IHDR; false if the file is not a PNG. */
bool png_size(const std::string &path, int *w, int *h)
{
    const std::string d = read_file(path);
    if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || d.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(d[at]) << 24) | (static_cast<unsigned char>(d[at + 1]) << 16) |
               (static_cast<unsigned char>(d[at + 2]) << 8) | static_cast<unsigned char>(d[at + 3]);
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}

} // namespace

/* ---- the installed tree ---- */

TEST(Installed, DesktopEntryIsValidAndNamesTheProgramItsIconAndWindowClass)
{
    const std::string entry = PREFIX + "/share/applications/vortelle.desktop";
    const Ran v = run("desktop-file-validate " + entry);
    EXPECT_EQ(v.status, 0) << "desktop-file-validate rejects " << entry << ":\n" << v.out;
    /* not even a hint: more than one main category, say, lists the program twice in menus */
    EXPECT_EQ(v.out, "") << "fix what desktop-file-validate reports:\n" << v.out;
    const std::string text = read_file(entry);
    for (const char *line : {"Name=Vortelle\n", "Exec=vortelle\n", "Icon=vortelle\n",
                             "Categories=Graphics;3DGraphics;\n", "StartupWMClass=Vortelle\n"})
        EXPECT_NE(text.find(line), std::string::npos)
            << "data/vortelle.desktop must hold the line " << line << "it holds:\n" << text;
}

TEST(Installed, IconsAreSquarePngsOfTheirThemeSize)
{
    for (int size : {48, 256}) {
        const std::string s = std::to_string(size);
        const std::string path = PREFIX + "/share/icons/hicolor/" + s + "x" + s + "/apps/vortelle.png";
        int w = 0, h = 0;
        ASSERT_TRUE(png_size(path, &w, &h)) << path << " is missing or no PNG: run scripts/screenshots.sh";
        EXPECT_EQ(w, size) << path << " must be as wide as its folder says";
        EXPECT_EQ(h, size) << path << " must be as high as its folder says";
    }
}

TEST(Installed, ManualPageRendersWithoutWarnings)
{
    const std::string page = PREFIX + "/share/man/man1/vortelle.1.gz";
    /* stderr only: the rendered page itself goes nowhere */
    const Ran r = run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + page + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << "man -l cannot render " << page << ":\n" << r.out;
    EXPECT_EQ(r.out, "") << "groff warns about data/vortelle.1; fix the markup:\n" << r.out;
    const Ran text = run("LC_ALL=C.UTF-8 MANWIDTH=80 man -l " + page);
    for (const char *section : {"NAME", "OPTIONS", "--version", "-geometry WxH+X+Y", "KEYS", "Home", "F11",
                                "Shift+Tab", "Page Up", "Ctrl+V", "MOUSE", "CONTROL PANEL", "Reciprocal of seed:",
                                "Quit", "EXIT STATUS", "vortelle " VIEWER_VERSION})
        EXPECT_NE(text.out.find(section), std::string::npos)
            << "the manual page must cover " << section << "; it reads:\n" << text.out;
}

TEST(Installed, CopyrightCarriesTheLicencesOfTheCodeBuiltIn)
{
    const std::string text = read_file(PREFIX + "/share/doc/vortelle/copyright");
    for (const char *part : {"Files: *\n", "Files: imgui/*\n", "Files: stb/*\n", "License: Expat\n",
                             "License: public-domain\n"})
        EXPECT_NE(text.find(part), std::string::npos) << "data/copyright must hold " << part << "it holds:\n" << text;
}

/* ---- the package ---- */

TEST(Package, ControlFieldsNameTheProgramAndDependOnGlGluAndFreeglut)
{
    const std::string deb = deb_path();
    ASSERT_FALSE(deb.empty()) << "scripts/package.sh printed no path; see the package.deb test's output";
    const Ran info = run("dpkg-deb -I " + deb);
    ASSERT_EQ(info.status, 0) << "dpkg-deb cannot read " << deb << ":\n" << info.out;
    for (const char *field : {"Package: vortelle\n", "Section: graphics\n", "Depends: ", "Built-Using: imgui (= ",
                              "libstb (= "})
        EXPECT_NE(info.out.find(field), std::string::npos) << "the package must carry " << field << info.out;
    std::string depends;
    std::istringstream in(info.out);
    for (std::string line; std::getline(in, line);)
        if (line.find(" Depends: ") == 0)
            depends = line;
    /* the runtime libraries dpkg-shlibdeps finds behind GL, GLU and freeglut */
    for (const char *lib : {"libopengl0", "libglu1-mesa", "libglut3"})
        EXPECT_NE(depends.find(lib), std::string::npos)
            << "Depends must list " << lib << " (from dpkg-shlibdeps); it is:" << depends;
    EXPECT_NE(info.out.find(" ."), std::string::npos) << "the description needs an extended text:\n" << info.out;
}

TEST(Package, LintianReportsNoErrors)
{
    const std::string deb = deb_path();
    ASSERT_FALSE(deb.empty()) << "scripts/package.sh printed no path; see the package.deb test's output";
    const Ran l = run("lintian --no-tag-display-limit " + deb);
    std::string errors;
    std::istringstream in(l.out);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 3, "E: ") == 0)
            errors += line + "\n";
    EXPECT_EQ(errors, "") << "lintian finds errors in " << deb << "; its full report:\n" << l.out;
    EXPECT_NE(l.status, -1) << "lintian did not run: " << l.out;
}

/* ---- the binary, installed and unpacked from the package, on a private Xvfb ---- */

class InstalledBinary : public XvfbRun, public ::testing::WithParamInterface<const char *> {};

TEST_P(InstalledBinary, StartsOnAPrivateServerAndPrintsItsOneLine)
{
    std::string binary;
    if (std::string(GetParam()) == "prefix") {
        binary = PREFIX + "/bin/vortelle";
    } else {
        const std::string deb = deb_path();
        ASSERT_FALSE(deb.empty()) << "scripts/package.sh printed no path; see the package.deb test's output";
        const Ran x = run("rm -rf " + UNPACKED + " && dpkg-deb -x " + deb + " " + UNPACKED);
        ASSERT_EQ(x.status, 0) << "dpkg-deb -x failed:\n" << x.out;
        binary = UNPACKED + "/usr/bin/vortelle";
    }
    std::string why;
    xdrive::Child app;
    ASSERT_TRUE(app.start(server, {binary}, &why)) << why;
    ASSERT_TRUE(app.wait_line_running(xdrive::VERSION_TEXT)) << binary << " printed no start-up line; " << app.describe()
                                                     << ", stderr:\n" << app.err();
    xdrive::WindowInfo viewer;
    ASSERT_TRUE(xdrive::wait_window(server.display(), xdrive::VIEWER_TITLE, &viewer))
        << binary << " opened no viewer window; stderr:\n" << app.err();
    ASSERT_TRUE(xdrive::press_key(server.display(), viewer.id, "q"));
    ASSERT_TRUE(app.wait_exit()) << "q in the viewer must end " << binary;
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
    EXPECT_EQ(app.out(), xdrive::VERSION_LINE) << "stdout must carry the one start-up line only";
}

INSTANTIATE_TEST_SUITE_P(FromPrefixAndPackage, InstalledBinary, ::testing::Values("prefix", "package"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });
