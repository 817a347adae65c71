// alphamask: pulls the alpha channel out of a PNG image and saves it as a
// grey BMP mask. "alphamask FILE.png" opens the window with the file loaded.
#include <iostream>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/toolargs.h"
#include "app/tooltexts.h"

int main(int argc, char** argv) {
    TToolArguments arguments = ParseToolArguments(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    if (arguments.ExitStatus >= 0) return arguments.ExitStatus;
    Application->NoDisplayMessage = SNeedsDisplay;
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    if (!arguments.File.empty()) Form1->LoadPngAtStart(arguments.File);
    Application->Run();
    return 0;
}
