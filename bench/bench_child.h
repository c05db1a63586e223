/*
 * One bench run in a child process of its own (a built panel lives until
 * exit, and the program never leaves its main loop): the child writes one
 * result record to a pipe and ends; the parent reads it back.
 */
#ifndef BENCH_BENCH_CHILD_H
#define BENCH_BENCH_CHILD_H

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

/* Runs child(fd) in a fork, which must not return; the record it wrote to fd
 * into *out. False, with the wait status, when none came whole or its ok is 0. */
template <class Result, class Child> bool run_in_child(Child child, Result *out, int *status)
{
    int fds[2];
    *status = 0;
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
        _exit(4);
    }
    close(fds[1]);
    Result r{};
    const ssize_t n = pid > 0 ? read(fds[0], &r, sizeof r) : -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, status, 0);
    if (n != static_cast<ssize_t>(sizeof r) || !r.ok)
        return false;
    *out = r;
    return true;
}

#endif
