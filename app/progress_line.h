// The progress line the batch command shows on a terminal.
#pragma once

#include <cstddef>
#include <string>

// "done/total files, R files/s, M:SS left" (H:MM:SS from an hour on), the
// rate over the seconds since the start; only "done/total files" while
// nothing is done yet.
std::string ProgressText(size_t done, size_t total, double seconds);
