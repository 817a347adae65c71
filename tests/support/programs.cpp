/*
 * Looks up executables in fixed folders and runs shell commands through a pipe.
 */
#include "support/programs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

std::string FindProgram(const std::string& name) {
    // The first match wins, so /usr/local/bin takes precedence over the other two.
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

int RunCommand(const std::string& command, Bytes& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    uint8_t buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.insert(output.end(), buffer, buffer + count);
    const int status = pclose(pipe);
    // A normal exit gives its code, such as 1; a command ended by a signal gives -1, like a failed
    // pclose.
    return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
