// The window system for the tool's tests.
#pragma once

namespace testsupport {

// Starts the window system for this test program (once).
void StartApplication();

}  // namespace testsupport
