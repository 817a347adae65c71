// The message of an error of one class, for comparing with the text expected.
#pragma once

#include <string>

namespace testsupport {

// Runs the action and returns the message of the error of class E it
// raises; a marker text when it raises none (other errors pass through).
template <class E, class Action>
std::string ErrorMessage(Action&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error of the expected class)";
}

}  // namespace testsupport
