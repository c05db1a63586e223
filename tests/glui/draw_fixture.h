/*
 * The drawing layer's tests through Dear ImGui itself, headless (headless_imgui.h):
 * frames run without a renderer, input fed the way the GLUT backend feeds it. One
 * panel with a control of each kind; the variables and the callback record are
 * shared by the test files of glui_draw_tests, and SetUp resets them.
 */
#ifndef TESTS_GLUI_DRAW_FIXTURE_H
#define TESTS_GLUI_DRAW_FIXTURE_H

#include "alloc_count.h"
#include "glui.h"
#include "glui_draw.h"
#include "headless_imgui.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

/* What the callbacks saw: "id=value" of the variable at the time */
inline std::vector<std::string> g_calls;
inline int g_check = 0, g_int = 3, g_spin = 5, g_radio = 0;
inline float g_float = 0.11f, g_off = 1.5f;

inline void record_call(int id)
{
    char line[64];
    switch (id) {
    case 7:
        std::snprintf(line, sizeof line, "check=%d", g_check);
        break;
    case 8:
        std::snprintf(line, sizeof line, "float=%g", static_cast<double>(g_float));
        break;
    case 9:
        std::snprintf(line, sizeof line, "int=%d", g_int);
        break;
    case 4:
        std::snprintf(line, sizeof line, "radio=%d", g_radio);
        break;
    default:
        std::snprintf(line, sizeof line, "id %d", id);
    }
    g_calls.push_back(line);
}

using Lines = std::vector<std::string>;

/* One panel with a control of each kind, in a headless ImGui context. */
class DrawPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::SetAllocatorFunctions(alloc_count_imgui_alloc, alloc_count_imgui_free);

        g_calls.clear();
        g_check = 0;
        g_int = 3;
        g_spin = 5;
        g_radio = 0;
        g_float = 0.11f;
        g_off = 1.5f;
        g = GLUI_Master.create_glui("headless", 0, 0, 0);
        g->add_statictext("Title");
        GLUI_Panel *p = g->add_panel("Object");
        GLUI_RadioGroup *r = g->add_radiogroup_to_panel(g->add_panel_to_panel(p, "Type"), &g_radio, 4, record_call);
        g->add_radiobutton_to_group(r, "First");
        g->add_radiobutton_to_group(r, "Second");
        check = g->add_checkbox_to_panel(p, "Check", &g_check, 7, record_call);
        spin = g->add_spinner_to_panel(p, "Spin:", GLUI_SPINNER_INT, &g_spin);
        spin->set_int_limits(0, 10);
        spin->set_alignment(GLUI_ALIGN_RIGHT);
        g->add_separator_to_panel(p);
        field = g->add_edittext_to_panel(p, "Float:", GLUI_EDITTEXT_FLOAT, &g_float, 8, record_call);
        field->set_w(150);
        ifield = g->add_edittext_to_panel(p, "A longer int label:", GLUI_EDITTEXT_INT, &g_int, 9, record_call);
        off = g->add_edittext("Off:", GLUI_EDITTEXT_FLOAT, &g_off, 11, record_call);
        off->disable();
        g->add_button("Quit", 12, record_call);
        ui.start(g, 480.0f, 640.0f);
    }
    void TearDown() override { ui.stop(); }

    /* One more spinner at the end of the panel, drawn and laid out */
    GLUI_Spinner *add_drawn_spinner(const char *label, int type, void *live, float low, float high)
    {
        GLUI_Spinner *s = g->add_spinner_to_panel(nullptr, label, type, live);
        if (type == GLUI_SPINNER_INT)
            s->set_int_limits(static_cast<int>(low), static_cast<int>(high));
        else
            s->set_float_limits(low, high);
        ui.frame();
        ui.frame();
        return s;
    }
    /* The panel window at another size, laid out at it */
    void resize(float width, float height)
    {
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        ui.frame();
        ui.frame();
    }
    /* A wheel turn with the pointer on the window's padding, where no control is */
    void wheel_over_padding(float notches)
    {
        ImGui::GetIO().MousePos = ImVec2(2.0f, 2.0f);
        ImGui::GetIO().MouseWheel = notches;
        ui.frame();
        ui.frame();
    }
    HeadlessImGui ui;
    GLUI *g = nullptr;
    GLUI_Control *check = nullptr, *field = nullptr, *ifield = nullptr, *off = nullptr;
    GLUI_Spinner *spin = nullptr;
};

#endif
