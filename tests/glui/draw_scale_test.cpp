/*
 * The display scale, drawn: the font and every control at twice the size.
 */
#include "draw_fixture.h"

/* This file's suite: the drawn panel of draw_fixture.h */
using DrawScale = DrawPanel;

/* Every drawn control part's rect, keyed by its label and part, in the current frame. */
static void collect_rects(const GLUI_Control *c, std::vector<std::pair<std::string, std::vector<int>>> *out)
{
    for (int part = 0; part < GLUI_PART_COUNT; ++part) {
        int x, y, w, h;
        if (c->rect(part, &x, &y, &w, &h))
            out->push_back({c->label() + "|" + std::to_string(part), {x, y, w, h}});
    }
    for (const GLUI_Control *child : c->children())
        collect_rects(child, out);
}

TEST_F(DrawScale, AtScaleTwoTheFontIsRasterisedTwiceAsLargeAndEveryControlSitsAtTwiceItsPlace)
{
    std::vector<std::pair<std::string, std::vector<int>>> at1, at2;
    collect_rects(g->root(), &at1);
    const GLUI_Frame size1 = ui.last;

    ui.start(g, 960.0f, 1280.0f, 2.0f);
    EXPECT_EQ(ImGui::GetFont()->FontSize, 26.0f) << "the font must be rasterised at twice its 13 pixels";
    EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f) << "the font must not be stretched from its small bitmap";
    collect_rects(g->root(), &at2);
    ASSERT_EQ(at2.size(), at1.size()) << "the same controls must be drawn at either scale";
    /* Text widths and ImGui's floored style sizes round each on their own: a few pixels per item */
    const int slack = 4;
    for (size_t i = 0; i < at1.size(); ++i) {
        ASSERT_EQ(at2[i].first, at1[i].first);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(at2[i].second[k], 2 * at1[i].second[k], slack)
                << at1[i].first << " coordinate " << k << ": every layout length of the widgets must follow the scale";
    }
    EXPECT_NEAR(ui.last.content_w, 2 * size1.content_w, slack) << "the panel's width must double";
    EXPECT_NEAR(ui.last.content_h, 2 * size1.content_h, slack) << "the panel's height must double";
}
