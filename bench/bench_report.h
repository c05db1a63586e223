/*
 * Keeps the median of each benchmark's repetitions while the console
 * report goes to stderr; stdout is left to the table rows.
 */
#ifndef BENCH_BENCH_REPORT_H
#define BENCH_BENCH_REPORT_H

#include "bench_table.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : benchmark::ConsoleReporter(OO_Tabular)
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single)
                runs_[key(r)] = r;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /* Median run of a benchmark by its registered name and args, or null if it failed or did not run. */
    const Run *median(const std::string &name) const
    {
        auto it = runs_.find(name);
        return it == runs_.end() ? nullptr : &it->second;
    }

    /* Median real time per iteration, seconds; negative if missing. */
    double seconds(const std::string &name) const
    {
        const Run *r = median(name);
        if (!r)
            return -1.0;
        return r->GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r->time_unit);
    }

    /* A user counter of the median run; negative if missing. */
    double counter(const std::string &name, const std::string &key) const
    {
        const Run *r = median(name);
        if (!r)
            return -1.0;
        auto it = r->counters.find(key);
        return it == r->counters.end() ? -1.0 : static_cast<double>(it->second);
    }

private:
    /* "name/args" as registered, without the /real_time and repeats suffixes */
    static std::string key(const Run &r)
    {
        const std::string &args = r.run_name.args;
        return r.run_name.function_name + (args.empty() ? "" : "/" + args);
    }

    std::map<std::string, Run> runs_;
};

#endif
