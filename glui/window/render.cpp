/*
 * A panel's pixels out: its ImGui draw data rendered with OpenGL into the
 * window's back buffer, whole or only a damaged rect, and put on the screen.
 * Input is window.cpp's, pacing frame_pacing.cpp's.
 */
#include "glui_render.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

void glui_render_init() { ImGui_ImplOpenGL2_Init(); }

void glui_render_shutdown() { ImGui_ImplOpenGL2_Shutdown(); }

void glui_render_new_frame() { ImGui_ImplOpenGL2_NewFrame(); }

void glui_render_gl_max_size(int *w, int *h)
{
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    *w = dims[0];
    *h = dims[1];
}

/* Narrows every draw command to the damaged rect: the rest of the back buffer stays. */
static void clip_draw_data(ImDrawData *data, const int r[4])
{
    const float x0 = static_cast<float>(r[0]), y0 = static_cast<float>(r[1]);
    const float x1 = static_cast<float>(r[0] + r[2]), y1 = static_cast<float>(r[1] + r[3]);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        ImVector<ImDrawCmd> &cmds = data->CmdLists[i]->CmdBuffer;
        for (int j = 0; j < cmds.Size; ++j) {
            ImVec4 &c = cmds[j].ClipRect;
            c.x = c.x > x0 ? c.x : x0;
            c.y = c.y > y0 ? c.y : y0;
            c.z = c.z < x1 ? c.z : x1;
            c.w = c.w < y1 ? c.w : y1;
            c.z = c.z > c.x ? c.z : c.x;
            c.w = c.w > c.y ? c.w : c.y;
        }
    }
}

/* Draws the panel's ImGui data over a cleared window, or only the clip rect
 * of it (window pixels from the top). The panel's GL context is its own and
 * the backend restores what it changes, so nothing else needs saving. */
static void render_panel_gl(ImDrawData *data, int w, int h, const int *clip)
{
    glViewport(0, 0, w, h);
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip[0], h - (clip[1] + clip[3]), clip[2], clip[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(bg.x, bg.y, bg.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(data);
}

/* The frame to the screen: a partial frame copies just its rect (window pixels
 * from the top) and leaves the rest of the window as it was; a whole frame swaps.
 * GL sized its buffers as the frame began drawing: a window resized since the
 * frame's size was read has buffers the rect may not be in (the copy reads
 * unclipped), and shows nothing; its reshape, still to come, draws it whole. */
static void present(int w, int h, const int *clip)
{
    if (!clip)
        glutSwapBuffers();
    else if (glui_x11_gl_size_is(glui_x11_current_window(), w, h))
        glui_x11_copy_rect(clip[0], h - (clip[1] + clip[3]), clip[2], clip[3]);
}

void glui_render_present(ImDrawData *data, int w, int h, const int *clip)
{
    if (clip)
        clip_draw_data(data, clip);
    render_panel_gl(data, w, h, clip);
    present(w, h, clip);
}
