/* Orca and speech-dispatcher on a private X server, speech written to a file. */
#include "screen_reader.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#ifndef SPEECH_TO_FILE
#error "SPEECH_TO_FILE must name the speech_to_file program"
#endif
#ifndef ORCA_ALONE
#error "ORCA_ALONE must name orca_alone.py"
#endif

namespace xdrive {

/* Debian's Python, which has Orca's modules (another python3 on PATH may lack them) */
static const char *const SR_PYTHON = "/usr/bin/python3";
static const char *const SR_SPEECHD = "speech-dispatcher";

/* Characters around a word that a listener does not hear */
static const char *const SR_PUNCTUATION = ".,:;!?\"'()";

/* Polling the speech file and the quiet, milliseconds */
static const int SR_POLL_MS = 10;

/* speech-dispatcher: every utterance to the generic module, which runs speech_to_file; the
 * module needs an audio device all the same, and ALSA's null device is one without a card */
static const char *const SPEECHD_CONF = "LogLevel 3\n"
                                        "DefaultVolume 100\n"
                                        "DefaultLanguage \"en\"\n"
                                        "AudioOutputMethod \"alsa\"\n"
                                        "AudioALSADevice \"null\"\n"
                                        "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                                        "DefaultModule \"file\"\n";

/* The module's command, with the speech file's path; $DATA is the text, quotes escaped by the
 * module. No delimiters and a large chunk: one utterance, one run, one line. */
static std::string module_conf(const std::string &speech_file)
{
    // The command takes both paths unquoted, so neither may hold a space. exec lets the shell
    // become speech_to_file instead of waiting for it. The C++ escapes leave \'$DATA\' inside the
    // double quotes of the configuration line.
    return "GenericExecuteSynth \"exec " + std::string(SPEECH_TO_FILE) + " " + speech_file +
           " \\'$DATA\\'\"\n"
           "GenericDelimiters \"\"\n"
           "GenericMaxChunkLength 1000000\n"
           "AddVoice \"en\" \"MALE1\" \"default\"\n"
           "GenericLanguage \"en\" \"en\" \"utf-8\"\n";
}

/* Orca's settings: what differs from its defaults. The desktop layout, so the keypad keys are
 * Orca's (KP_Enter where am I, KP_7/8/9 flat review by line, KP_Add say all) and Insert is the
 * Orca modifier; key echo on as by default; no braille display and no sounds to look for. */
static const char *const ORCA_SETTINGS =
    "{\"general\": {\"keyboardLayout\": 1, \"orcaModifierKeys\": [\"Insert\", \"KP_Insert\"],\n"
    "  \"enableKeyEcho\": true, \"enableEchoByCharacter\": false, \"enableEchoByWord\": false,\n"
    "  \"enableBraille\": false, \"enableBrailleMonitor\": false, \"enableSound\": false,\n"
    "  \"enableMouseReview\": false, \"enableTutorialMessages\": false,\n"
    "  \"speechServerFactory\": \"speechdispatcherfactory\"},\n"
    " \"profiles\": {\"default\": {\"profile\": [\"Default\", \"default\"], \"pronunciations\": {},\n"
    "  \"keybindings\": {}}},\n"
    " \"pronunciations\": {}, \"keybindings\": {}}\n";

double monotonic_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole seconds plus the fraction: tv_sec 12 and tv_nsec 500000000 give 12.5. Setting the wall
    // clock does not move CLOCK_MONOTONIC, so differences between readings stay true durations,
    // which settle() and Spoken::delay() depend on.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string joined(const std::vector<Utterance> &said, size_t max_chars)
{
    std::string out;
    for (const Utterance &u : said)
        out += (out.empty() ? "" : " | ") + u.text;
    if (out.size() > max_chars)
        out = out.substr(0, max_chars) + " ...";
    return out.empty() ? "(nothing)" : out;
}

static bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path);
    f << text;
    // An ofstream buffers, so a full disk may show only at this flush. The stream also tests false
    // when the open or the write failed.
    return static_cast<bool>(f.flush());
}

