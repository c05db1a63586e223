/*
 * A panel's ImGui context and the toolkit's look (glui_draw.h), and the state
 * its passes keep. No GL and no GLUT here.
 */
#include "draw_pass.h"
#include "glui_internal.h"
#include "glui_text_input.h"

#include <imgui.h>

/* Built-in font's height, pixels at 96 dpi */
static constexpr float GLUI_FONT_PX = 13.0f;

void glui_panel_state_init(GLUI_PanelState *s, GLUI *glui, float scale)
{
    *s = GLUI_PanelState{};
    s->scale = scale;
    glui_set_panel_state(glui, s);
}

void glui_panel_state_rescale(GLUI_PanelState *s, float scale)
{
    s->scale = scale;
    s->hold = GLUI_SpinHold{};
}

ImGuiContext *glui_new_context(float scale)
{
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGuiContext *ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr; /* the program reads and writes no files */
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; /* a blinking cursor would need frames of its own */
    glui_install_clipboard(io);
    ImGui::StyleColorsLight();
    ImGuiStyle &style = ImGui::GetStyle();
    ring_colour_into(style);
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameBorderSize = 1.0f;
    if (scale != 1.0f) {
        /* the font rasterised at its scaled size, so text stays crisp */
        ImFontConfig font;
        font.SizePixels = GLUI_FONT_PX * scale;
        io.Fonts->AddFontDefault(&font);
        style.ScaleAllSizes(scale);
        style.FrameBorderSize = scale;
    }
    unsigned char *pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h); /* builds the built-in font's atlas */
    ImGui::SetCurrentContext(previous ? previous : ctx);
    return ctx;
}
