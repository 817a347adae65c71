// Errors as the batch command reports them: one line of text, and the file
// they concern.
#pragma once

#include <string>

#include "app/stop_request.h"
#include "toolkit/sysutils.h"

// The text of the error being handled (call it inside a catch block), with
// line breaks turned into spaces.
std::string CurrentErrorText();

// An error that concerns a named file.
class EFileFailure : public Exception {
public:
    EFileFailure(std::string fileName, std::string message)
        : Exception(std::move(message)), FileName(std::move(fileName)) {}
    std::string FileName;
};

// Runs work; an error it raises (other than a stop) comes out as an
// EFileFailure naming the file.
template <class Work>
auto ForFile(const std::string& fileName, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const EBatchStopped&) {
        throw;
    } catch (...) {
        throw EFileFailure(fileName, CurrentErrorText());
    }
}
