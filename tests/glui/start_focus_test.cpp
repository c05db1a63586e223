/* A panel's start-up focus: the state machine's transitions, one step at a time. */
#include "glui_start_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/* Shorter names for the table */
const int OTHER = GLUI_START_WIN_OTHER, MANAGED = GLUI_START_WIN_MANAGED, SHOWN = GLUI_START_WIN_SHOWN,
          WITHDRAWN = GLUI_START_WIN_WITHDRAWN;
// Where the input focus was seen; exactly one of the three holds at a step.
const int ELSEWHERE = GLUI_START_FOCUS_ELSEWHERE, ON_PANEL = GLUI_START_FOCUS_PANEL,
          ON_KEEPER = GLUI_START_FOCUS_KEEPER;
// Requests are bits and one step may ask for several: handing the focus back comes together with
// stacking the keeper below, joined with |. A 0 in the table means that the step must ask for
// nothing.
const int WITHDRAW_PANEL = GLUI_START_DO_WITHDRAW_PANEL, MAP_PANEL = GLUI_START_DO_MAP_PANEL,
          HAND_BACK = GLUI_START_DO_HAND_BACK, STACK_BELOW = GLUI_START_DO_STACK_KEEPER_BELOW,
          WITHDRAW_KEEPER = GLUI_START_DO_WITHDRAW_KEEPER, MAP_KEEPER = GLUI_START_DO_MAP_KEEPER;

/* One step: what was seen, and what the machine must ask for and where it must be after it */
struct Step {
    // Shown in each failure message, so it should tell this step from the others of its start-up.
    const char *what;
    // Seconds since the start-up began, not since the last step; the times in one list must not go
    // backwards.
    double now;
    // What was observed at this moment: a window state for the panel and for the keeper, and one
    // of the focus values.
    int panel, keeper, focus;
    // Touched means the user has turned to the panel, lost that its window is gone. Either one
    // ends the watch with no request, even with the panel focused.
    bool touched, lost;
    // Compared as a whole, so a request too many fails just as a missing one does.
    int actions;
    int phase;         /* GLUI_START_* after it */
    // Last and true by default, so that only the steps before the first frame need to spell out
    // false.
    bool drawn = true; /* the panel's first frame is on the screen */
};

/* A start-up from its beginning: whether the window manager speaks EWMH,
 * whether a keeper had the focus, then its steps */
struct StartUp {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits, without spaces.
    const char *name;
    // These two choose the first phase: with EWMH the panel is first managed and withdrawn,
    // without it a keeper's focus is only watched, and with neither there is nothing to do.
    bool ewmh, has_keeper;
    // Checked before any step runs, so a wrong start is not mistaken for a wrong transition.
    int phase_at_begin;
    // Run in order on one machine, each from the phase the step before it left.
    std::vector<Step> steps;
    // Last and false by default; the entries that set it expect a second look before the focus is
    // asked back, and a shorter wait after that.
    bool xwayland = false; /* the server is Xwayland */
};

/* Steps after the prefix of an EWMH window manager that manages, withdraws and
 * shows the panel at once: from 0.03 s the watch */