static bool make_dirs(const std::string &base, std::initializer_list<const char *> names, std::string *why)
{
    // mkdir makes one level at a time, so a parent must be listed before its child, as speechd is
    // before speechd/modules. A folder that exists already counts as made.
    for (const char *n : names)
        if (mkdir((base + "/" + n).c_str(), 0700) != 0 && errno != EEXIST) {
            *why = "cannot make " + base + "/" + n + ": " + std::strerror(errno);
            return false;
        }
    return true;
}

ScreenReader::~ScreenReader()
{
    stop();
}

// Each step leans on the one before: folders, configuration files, speech-dispatcher up to its
// socket, then Orca up to its first words. After a false return, what already runs stays until
// stop() or the destructor.
bool ScreenReader::start(const XServer &server, const std::string &session_bus, std::string *why, bool debug_log)
{
    if (!folder_.create("xdrive-orca", why))
        return false;
    const std::string &dir = folder_.path();
    if (!make_dirs(dir, {"home", "config", "data", "cache", "runtime", "speechd", "speechd/modules", "speechd-log",
                          "orca"},
                   why))
        return false;
    const std::string speech_file = dir + "/speech.txt", socket = dir + "/speechd.sock";
    if (!write_file(dir + "/speechd/speechd.conf", SPEECHD_CONF) ||
        !write_file(dir + "/speechd/modules/file.conf", module_conf(speech_file)) ||
        !write_file(dir + "/orca/user-settings.conf", ORCA_SETTINGS) || !write_file(speech_file, "")) {
        *why = "cannot write the configuration into " + dir;
        return false;
    }

    /* One environment for both: a private home, English messages, settings in memory */
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + session_bus,
                                          "HOME=" + dir + "/home",
                                          "XDG_CONFIG_HOME=" + dir + "/config",
                                          "XDG_DATA_HOME=" + dir + "/data",
                                          "XDG_CACHE_HOME=" + dir + "/cache",
                                          "XDG_RUNTIME_DIR=" + dir + "/runtime",
                                          "SPEECHD_ADDRESS=unix_socket:" + socket,
                                          "GSETTINGS_BACKEND=memory",
                                          "LANG=C.UTF-8",
                                          "LC_ALL=C.UTF-8",
                                          "LANGUAGE=",
                                          "PYTHONPATH=",
                                          "PYTHONHOME="};
    // --run-single keeps speech-dispatcher in the foreground, so speechd_ holds the process that
    // does the work. --timeout 0 stops it from ending itself while no client is connected. The
    // socket path must match SPEECHD_ADDRESS in env.
    if (!speechd_.start(server,
                        {SR_SPEECHD, "--run-single", "--timeout", "0", "--config-dir", dir + "/speechd",
                         "--communication-method", "unix_socket", "--socket-path", socket, "--log-dir",
                         dir + "/speechd-log", "--pid-file", dir + "/speechd.pid"},
                        why, env))
        return false;
    struct stat st;
    if (!poll_until(speechd_, SR_TIMEOUT_START, [&] { return stat(socket.c_str(), &st) == 0; })) {
        *why = "speech-dispatcher never opened its socket (" + speechd_.describe() + "): " + speechd_.err();
        return false;
    }

    std::vector<std::string> orca = {SR_PYTHON, ORCA_ALONE, "--user-prefs", dir + "/orca"};
    if (debug_log)
        orca.push_back("--debug-file=" + dir + "/orca-debug.txt");
    if (!orca_.start(server, orca, why, env))
        return false;
    if (!wait_for(0, [](const Utterance &u) { return u.text == SR_STARTED; }, SR_TIMEOUT_START)) {
        *why = "Orca never said \"" + std::string(SR_STARTED) + "\": " + describe();
        return false;
    }
    return true;
}

void ScreenReader::stop()
{
    // Orca goes first because it is the client: ended the other way round, it would lose its
    // speech server while still running.
    orca_.kill();
    speechd_.kill();
}

