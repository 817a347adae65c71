#include "support/app_support.h"

#include "toolkit/forms/forms.h"

namespace testsupport {

void StartApplication() { Application->Initialize(); }

}  // namespace testsupport

// In sanitizer builds: fontconfig, which Qt asks for fonts, keeps a few
// blocks that it never frees; they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