std::vector<Step> appeared_then(std::vector<Step> steps)
{
    // The prefix ends in the watch at 0.03 s, so the steps passed in must come later. The panel is
    // already drawn here, yet the watch's half second runs from the first look after this, not
    // from 0.03.
    std::vector<Step> all = {
        {"managed", 0.01, SHOWN, SHOWN, ON_KEEPER, false, false, WITHDRAW_PANEL, GLUI_START_WITHDRAW},
        {"withdrawn", 0.02, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL, GLUI_START_SHOW},
        {"shown", 0.03, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
    };
    // The caller's steps follow the prefix, and the prefix is checked again in each start-up that
    // uses it.
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// Times sit just past a bound, so that rounding can't decide a case. A watch first looked at in
// 0.15 s still runs at 0.55 and ends at 0.66. A focus asked back at 0.13 is awaited at 0.5 and
// given up at 0.64; on Xwayland a request at 0.2 is given up at 0.41. Window changes get 2 s each:
// a map sent at 4.01 is repeated at 6.02 and 8.03, and at 10.04 the two repeats are used up and
// the machine moves on.
const StartUp START_UPS[] = {
    {"AnEwmhWindowManagerThatLeavesTheKeeperFocused",
     true,
     true,
     GLUI_START_MANAGE,
     {
         {"mapped, not managed yet", 0.01, OTHER, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_MANAGE},
         {"managed: withdrawn", 0.02, SHOWN, SHOWN, ON_KEEPER, false, false, WITHDRAW_PANEL, GLUI_START_WITHDRAW},
         {"still unmapping", 0.03, MANAGED, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WITHDRAW},
         {"withdrawn: mapped again", 0.04, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL,
          GLUI_START_SHOW},
         {"shown: the watch begins", 0.05, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"the first look: the watch's time starts", 0.15, SHOWN, SHOWN, ON_KEEPER, false, false, 0,
          GLUI_START_WATCH},
         {"the focus stays on the keeper", 0.55, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"half a second without the panel focused", 0.66, SHOWN, SHOWN, ON_KEEPER, false, false, 0,
          GLUI_START_DONE},
         {"nothing more once done", 0.76, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_DONE},
     }},
    {"ALoadedMachineThatDrawsThePanelLateStillWatchesForHalfASecond",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"the first look, a second after the watch began", 1.2, SHOWN, SHOWN, ON_KEEPER, false, false, 0,
          GLUI_START_WATCH},
         {"the window manager focuses the panel later still: asked back", 1.5, SHOWN, SHOWN, ON_PANEL, false,
          false, HAND_BACK | STACK_BELOW, GLUI_START_CONFIRM},
     })},
    {"AWindowManagerThatFocusesThePanelLateAndHonoursTheRequest",
     true,
     true,
     GLUI_START_MANAGE,
     {
         {"managed at once", 0.01, MANAGED, SHOWN, ON_KEEPER, false, false, WITHDRAW_PANEL, GLUI_START_WITHDRAW},
         {"withdrawn", 0.02, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL, GLUI_START_SHOW},
         {"shown", 0.03, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"focused late: asked back, keeper kept below", 0.4, SHOWN, SHOWN, ON_PANEL, false, false,
          HAND_BACK | STACK_BELOW, GLUI_START_CONFIRM},
         {"the request is still on its way", 0.5, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_CONFIRM},
         {"the keeper has it", 0.6, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_DONE},
     }},
    {"ACompositorThatFocusesTheWindowMappedLastAndIgnoresTheRequest",
     true,
     true,
     GLUI_START_MANAGE,
     {
         {"managed", 0.01, SHOWN, SHOWN, ON_PANEL, false, false, WITHDRAW_PANEL, GLUI_START_WITHDRAW},
         {"withdrawn", 0.02, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL, GLUI_START_SHOW},
         {"shown", 0.03, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_WATCH},
         {"focused: asked back", 0.13, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW,
          GLUI_START_CONFIRM},
         {"still on the panel", 0.5, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_CONFIRM},
         {"half a second on: the keeper is withdrawn", 0.64, SHOWN, SHOWN, ON_PANEL, false, false,
          WITHDRAW_KEEPER, GLUI_START_KEEPER_WITHDRAW},
         {"still unmapping", 0.65, SHOWN, MANAGED, ON_PANEL, false, false, 0, GLUI_START_KEEPER_WITHDRAW},
         {"withdrawn: mapped last", 0.66, SHOWN, WITHDRAWN, ON_PANEL, false, false, MAP_KEEPER,
          GLUI_START_KEEPER_SHOW},
         {"on the way", 0.67, SHOWN, OTHER, ON_PANEL, false, false, 0, GLUI_START_KEEPER_SHOW},
         {"shown: kept below the panel", 0.68, SHOWN, SHOWN, ON_KEEPER, false, false, STACK_BELOW,
          GLUI_START_DONE},
     }},
    {"ASlowWindowManagerIsWaitedForAtEachStepAndAMapItDroppedIsSentAgain",
     true,
     true,
     GLUI_START_MANAGE,
     {
         {"never managed: withdrawn anyway at 2 s", 2.0, OTHER, SHOWN, ON_KEEPER, false, false, WITHDRAW_PANEL,
          GLUI_START_WITHDRAW},
         {"never withdrawn: mapped anyway at 2 s", 4.01, SHOWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL,
          GLUI_START_SHOW},
         {"the map was dropped: sent again", 6.02, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL,
          GLUI_START_SHOW},
         {"dropped again: once more", 8.03, WITHDRAWN, SHOWN, ON_KEEPER, false, false, MAP_PANEL, GLUI_START_SHOW},
         {"no more retries: the watch", 10.04, WITHDRAWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
     }},
    {"APanelNotWithdrawnAtTheBoundIsNotMappedAgain",
     true,
     false,
     GLUI_START_MANAGE,
     {
         {"managed", 0.01, SHOWN, OTHER, ELSEWHERE, false, false, WITHDRAW_PANEL, GLUI_START_WITHDRAW},
         {"withdrawn", 0.02, WITHDRAWN, OTHER, ELSEWHERE, false, false, MAP_PANEL, GLUI_START_SHOW},
         {"mapped, not yet managed at the bound: no second map", 2.02, OTHER, OTHER, ELSEWHERE, false, false, 0,
          GLUI_START_DONE},
     }},
    {"WithoutEwmhTheFocusHandedBackIsAllThatIsDone",
     false,
     true,
     GLUI_START_WATCH,
     {
         {"focused", 0.1, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW, GLUI_START_CONFIRM},
         {"still on the panel", 0.3, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_DONE},
     }},
    {"AUserWhoTurnedToThePanelKeepsItsFocus",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"focused", 0.1, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW, GLUI_START_CONFIRM},
         {"the user clicked it: no withdrawal", 0.7, SHOWN, SHOWN, ON_PANEL, true, false, 0, GLUI_START_DONE},
     })},
    {"APanelTouchedDuringTheWatchIsLeftAlone",
     false,
     true,
     GLUI_START_WATCH,
     {
         {"touched while focused", 0.1, SHOWN, SHOWN, ON_PANEL, true, false, 0, GLUI_START_DONE},
     }},
    {"APanelDestroyedByAnotherClientEndsTheWatch",
     false,
     true,
     GLUI_START_WATCH,
     {
         {"lost", 0.1, OTHER, SHOWN, ON_PANEL, false, true, 0, GLUI_START_DONE},
     }},
    {"AKeeperWithdrawnLateIsMappedAnywayAndOneNeverShownEndsItAfterTheRetries",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"focused", 0.1, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW, GLUI_START_CONFIRM},
         {"ignored", 0.61, SHOWN, SHOWN, ON_PANEL, false, false, WITHDRAW_KEEPER, GLUI_START_KEEPER_WITHDRAW},
         {"never withdrawn: mapped anyway", 2.62, SHOWN, MANAGED, ON_PANEL, false, false, MAP_KEEPER,
          GLUI_START_KEEPER_SHOW},
         {"dropped: sent again", 4.63, SHOWN, WITHDRAWN, ON_PANEL, false, false, MAP_KEEPER,
          GLUI_START_KEEPER_SHOW},
         {"dropped: once more", 6.64, SHOWN, WITHDRAWN, ON_PANEL, false, false, MAP_KEEPER, GLUI_START_KEEPER_SHOW},
         {"given up, still kept below", 8.65, SHOWN, WITHDRAWN, ON_PANEL, false, false, STACK_BELOW,
          GLUI_START_DONE},
     })},
    {"TheWatchStartsWithThePanelsFirstFrameOrAtTheBoundWithoutOne",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"not drawn yet: the watch waits", 0.2, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH, false},
         {"still not drawn a second on", 1.2, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH, false},
         {"drawn: the watch's time starts", 1.3, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"0.4 s after the first frame", 1.7, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"half a second after it", 1.81, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_DONE},
     })},
    {"APanelNeverDrawnIsWatchedFromTheBound",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"not drawn at the bound: the watch's time starts", 2.04, SHOWN, SHOWN, ON_KEEPER, false, false, 0,
          GLUI_START_WATCH, false},
         {"half a second on", 2.55, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_DONE, false},
     })},
    {"OnXwaylandAPanelACompositorFocusedAndKeepsSeesTheKeeperMappedAgainSoon",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"focused as its first frame shows: a look more, for a click not yet read", 0.1, SHOWN, SHOWN, ON_PANEL,
          false, false, 0, GLUI_START_WATCH},
         {"still focused: asked back", 0.2, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW,
          GLUI_START_CONFIRM},
         {"not given back a fifth of a second on: the keeper withdrawn", 0.41, SHOWN, SHOWN, ON_PANEL, false, false,
          WITHDRAW_KEEPER, GLUI_START_KEEPER_WITHDRAW},
         {"withdrawn: mapped last", 0.45, SHOWN, WITHDRAWN, ON_PANEL, false, false, MAP_KEEPER, GLUI_START_KEEPER_SHOW},
         {"shown: kept below the panel", 0.5, SHOWN, SHOWN, ON_KEEPER, false, false, STACK_BELOW, GLUI_START_DONE},
     }),
     true},
    {"OnXwaylandACompositorThatTakesTheRequestGivesTheKeeperTheFocusBack",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"focused", 0.1, SHOWN, SHOWN, ON_PANEL, false, false, 0, GLUI_START_WATCH},
         {"still focused: asked back", 0.2, SHOWN, SHOWN, ON_PANEL, false, false, HAND_BACK | STACK_BELOW,
          GLUI_START_CONFIRM},
         {"the keeper has it", 0.3, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_DONE},
     }),
     true},
    {"OnXwaylandAClickThatFocusedThePanelIsTheUsersTurnOnceRead",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"drawn, the keeper focused", 0.1, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"the compositor focused the panel on a click still unread", 0.3, SHOWN, SHOWN, ON_PANEL, false, false, 0,
          GLUI_START_WATCH},
         {"the click read: the user's turn", 0.4, SHOWN, SHOWN, ON_PANEL, true, false, 0, GLUI_START_DONE},
     }),
     true},
    {"OnXwaylandACompositorThatNeverFocusesThePanelEndsTheWatchHalfASecondAfterTheFirstFrame",
     true,
     true,
     GLUI_START_MANAGE,
     appeared_then({
         {"not drawn yet", 0.1, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH, false},
         {"drawn: the watch's time starts", 0.9, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_WATCH},
         {"half a second on", 1.41, SHOWN, SHOWN, ON_KEEPER, false, false, 0, GLUI_START_DONE},
     }),
     true},
    {"WithoutEwmhOrAKeeperThereIsNothingToDo",
     false,
     false,
     GLUI_START_DONE,
     {
         {"a step after the end", 0.1, SHOWN, OTHER, ON_PANEL, false, false, 0, GLUI_START_DONE},
     }},
};

