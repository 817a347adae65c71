// alphamask: pulls the alpha channel out of a PNG image and saves it as a
// grey BMP mask. The window takes no command-line options.
#include "app/Unit1.h"
#include "app/Unit2.h"

int main() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
