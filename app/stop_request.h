// Stopping the batch command early: SIGINT or SIGTERM asks every worker to
// stop, and the reading and writing of files give up at their next step.
#pragma once

#include "toolkit/sysutils.h"

// Raised where a file's work gives up because a stop was asked for. It is no
// failure of the file: nothing is reported for it.
TOOLKIT_ERROR_CLASS(EBatchStopped, Exception);

// The number of the signal that asked to stop; 0 while none has.
int StopSignal();
// Asks to stop as that signal does (also for tests); 0 withdraws the request.
void RequestStop(int signal);
// Raises EBatchStopped once a stop has been asked for.
void CheckStop();

// Makes SIGINT and SIGTERM ask to stop instead of ending the process; for
// the program's main only.
void CatchStopSignals();
