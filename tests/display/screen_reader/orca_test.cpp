/*
 * The panel worked as a blind user works it, with the real Orca speaking:
 * each case done to the GTK 3 panel and then to the program, each under an
 * Orca of its own, and what Orca said compared. GTK's speech is the
 * expectation: where a case names the words that identify a control (its
 * label, role and value or state), the program must say those of them that
 * Orca said for GTK, in any order, numbers by value ("1" and "1.0" alike).
 */
#include "orca_fixture.h"


namespace {

/* The words Orca's answer must hold, as far as it said them for GTK */
std::vector<std::string> wanted(const std::string &identity, const std::vector<std::string> &gtk_said)
{
    std::vector<std::string> out, gtk = gtk_said;
    for (const std::string &w : words(identity))
        for (std::string &g : gtk)
            if (g == w) {
                out.push_back(w);
                g.clear(); /* each word of GTK's counts once */
                break;
            }
    return out;
}

std::string listed(const std::vector<std::string> &ws)
{
    std::string out;
    for (const std::string &w : ws)
        out += (out.empty() ? "" : " ") + w;
    return "\"" + out + "\"";
}

/* One key and the words that identify what Orca should answer */
struct Answer {
    const char *stroke;
    const char *identity;
};

/* Each side's answers to a list of keys, in order */
using Answers = std::vector<xdrive::Spoken>;

/* For each key, the program's answer holds the identity words GTK's held; one failure lists
 * every key where it does not. */
void expect_like_gtk(const std::vector<Answer> &keys, const Answers &gtk, const Answers &program)
{
    ASSERT_EQ(gtk.size(), keys.size());
    ASSERT_EQ(program.size(), keys.size());
    std::string differ;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::vector<std::string> want = wanted(keys[i].identity, words(gtk[i].said));
        EXPECT_FALSE(want.empty()) << keys[i].stroke << ": Orca said none of " << listed(words(keys[i].identity))
                                   << " for GTK: " << gtk[i].text();
        if (!says_all(words(program[i].said), want))
            differ += "\nafter " + std::string(keys[i].stroke) + " (key " + std::to_string(i + 1) + ") Orca must say " +
                      listed(want) + both(gtk[i].text(), program[i].text());
    }
    EXPECT_TRUE(differ.empty()) << "the program's speech lacks words Orca said for GTK:" << differ;
}

TEST_F(OrcaRun, EveryDigitTypedIntoLengthIsEchoed)
{
    const std::vector<Answer> keys = {{"3", "3"}, {"0", "0"}, {"0", "0"}};
    Answers heard[TK_COUNT];
    on_each([&](Side &s) {
        ASSERT_TRUE(tab_to(s, "spin button", "Length"));
        for (const Answer &k : keys)
            heard[s.kind].push_back(key(s, k.stroke));
        EXPECT_TRUE(shows(s, "spin button", "Length", "300")) << "the digits went into the field";
    });
    expect_like_gtk(keys, heard[TK_GTK], heard[TK_PROGRAM]);
}

TEST_F(OrcaRun, WhereAmIAnswersWithLabelRoleAndValueAndTheTitleWithTheWindow)
{
    Answers heard[TK_COUNT];
    on_each([&](Side &s) {
        ASSERT_TRUE(tab_to(s, "spin button", "Length"));
        heard[s.kind].push_back(key(s, "KP_Enter"));
        heard[s.kind].push_back(key(s, "Insert+KP_Enter"));
    });
    expect_like_gtk({{"KP_Enter", "Length spin button 1000"}}, {heard[TK_GTK][0]}, {heard[TK_PROGRAM][0]});
    /* the title is each panel's own */
    for (int k = 0; k < TK_COUNT; ++k)
        EXPECT_TRUE(says_all(words(heard[k][1].said), words(TOOLKITS[k].panel_title)))
            << "Insert+KP_Enter must say the " << TOOLKITS[k].name << " panel's title \"" << TOOLKITS[k].panel_title
            << "\":" << both(heard[TK_GTK][1].text(), heard[TK_PROGRAM][1].text());
}

