/*
 * speech_to_file FILE TEXT: the speech synthesiser of the screen reader
 * harness. speech-dispatcher's generic module runs it once an utterance;
 * it appends one line to FILE, "SECONDS TEXT", SECONDS on CLOCK_MONOTONIC
 * (microseconds) as it starts, line breaks in TEXT turned into spaces, in
 * one write so that lines never interleave.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Room for the time stamp, its space and the newline */
#define STAMP_BYTES 40

int main(int argc, char **argv)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc != 3) {
        fprintf(stderr, "usage: speech_to_file FILE TEXT\n");
        return 2;
    }
    const size_t n = strlen(argv[2]);
    char *line = malloc(n + STAMP_BYTES);
    if (!line)
        return 1;
    size_t k = (size_t)snprintf(line, STAMP_BYTES, "%lld.%06ld ", (long long)now.tv_sec, now.tv_nsec / 1000);
    for (size_t i = 0; i < n; ++i)
        line[k++] = argv[2][i] == '\n' || argv[2][i] == '\r' ? ' ' : argv[2][i];
    line[k++] = '\n';
    const int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const int ok = fd >= 0 && write(fd, line, k) == (ssize_t)k;
    if (fd >= 0)
        close(fd);
    free(line);
    return ok ? 0 : 1;
}
