// Loading the built-in pictures through the toolkit's graphics.
#include "app/pictures.h"

#include <cstring>

#include "toolkit/jpeg.h"

// Made at build time from the files of app/pictures/.
extern const TEmbeddedFile EmbeddedFiles[];
// The array is declared without a size here, so its length has to come separately.
extern const size_t EmbeddedFileCount;

// Names must match exactly, case included; the first match wins.
const TEmbeddedFile* FindEmbeddedFile(const char* name) {
    for (size_t i = 0; i < EmbeddedFileCount; ++i)
        if (std::strcmp(EmbeddedFiles[i].Name, name) == 0) return &EmbeddedFiles[i];
    return nullptr;
}

namespace {

// The concrete type of graphic decides how the bytes are decoded. The picture is assigned last, so
// an unknown name or a failed decoding leaves it as it was.
void LoadEmbedded(TPicture* picture, const char* name, TGraphic& graphic) {
    const TEmbeddedFile* file = FindEmbeddedFile(name);
    if (file == nullptr) throw EInvalidGraphic(Format("The program has no picture named %s", name));
    TCustomMemoryStream stream(file->Data, static_cast<int64_t>(file->Size));
    graphic.LoadFromStream(&stream);
    picture->Assign(&graphic);
}

}  // namespace

void LoadEmbeddedBitmap(TPicture* picture, const char* name) {
    TBitmap bitmap;
    LoadEmbedded(picture, name, bitmap);
}

void LoadEmbeddedJpeg(TPicture* picture, const char* name) {
    TJPEGImage jpeg;
    LoadEmbedded(picture, name, jpeg);
}
