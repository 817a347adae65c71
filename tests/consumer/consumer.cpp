// Decodes the PNG file named on the command line with the installed
// component and prints its size as WIDTHxHEIGHT; a failure prints the
// error and exits with 1.
#include <iostream>

#include "png/pngimage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: consumer FILE.png\n";
        return 2;
    }
    try {
        TPNGObject image;
        image.LoadFromFile(argv[1]);
        std::cout << image.PixelWidth() << "x" << image.PixelHeight() << "\n";
    } catch (const Exception& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
