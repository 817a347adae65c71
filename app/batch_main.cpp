// alphamask-batch: writes the alpha masks of PNG files, or applies a mask.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/stop_request.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CatchStopSignals();
    const int status = RunMaskBatch(arguments, TBatchStreams{std::cin, std::cout, std::cerr, isatty(2) == 1});
    if (const int signal = StopSignal()) {
        // Everything is cleaned up: end as the signal would have ended us,
        // so that a shell or xargs sees how the command stopped.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    return status;
}
