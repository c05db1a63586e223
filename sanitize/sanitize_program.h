/*
 * What one program of the sanitizer build adds to the defaults every program
 * of it carries (sanitize/defaults.cpp.in): defined by the program that needs
 * them, left undefined by the rest. They are called before the runtimes are
 * set up: return a string literal, and nothing else.
 */
#ifndef SANITIZE_SANITIZE_PROGRAM_H
#define SANITIZE_SANITIZE_PROGRAM_H

extern "C" {
/* AddressSanitizer options, "name=value" joined by ':' */
const char *sanitize_program_asan_options();
/* LeakSanitizer suppressions, one a line */
const char *sanitize_program_lsan_suppressions();
}

#endif
