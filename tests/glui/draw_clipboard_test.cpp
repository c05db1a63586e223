/*
 * The clipboard and the primary selection, drawn: what a field pastes and what it copies.
 */
#include "draw_fixture.h"

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawClipboard = DrawPanel;

namespace {
/* A clipboard another program could own: what the toolkit read and wrote */
const char *g_selection[GLUI_SELECTION_COUNT];
std::string g_written[GLUI_SELECTION_COUNT];
const GLUI_Clipboard FAKE_CLIPBOARD = {[](int s) { return g_selection[s]; },
                                       [](int s, const char *text) { g_written[s] = text; }};
} // namespace

TEST_F(DrawClipboard, PastesOnlyNumbersAndCopiesToTheClipboardAndPrimary)
{
    glui_set_clipboard(&FAKE_CLIPBOARD);
    /* a field holds GLUI_TEXT_MAX - 1 characters: all of them pasted, one more refused whole */
    const std::string fits(GLUI_TEXT_MAX - 1, '1'), too_long(GLUI_TEXT_MAX, '1'), padded = "  " + fits + "  ";
    const struct {
        const char *clipboard;
        const char *shown; /* the int field's text after select all and Ctrl+V */
    } pastes[] = {{"abc", "3"}, {"1a2b", "3"}, {"", "3"}, {nullptr, "3"}, {"1.5", "3"},
                  {" 42\n", "42"}, {"-7", "-7"}, {fits.c_str(), fits.c_str()}, {too_long.c_str(), "3"},
                  {padded.c_str(), fits.c_str()},
                  /* a number's characters that make no number */
                  {"1-2", "3"}, {"+", "3"}, {"-", "3"}, {"4+", "3"}, {"--5", "3"}};
    /* the CLIPBOARD's text over the whole of c's */
    const auto paste = [&](GLUI_Control *c, const char *clipboard) {
        g_selection[GLUI_SELECTION_CLIPBOARD] = clipboard;
        ui.click(c);
        ui.press_with(HEADLESS_KEY_A, true, false);
        ui.press_with(HEADLESS_KEY_V, true, false);
    };
    for (const auto &p : pastes) {
        paste(ifield, p.clipboard);
        EXPECT_STREQ(ifield->text(), p.shown) << "pasting \"" << (p.clipboard ? p.clipboard : "(nothing)") << "\"";
        ui.press(HEADLESS_KEY_ESCAPE);
    }
    EXPECT_EQ(g_int, 3) << "pasting alone must not commit";

    /* a float field takes a decimal comma as its point; an int field refuses it whole */
    paste(field, " 0,5 ");
    EXPECT_STREQ(field->text(), "0.5") << "a pasted decimal comma must arrive as the point";
    ui.press(HEADLESS_KEY_ESCAPE);
    paste(ifield, "1,5");
    EXPECT_STREQ(ifield->text(), "3") << "1,5 is no whole number: the paste must be refused, not give 15";
    ui.press(HEADLESS_KEY_ESCAPE);

    ui.retype(field, "0.5");
    ui.press_with(HEADLESS_KEY_A, true, false);
    EXPECT_EQ(g_written[GLUI_SELECTION_PRIMARY], "0.5") << "selected text must become the PRIMARY selection";
    ui.press_with(HEADLESS_KEY_C, true, false);
    EXPECT_EQ(g_written[GLUI_SELECTION_CLIPBOARD], "0.5") << "Ctrl+C must put the selection on the CLIPBOARD";
    ui.press(HEADLESS_KEY_ENTER);

    const int middle = 2;
    g_selection[GLUI_SELECTION_PRIMARY] = "x1";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_STREQ(ifield->text(), "3") << "a PRIMARY that is no number must not be pasted";
    ui.press(HEADLESS_KEY_ESCAPE);
    g_selection[GLUI_SELECTION_PRIMARY] = "64";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_STREQ(ifield->text(), "64") << "a middle click must paste PRIMARY into the field";
    ui.press(HEADLESS_KEY_ENTER);
    EXPECT_EQ(g_int, 64);
    /* into a field being edited, at the caret: two places left, three pasted */
    const std::string nearly_full(GLUI_TEXT_MAX - 3, '1');
    ui.retype(ifield, nearly_full.c_str());
    g_selection[GLUI_SELECTION_PRIMARY] = "234";
    ui.click(ifield, GLUI_PART_MAIN, middle);
    ui.frame();
    EXPECT_EQ(std::string(ifield->text()), nearly_full)
        << "a PRIMARY the field has no room for must be refused whole, not cut into another number";
    ui.press(HEADLESS_KEY_ESCAPE);
    glui_set_clipboard(nullptr);
}

TEST_F(DrawClipboard, AClickAndASelectAllInOneFrameClaimPrimaryAgainAfterAnotherProgramTookIt)
{
    glui_set_clipboard(&FAKE_CLIPBOARD);
    ui.retype(field, "0.5");
    ui.press_with(HEADLESS_KEY_A, true, false);
    ASSERT_EQ(g_written[GLUI_SELECTION_PRIMARY], "0.5") << "selected text must become the PRIMARY selection";
    g_written[GLUI_SELECTION_PRIMARY].clear(); /* another program takes PRIMARY: the toolkit is not told */
    /* a loaded machine may hand both to one frame: the click's deselection is never drawn */
    ImGuiIO &io = ImGui::GetIO();
    ASSERT_TRUE(ui.point_at(field));
    io.MouseDown[0] = io.KeyCtrl = io.KeysDown[HEADLESS_KEY_A] = true;
    ui.frame();
    io.MouseDown[0] = io.KeyCtrl = io.KeysDown[HEADLESS_KEY_A] = false;
    ui.frame();
    ui.frame();
    EXPECT_EQ(g_written[GLUI_SELECTION_PRIMARY], "0.5")
        << "a click then a select-all is a new selection: it must claim PRIMARY again, though its text was "
           "claimed before; check that a click in a field forgets the claimed text";
    ui.press(HEADLESS_KEY_ESCAPE);
    glui_set_clipboard(nullptr);
}
