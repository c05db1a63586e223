/*
 * The bench drivers print their figures as rows of one markdown table,
 * | figure | value | target |, on stdout; scripts/bench.sh adds the header.
 */
#ifndef BENCH_BENCH_TABLE_H
#define BENCH_BENCH_TABLE_H

#include <cstdio>
#include <string>

inline void table_row(const std::string &figure, const std::string &value, const std::string &target = "")
{
    std::printf("| %s | %s | %s |\n", figure.c_str(), value.c_str(), target.c_str());
    std::fflush(stdout);
}

inline std::string fmt(const char *format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

/* "met" or "MISSED" after a ratio, against its limit. */
inline std::string verdict(bool met)
{
    return met ? "met" : "MISSED";
}

#endif
