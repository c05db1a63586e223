/*
 * A panel follows the desktop's settings: its scale from the desktop's DPI
 * (a new ImGui context at each scale, as fonts are rasterised at their size)
 * and its double clicks, told by the XSETTINGS manager.
 */
#include "glui.h"
#include "glui_draw.h"
#include "glui_dpi.h"
#include "glui_render.h"
#include "glui_x11.h"
#include "glui_xsettings.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <imgui.h>

#include <cmath>

/* Sizes, in pixels */
enum {
    GLUI_DAMAGE_MARGIN = 2 /* around a changed control's rect: frame borders */
};

/* The panels' scale: the XSETTINGS manager's Xft/DPI over the Xft.dpi resource, as in GTK. */
float desktop_scale()
{
    const float scale = glui_scale_for_dpi(glui_xsettings().dpi);
    return scale > 0.0f ? scale : glui_x11_dpi_scale();
}

/* The current context's double clicks as the desktop sets them, else ImGui's own. */
static void follow_double_click()
{
    const GLUI_DesktopSettings &s = glui_xsettings();
    ImGuiIO &io = ImGui::GetIO();
    const ImGuiIO defaults;
    io.MouseDoubleClickTime = s.double_click_ms > 0 ? s.double_click_ms / 1000.0f : defaults.MouseDoubleClickTime;
    io.MouseDoubleClickMaxDist = s.double_click_px >= 0 ? static_cast<float>(s.double_click_px)
                                                        : defaults.MouseDoubleClickMaxDist;
}

/* A context for p's window at scale, with both backends, current. */
void make_context(PanelWindow *p, float scale, int w, int h)
{
    p->placement.scale = scale;
    p->redraw.margin = static_cast<int>(std::ceil(GLUI_DAMAGE_MARGIN * scale));
    p->ctx = glui_new_context(scale);
    ImGui::SetCurrentContext(p->ctx);
    ImGui_ImplGLUT_Init();
    glui_render_init();
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    follow_double_click();
}

/* p drawn at another scale: a new context (fonts are rasterised at their size),
 * the window refitted by the next frame. An edit under way commits, as when the
 * focus goes; the focus comes back with the next key. */
static void rescale(PanelWindow *p, float scale)
{
    glutSetWindow(p->window); /* its GL context: the font texture goes with the old one */
    ImGui::SetCurrentContext(p->ctx);
    glui_end_editing(p->glui);
    glui_render_shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext(p->ctx);
    make_context(p, scale, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

/* The XSETTINGS manager or its settings changed: every panel follows. */
void on_settings_changed()
{
    const int previous = glutGetWindow();
    const float scale = desktop_scale();
    for (int i = 0; i < g_windows.count; ++i) {
        PanelWindow *p = &g_windows.panel[i];
        if (glui_x11_lost(p->lost_slot))
            continue;
        if (scale != p->placement.scale)
            rescale(p, scale);
        ImGui::SetCurrentContext(p->ctx);
        follow_double_click();
        redraw_after_input(p);
    }
    if (previous > 0)
        glutSetWindow(previous);
}