// Reads only what was appended since the last call, splits it into lines and adds them to said_,
// then returns a copy of the whole list. The file must only grow, and said_ is never shortened, so
// a mark taken earlier stays a valid index.
std::vector<Utterance> ScreenReader::speech()
{
    std::ifstream f(folder_.path() + "/speech.txt", std::ios::binary);
    f.seekg(static_cast<std::streamoff>(read_bytes_));
    std::string chunk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    read_bytes_ += chunk.size();
    // A read can catch a line half written. The tail waits in partial_ until its newline arrives,
    // so an utterance is neither split nor recorded twice.
    partial_ += chunk;
    size_t start = 0, nl;
    while ((nl = partial_.find('\n', start)) != std::string::npos) {
        const std::string line = partial_.substr(start, nl - start);
        start = nl + 1;
        const size_t space = line.find(' ');
        Utterance u;
        // A line is the time, one space, the text: "12.5 Screen reader on." gives at 12.5 and the
        // text after the space. strtod stops at that space by itself; a line without a space gives
        // an empty text.
        u.at = std::strtod(line.c_str(), nullptr);
        u.text = space == std::string::npos ? "" : line.substr(space + 1);
        while (!u.text.empty() && u.text.back() == ' ')
            u.text.pop_back();
        said_.push_back(u);
    }
    partial_.erase(0, start);
    return said_;
}

std::vector<Utterance> ScreenReader::since(size_t mark)
{
    const std::vector<Utterance> all = speech();
    return mark >= all.size() ? std::vector<Utterance>() : std::vector<Utterance>(all.begin() + static_cast<long>(mark), all.end());
}

bool ScreenReader::wait_for(size_t mark, const std::function<bool(const Utterance &)> &said, double timeout_s)
{
    // checked lives outside the lambda, so a poll resumes where the last one left off and each
    // utterance is put to said once over all the polls.
    size_t checked = mark;
    return poll_until(orca_, timeout_s, [&] {
        const std::vector<Utterance> all = speech();
        for (; checked < all.size(); ++checked)
            if (said(all[checked]))
                return true;
        return false;
    }, SR_POLL_MS);
}

std::vector<Utterance> ScreenReader::settle(size_t mark, double first_s, double quiet_s)
{
    if (!wait_for(mark, [](const Utterance &) { return true; }, first_s))
        return since(mark);
    size_t seen = speech().size();
    double last = monotonic_now();
    // Each new utterance restarts the quiet: with quiet_s 1.5, speech seen at 0 and 0.4 s ends the
    // wait at about 1.9 s. If the limit runs out first, what was said so far is still returned.
    poll_until(orca_, SR_TIMEOUT_START, [&] {
        const size_t n = speech().size();
        if (n != seen) {
            seen = n;
            last = monotonic_now();
        }
        return monotonic_now() - last >= quiet_s;
    }, SR_POLL_MS);
    return since(mark);
}

bool ScreenReader::running()
{
    return orca_.running() && speechd_.running();
}

std::string ScreenReader::describe()
{
    const std::string &e = orca_.err();
    std::ostringstream o;
    // The last 1500 bytes of stderr go in: 2000 bytes start at offset 500. A shorter text starts
    // at 0, since the unsigned subtraction would otherwise wrap round.
    o << "Orca " << orca_.describe() << ", speech-dispatcher " << speechd_.describe() << "; logs in " << folder_.path() << "; Orca's stderr ends: " << e.substr(e.size() > 1500 ? e.size() - 1500 : 0);
    return o.str();
}

std::string ScreenReader::debug_lines(const std::vector<std::string> &words, size_t max_lines)
{
    std::ifstream f(folder_.path() + "/orca-debug.txt");
    std::vector<std::string> hits;
    std::string line;
    while (std::getline(f, line))
        for (const std::string &w : words)
            if (line.find(w) != std::string::npos) {
                hits.push_back(line);
                break;
            }
    std::string out;
    for (size_t i = hits.size() > max_lines ? hits.size() - max_lines : 0; i < hits.size(); ++i)
        out += hits[i] + "\n";
    return out;
}

Spoken say_after(ScreenReader &reader, const std::function<bool()> &press, double first_s, double quiet_s)
{
    Spoken s;
    const size_t mark = reader.mark();
    // The mark and the time are taken before the key goes out, so a fast answer is neither missed
    // nor given a negative delay.
    s.key_at = monotonic_now();
    if (!press())
        return s;
    s.said = reader.settle(mark, first_s, quiet_s);
    return s;
}

