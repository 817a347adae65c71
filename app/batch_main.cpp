// alphamask-batch: writes the alpha masks of PNG files as BMP files.
#include <iostream>
#include <string>
#include <vector>

#include "app/batch.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunMaskBatch(arguments, std::cout, std::cerr);
}