TEST_F(OrcaRun, OrcasKeypadCommandsLeaveTheFocusedFieldAlone)
{
    /* read line, next line, say all, flat review on and off, previous line: Orca's keys, not the field's */
    const char *const keys[] = {"KP_Up", "KP_Prior", "KP_Add", "KP_Subtract", "KP_Home"};
    on_each([&](Side &s) {
        ASSERT_TRUE(tab_to(s, "spin button", "Length"));
        a11y::Ref length = control(s, "spin button", "Length");
        std::string heard;
        for (const char *k : keys) {
            heard += std::string(" [") + k + "] " + key(s, k).text();
            double v = 0;
            const bool read = a11y::value_of(length.get(), &v);
            const std::string text = shown(s, "spin button", "Length");
            xdrive::ProbeState scene;
            scene.length = 1000; /* GTK has no scene */
            if (s.kind == TK_PROGRAM)
                xdrive::probe_latest_state(s.app.err(), &scene);
            ASSERT_TRUE(read && v == 1000 && text == "1000" && scene.length == 1000)
                << s.info().name << ": after " << k << " Length's Value is " << v << ", the field shows \"" << text
                << "\", the scene's length " << scene.length << "; Orca said" << heard;
        }
    });
}

TEST_F(OrcaRun, TheTabWalkSpeaksEachControlWithItsRoleAndValue)
{
    /* from the first control in the Tab order round to it again */
    const std::vector<Answer> walk = {
        {"Tab", "tab Wireframe check box checked"},
        {"Tab", "tab Trails check box not checked"},
        {"Tab", "tab Paused check box not checked"},
        {"Tab", "tab Reverse direction check box not checked"},
        {"Tab", "tab Double-ended check box checked"},
        {"Tab", "tab Length spin button 1000"},
        {"Tab", "tab Scale spin button 1"},
        {"Tab", "tab Extrusion spin button 0.0002"},
        {"Tab", "tab Piece Size spin button 0.0025"},
        {"Tab", "tab Speed spin button 0.3"},
        {"Tab", "tab Seed text 0.11"},
        {"Tab", "tab Reciprocal of seed text 9.090909"},
        {"Tab", "tab Quit push button"},
        {"Tab", "tab Line selected radio button"},
    };
    Answers heard[TK_COUNT];
    on_each([&](Side &s) {
        ASSERT_TRUE(tab_to(s, "radio button", "Line"));
        for (const Answer &step : walk)
            heard[s.kind].push_back(key(s, step.stroke));
    });
    expect_like_gtk(walk, heard[TK_GTK], heard[TK_PROGRAM]);
}

/* A key that acts on the focused control, and the words that say what it did */
struct ActCase {
    const char *role, *label;
    Answer key;
};

TEST_F(OrcaRun, AKeyThatActsOnAControlIsEchoedAndItsEffectSpoken)
{
    const ActCase cases[] = {
        {"spin button", "Length", {"Up", "up 1100"}},
        {"check box", "Wireframe", {"space", "space not checked"}},
        {"text", "Seed", {"Return", "return 0.11"}},
    };
    std::vector<Answer> keys;
    for (const ActCase &c : cases)
        keys.push_back(c.key);
    Answers heard[TK_COUNT];
    on_each([&](Side &s) {
        for (const ActCase &c : cases) {
            ASSERT_TRUE(tab_to(s, c.role, c.label));
            heard[s.kind].push_back(key(s, c.key.stroke));
        }
        EXPECT_TRUE(shows(s, "spin button", "Length", "1100")) << "Up stepped Length";
        EXPECT_FALSE(a11y::has_state(control(s, "check box", "Wireframe").get(), "checked")) << "Space unticked it";
    });
    expect_like_gtk(keys, heard[TK_GTK], heard[TK_PROGRAM]);
}