Spoken say_after_key(ScreenReader &reader, Display *dpy, const std::string &stroke, double first_s, double quiet_s)
{
    return say_after(reader, [&] { return stroke_burst(dpy, {stroke}); }, first_s, quiet_s);
}

std::vector<std::string> words(const std::string &text)
{
    // Splits at white space, strips, lowers, then rewrites numbers: "(Scale:" becomes "scale" and
    // "1.50," becomes "1.5". A minus sign is not in SR_PUNCTUATION, so "-2" keeps it.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        const size_t first = w.find_first_not_of(SR_PUNCTUATION), last = w.find_last_not_of(SR_PUNCTUATION);
        if (first == std::string::npos)
            continue;
        w = w.substr(first, last - first + 1);
        for (char &c : w)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        char *end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // A number must use up the whole word, so "3d" stays text. The digit at the end keeps out
        // words strtod also accepts, such as "inf" and "nan". Printing nine significant digits
        // gives equal values one spelling: "0.00020" and "2e-4" both become "0.0002".
        if (end && *end == '\0' && std::isdigit(static_cast<unsigned char>(w.back()))) {
            char canonical[32];
            std::snprintf(canonical, sizeof canonical, "%.9g", v);
            w = canonical;
        }
        out.push_back(w);
    }
    return out;
}

std::vector<std::string> words(const std::vector<Utterance> &said)
{
    std::vector<std::string> out;
    for (const Utterance &u : said)
        for (const std::string &w : words(u.text))
            out.push_back(w);
    return out;
}

bool says_all(const std::vector<std::string> &said, const std::vector<std::string> &wanted)
{
    // Counts how often each word was said, then uses one up for each wanted word. Said "a b",
    // wanted "a a": the count of a goes 1, 0, -1 and the answer is false. A word never said starts
    // at 0 and fails at once; an empty wanted list passes.
    std::map<std::string, int> have;
    for (const std::string &w : said)
        ++have[w];
    for (const std::string &w : wanted)
        if (--have[w] < 0)
            return false;
    return true;
}

bool activate_and_greet(ScreenReader &reader, Display *dpy, Window panel, const std::string &title, size_t mark,
                        std::vector<Utterance> *greeting, std::string *why)
{
    const std::vector<std::string> title_words = words(title);
    // Tested only after a full attempt, so at least one activation is tried and the last may run
    // past this time.
    const double end = monotonic_now() + SR_TIMEOUT_START;
    /* again while the focus went elsewhere after it: a program may hand the focus on as it starts */
    for (size_t from = mark;; from = reader.mark()) {
        if (!activate_window(dpy, panel)) {
            *why = "the panel window is gone";
            return false;
        }
        /* the title, or, when Orca took the focus event first and left the window unsaid, the
         * control that has the focus in it */
        if (reader.wait_for(from, [&](const Utterance &u) { return says_all(words(u.text), title_words); },
                            SR_TIMEOUT_FIRST) ||
            reader.since(from).size() > 0) {
            // Lets the speech end before the focus is looked at. The fresh mark asks only about
            // further speech: 1.5 s with none is enough, otherwise the wait lasts until 1.5 s pass
            // after the last.
            reader.settle(reader.mark(), SR_QUIET, SR_QUIET);
            // When the focus has moved on, the loop activates the panel again from a new mark.
            // greeting starts at the caller's mark, so it includes what earlier attempts made Orca
            // say.
            if (has_focus(dpy, panel)) {
                *greeting = reader.since(mark);
                return true;
            }
        }
        if (monotonic_now() >= end)
            break;
    }
    *why = "Orca never spoke the panel window \"" + title + "\" with the focus staying there; it said " +
           joined(reader.since(mark)) + "; " + reader.describe();
    return false;
}

bool tab_until(ScreenReader &reader, Display *dpy, const std::function<bool()> &focused, int tabs, std::string *heard,
               double first_s, double quiet_s)
{
    for (int i = 0;; ++i) {
        // Checked before each Tab and once after the last, so tabs 2 means up to three checks and
        // two presses, and tabs 0 only asks.
        if (focused())
            return true;
        if (i == tabs)
            return false;
        *heard += " [Tab] " + say_after_key(reader, dpy, "Tab", first_s, quiet_s).text();
    }
}

} // namespace xdrive
