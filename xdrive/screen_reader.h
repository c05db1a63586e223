/*
 * The screen reader Orca on a private X server, with its speech written to
 * a file: speech-dispatcher runs on a socket of its own with one output
 * module, its generic one, which runs speech_to_file (beside this file) for
 * every utterance, so each utterance becomes one line with the time it was
 * spoken on CLOCK_MONOTONIC; audio goes to ALSA's null device, so no sound
 * card is needed. Orca runs with settings of its own (the desktop keyboard
 * layout, Insert as the Orca modifier, key echo on, no braille, no sounds)
 * and its debug log in the same folder.
 *
 * Everything lives in a private folder under /tmp: HOME, the XDG folders,
 * speech-dispatcher's configuration, socket and logs, Orca's settings and
 * debug log, the speech file. Nothing of the user's desktop or home is read
 * or written; stop() ends both programs, and the end of the object removes
 * the folder unless keep() was called (a failing test keeps it and names it).
 *
 * The accessibility bus must run already (at-spi-bus-launcher on the same
 * server and session bus), since Orca looks for it once, as it starts.
 */
#ifndef XDRIVE_SCREEN_READER_H
#define XDRIVE_SCREEN_READER_H

#include "x11harness.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace xdrive {

/* Bounds, seconds: Orca up and speaking; the first utterance after a key; the quiet that
 * ends an answer (Orca speaks an answer in a burst, each utterance milliseconds apart) */
constexpr double SR_TIMEOUT_START = 60.0;
constexpr double SR_TIMEOUT_FIRST = 10.0;
constexpr double SR_QUIET = 1.5;

/* What Orca says once it runs */
const char *const SR_STARTED = "Screen reader on.";

/* Seconds on CLOCK_MONOTONIC, the clock utterances are stamped with. */
double monotonic_now();

/* One utterance: when the speech module got it, and its text. */
struct Utterance {
    double at = 0;
    std::string text;
};

/* Utterances as one line, "a | b | c", cut to max_chars; for failure messages. */
std::string joined(const std::vector<Utterance> &said, size_t max_chars = 600);

class ScreenReader {
public:
    ScreenReader() = default;
    ~ScreenReader(); /* stop(); then the folder goes, unless kept */
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    /* speech-dispatcher, then Orca on server's display and the session bus at session_bus
     * (with the accessibility bus it names), until Orca has said SR_STARTED; false with why.
     * debug_log: Orca's debug log on (every event it sees; it slows Orca a little). */
    bool start(const XServer &server, const std::string &session_bus, std::string *why, bool debug_log = true);
    /* Ends Orca and speech-dispatcher. */
    void stop();
    /* Leave the folder in place at the end, for a look at the logs. */
    void keep() { folder_.keep(); }
    const std::string &folder() const { return folder_.path(); }

    /* Every utterance so far, oldest first. */
    std::vector<Utterance> speech();
    /* A mark: the number of utterances so far. */
    size_t mark() { return speech().size(); }
    std::vector<Utterance> since(size_t mark);

    /* Until an utterance after mark satisfies said; false after timeout_s. */
    bool wait_for(size_t mark, const std::function<bool(const Utterance &)> &said, double timeout_s);
    /* What Orca said after mark once it settled: the first utterance within first_s (else
     * none), then until quiet_s pass without another (bounded by SR_TIMEOUT_START). */
    std::vector<Utterance> settle(size_t mark, double first_s = SR_TIMEOUT_FIRST, double quiet_s = SR_QUIET);

    /* Whether both programs still run; describe() says how each is and where the logs are. */
    bool running();
    std::string describe();
    /* The last lines of Orca's debug log that hold any of the words, for failure messages. */
    std::string debug_lines(const std::vector<std::string> &words, size_t max_lines = 40);

private:
    PrivateFolder folder_; /* declared first: ended last, after both programs */
    Child speechd_, orca_;
    std::vector<Utterance> said_; /* read so far */
    size_t read_bytes_ = 0;
    std::string partial_; /* a line not yet ended */
};

/* What one key made Orca say: the key's time, the utterances, and their delay after it. */
struct Spoken {
    double key_at = 0;
    std::vector<Utterance> said;
    /* seconds from the key to the first utterance; -1 when none came */
    double delay() const { return said.empty() ? -1 : said.front().at - key_at; }
    std::string text() const { return joined(said); }
};

/* press() (which sends a key and says whether it could), then what Orca said once it
 * settled; an empty answer when press() failed. */
Spoken say_after(ScreenReader &reader, const std::function<bool()> &press, double first_s = SR_TIMEOUT_FIRST,
                 double quiet_s = SR_QUIET);
/* One stroke through XTest to the window with the focus, as stroke_burst() takes it ("Tab",
 * "KP_Enter", "Insert+KP_Enter"), and what Orca said. */
Spoken say_after_key(ScreenReader &reader, Display *dpy, const std::string &stroke,
                     double first_s = SR_TIMEOUT_FIRST, double quiet_s = SR_QUIET);

/* Words as a listener compares them: lower case, punctuation around them dropped, numbers by
 * value ("1.0" and "1", "0.00020" and "0.0002" are one word) */
std::vector<std::string> words(const std::string &text);
std::vector<std::string> words(const std::vector<Utterance> &said);
/* Every word of wanted (as many times as it appears there) is among said. */
bool says_all(const std::vector<std::string> &said, const std::vector<std::string> &wanted);

/* panel made the active window as a pager does, until Orca has spoken it (its title, every
 * word in one utterance, or else anything after the activation) and gone quiet with the focus
 * still in it; greeting gets all Orca said after mark. False with why. */
bool activate_and_greet(ScreenReader &reader, Display *dpy, Window panel, const std::string &title, size_t mark,
                        std::vector<Utterance> *greeting, std::string *why);

/* Tab until focused() holds, at most tabs times, Orca's speech settled after each (as
 * settle() takes first_s and quiet_s); heard gets what Orca said on the way ("[Tab] ..."). */
bool tab_until(ScreenReader &reader, Display *dpy, const std::function<bool()> &focused, int tabs, std::string *heard,
               double first_s = SR_TIMEOUT_FIRST, double quiet_s = SR_QUIET);

} // namespace xdrive

#endif
