// The closing chunk IEND: no data; the reading loop stops after it.
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunkIEND, TChunk);
