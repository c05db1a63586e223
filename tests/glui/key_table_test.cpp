/* What each kind of control does with each toolkit key when it has the focus
 * (key_table.cpp), and which keys its text editor gets. */
#include "glui_keys.h"

#include <gtest/gtest.h>

enum { NOTHING = -1 }; /* no row: the key does nothing and no text editor gets it */

static const char *const KIND_NAME[] = {"no control", "statictext", "panel", "radiogroup", "radiobutton",
                                        "checkbox",   "spinner",    "separator", "edittext", "button"};
static_assert(sizeof KIND_NAME / sizeof KIND_NAME[0] == GLUI_KIND_COUNT, "one name per kind");

/* One kind's decision for every toolkit key, with or without Ctrl held */
struct KindKeys {
    int kind;
    int mods;
    int does[GLUI_KEY_COUNT];
    int by[GLUI_KEY_COUNT];
};

TEST(KeyTable, EachKindDecidesEveryToolkitKey)
{
    const int T = GLUI_DOES_TEXT, F = GLUI_DOES_FOCUS, S = GLUI_DOES_STEP, C = GLUI_DOES_CHOOSE,
              G = GLUI_DOES_TOGGLE, A = GLUI_DOES_ACTIVATE, K = GLUI_DOES_COMMIT, R = GLUI_DOES_RESTORE,
              M = GLUI_DOES_LIMIT, N = NOTHING, CTRL = GLUI_MOD_CTRL;
    /* per kind, per GLUI_KEY_*: what it does, and the steps of a step, choice or limit */
    static const KindKeys cases[] = {
        /*                         Tab Ret Esc Spc Up Down Left Right PgUp PgDn Home End */
        {GLUI_KIND_ROOT, 0,          {F, N, N, N, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_SPINNER, 0,       {F, K, R, N, S, S, T, T, S, S, T, T}, {0, 0, 0, 0, 1, -1, 0, 0, 10, -10, 0, 0}},
        {GLUI_KIND_SPINNER, CTRL,    {F, K, R, N, S, S, T, T, S, S, M, M}, {0, 0, 0, 0, 1, -1, 0, 0, 10, -10, -1, 1}},
        {GLUI_KIND_EDITTEXT, 0,      {F, K, R, N, N, N, T, T, N, N, T, T}, {}},
        {GLUI_KIND_EDITTEXT, CTRL,   {F, K, R, N, N, N, T, T, N, N, T, T}, {}},
        {GLUI_KIND_CHECKBOX, 0,      {F, N, N, G, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_BUTTON, 0,        {F, A, N, A, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_RADIOGROUP, 0,    {F, N, N, N, C, C, C, C, N, N, N, N}, {0, 0, 0, 0, -1, 1, -1, 1, 0, 0, 0, 0}},
        {GLUI_KIND_RADIOGROUP, CTRL, {F, N, N, N, C, C, C, C, N, N, N, N}, {0, 0, 0, 0, -1, 1, -1, 1, 0, 0, 0, 0}},
        /* kinds that never take the focus decide nothing */
        {GLUI_KIND_STATICTEXT, 0,    {N, N, N, N, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_PANEL, 0,         {N, N, N, N, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_RADIOBUTTON, 0,   {N, N, N, N, N, N, N, N, N, N, N, N}, {}},
        {GLUI_KIND_SEPARATOR, 0,     {N, N, N, N, N, N, N, N, N, N, N, N}, {}},
    };
    static_assert(GLUI_KEY_COUNT == 12, "a column per toolkit key");
    for (const auto &c : cases)
        for (int key = 0; key < GLUI_KEY_COUNT; ++key) {
            const GLUI_KeyRule *r = glui_key_rule(c.kind, key, c.mods);
            const int does = r ? r->does : NOTHING;
            const char *ctrl = c.mods ? " with Ctrl" : "";
            EXPECT_EQ(does, c.does[key]) << KIND_NAME[c.kind] << ", key " << key << ctrl;
            if (r) {
                EXPECT_EQ(r->key, key) << KIND_NAME[c.kind] << ": the row of another key";
                EXPECT_EQ(r->by, c.by[key]) << KIND_NAME[c.kind] << ", key " << key << ctrl;
            }
            /* one decision: the text editor gets exactly the keys the toolkit leaves alone */
            EXPECT_EQ(glui_key_to_text(r), does == T) << KIND_NAME[c.kind] << ", key " << key << ctrl;
        }
    EXPECT_EQ(glui_key_rule(-1, GLUI_KEY_TAB, 0), nullptr);
    EXPECT_EQ(glui_key_rule(GLUI_KIND_COUNT, GLUI_KEY_TAB, 0), nullptr);
    EXPECT_EQ(glui_key_rule(GLUI_KIND_SPINNER, GLUI_KEY_COUNT, 0), nullptr);
}

TEST(KeyTable, TheKindsWithATableAreTheFocusStops)
{
    const bool stop[GLUI_KIND_COUNT] = {false, false, false, true, false, true, true, false, true, true};
    for (int kind = 0; kind < GLUI_KIND_COUNT; ++kind)
        EXPECT_EQ(glui_kind_takes_focus(kind), stop[kind]) << KIND_NAME[kind];
}