// GoogleTest appends this to the suite's name in place of an index, so one start-up can be picked
// by name with a filter, and adding an entry doesn't rename the others.
std::string start_up_name(const ::testing::TestParamInfo<StartUp> &info) { return info.param.name; }

/* GoogleTest names a case by this, not by its bytes */
void PrintTo(const StartUp &s, std::ostream *out) { *out << s.name; }

// Has no state of its own: each test builds its machine afresh, so no start-up sees what another
// one left.
class StartFocus : public ::testing::TestWithParam<StartUp> {};

// Plays one start-up against the machine with made-up times and sightings. No window, clock or
// window manager takes part, so waits of many seconds run at once and give the same result each
// time.
TEST_P(StartFocus, EachStepAsksForItsRequestsAndMovesToItsPhase)
{
    const StartUp &u = GetParam();
    // Left unset here; glui_start_focus_begin must fill it before its phase is read or a step is
    // taken.
    GLUI_StartFocus s;
    // Begins at 0.0, which makes each step's now the time since the start. The first bound can
    // then be met exactly: a panel not managed at 2.0 s is withdrawn at that step.
    glui_start_focus_begin(&s, 0.0, u.ewmh, u.has_keeper, u.xwayland);
    // Stops the test on a mismatch, because steps taken from a wrong phase would only add
    // misleading failures.
    ASSERT_EQ(s.phase, u.phase_at_begin) << "the phase a start-up begins in";
    // The machine is carried from step to step, so its start times and retry counts build up as in
    // a real start-up; reordering the steps changes what they test.
    for (const Step &t : u.steps) {
        // Filled field by field from the table, so a new field in GLUI_StartSeen needs a matching
        // one in Step and a line here.
        GLUI_StartSeen seen;
        seen.now = t.now;
        seen.panel = t.panel;
        seen.keeper = t.keeper;
        seen.focus = t.focus;
        seen.touched = t.touched;
        seen.lost = t.lost;
        seen.drawn = t.drawn;
        // Changes the machine and returns the requests without carrying them out; the next entry
        // supplies what a window manager would have made of them.
        const GLUI_StartStep out = glui_start_focus_step(&s, &seen);
        // Does not stop the test: with wrong requests the phase can still be right, and the later
        // steps remain worth checking.
        EXPECT_EQ(out.actions, t.actions) << t.what << ": the requests asked for";
        // A wrong phase does stop it, since every later expectation builds on this one.
        ASSERT_EQ(s.phase, t.phase) << t.what << ": the phase after it";
        // A negative wait means no further step, so it must appear exactly when the machine is
        // done. A negative wait too early would leave the start-up stuck, and a wait of 0 or more
        // after the end would keep the caller stepping for nothing.
        EXPECT_EQ(out.wait_ms < 0, glui_start_focus_done(&s)) << t.what << ": stepped again until done, not after";
    }
}

// Makes one test of each table entry, so a failure stops its own start-up and the others still
// run. A new start-up needs only an entry in the table.
INSTANTIATE_TEST_SUITE_P(Transitions, StartFocus, ::testing::ValuesIn(START_UPS), start_up_name);

} // namespace
