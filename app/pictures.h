// The picture files of the tool (app/pictures/), built into the program.
#pragma once

#include <cstddef>

#include "toolkit/graphics.h"

struct TEmbeddedFile {
    const char* Name;  // the file's name, "Image3.bmp"
    const unsigned char* Data;
    size_t Size;
};

// The built-in file of that name, or null.
const TEmbeddedFile* FindEmbeddedFile(const char* name);

// The picture gets the built-in BMP file (through TBitmap) or JPEG file
// (through TJPEGImage) of that name; EInvalidGraphic when there is none.
void LoadEmbeddedBitmap(TPicture* picture, const char* name);
void LoadEmbeddedJpeg(TPicture* picture, const char* name);