TEST_F(OrcaRun, ThePanelSpeaksItsFocusedControlWhenItIsActivated)
{
    std::string first[TK_COUNT], back[TK_COUNT];
    std::vector<std::string> first_words[TK_COUNT], back_words[TK_COUNT];
    on_each([&](Side &s) {
        /* the first activation, as open() made it: Orca's greeting, from the panel's first focus */
        first_words[s.kind] = words(s.greeting);
        first[s.kind] = xdrive::joined(s.greeting);
        ASSERT_TRUE(tab_to(s, "text", "Seed"));
        ASSERT_TRUE(xdrive::activate_window(dpy, s.viewer.id));
        s.orca.settle(s.orca.mark());
        const size_t mark = s.orca.mark();
        ASSERT_TRUE(xdrive::activate_window(dpy, s.panel.id));
        const std::vector<xdrive::Utterance> said = s.orca.settle(mark);
        back_words[s.kind] = words(said);
        back[s.kind] = xdrive::joined(said);
    });
    const std::vector<std::string> line = wanted("Line selected radio button", first_words[TK_GTK]);
    EXPECT_TRUE(says_all(first_words[TK_PROGRAM], line))
        << "the first time the panel is active its first control must have the focus and be spoken, "
        << listed(line) << " as for GTK:" << both(first[TK_GTK], first[TK_PROGRAM]);
    const std::vector<std::string> seed = wanted("Seed text 0.11", back_words[TK_GTK]);
    EXPECT_FALSE(seed.empty()) << "GTK's answer names nothing of Seed: " << back[TK_GTK];
    EXPECT_TRUE(says_all(back_words[TK_PROGRAM], seed))
        << "back from the viewer, the panel must give Seed the focus again and Orca say " << listed(seed)
        << " with no key, as for GTK:" << both(back[TK_GTK], back[TK_PROGRAM]);
}

TEST_F(OrcaRun, FlatReviewReadsEachLineWithItsLabel)
{
    /* read the current line, the next, the previous: from the focused Length */
    const std::vector<Answer> lines = {{"KP_Up", "Length 1000"}, {"KP_Prior", "Scale 1"}, {"KP_Home", "Length 1000"}};
    Answers heard[TK_COUNT];
    on_each([&](Side &s) {
        ASSERT_TRUE(tab_to(s, "spin button", "Length"));
        for (const Answer &l : lines)
            heard[s.kind].push_back(key(s, l.stroke));
    });
    expect_like_gtk(lines, heard[TK_GTK], heard[TK_PROGRAM]);
}

/* A focused field given a value or a text through AT-SPI */
struct SetCase {
    const char *role, *label;
    bool as_value; /* through Value, else through EditableText */
    double value;
    const char *text, *shown;
};

TEST_F(OrcaRun, AValueSetThroughTheBusShowsInTheFocusedFieldAndOutlastsTab)
{
    const SetCase cases[] = {
        {"spin button", "Length", true, 200, "", "200"},
        {"text", "Seed", false, 0, "0.25", "0.25"},
    };
    on_each([&](Side &s) {
        for (const SetCase &c : cases) {
            SCOPED_TRACE(std::string(s.info().name) + ", " + c.label);
            ASSERT_TRUE(tab_to(s, c.role, c.label));
            a11y::Ref field = control(s, c.role, c.label);
            ASSERT_TRUE(c.as_value ? a11y::set_value(field.get(), c.value) : a11y::set_text(field.get(), c.text));
            EXPECT_TRUE(shows(s, c.role, c.label, c.shown)) << "while the field has the focus";
            const xdrive::Spoken tab = key(s, "Tab");
            EXPECT_TRUE(shows(s, c.role, c.label, c.shown)) << "after Tab away; Orca said " << tab.text();
            double v = 0;
            if (c.as_value) {
                EXPECT_TRUE(a11y::value_of(field.get(), &v) && v == c.value) << "Value reads " << v << " after Tab";
            }
        }
    });
}

} // namespace
