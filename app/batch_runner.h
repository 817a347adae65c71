// Many files on several threads, with their failures reported in order and
// a progress line on a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

struct TBatchJobs {
    size_t Count = 0;
    // Does job i; the error it raises is the job's failure. EBatchStopped
    // is no failure: the job just did not finish.
    std::function<void(size_t)> Run;
    // The name a failure of job i is reported under (an EFileFailure names
    // its own file).
    std::function<std::string(size_t)> Name;
};

// Runs the jobs on up to threads threads; no job starts once a stop has
// been asked for. Each failure is written to err as one line, "name: text",
// in the order of the jobs whatever order they end in. With progress, a
// line on err (a terminal) shows how far the run is (ProgressText) and
// stays when the run ends. Returns the number of jobs that failed.
size_t RunBatchJobs(const TBatchJobs& jobs, int threads, std::ostream& err, bool progress);
