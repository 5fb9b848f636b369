// Reads arbitrary bytes as a Photoshop document.
#include "FuzzImageReader.h"

#include "platform/thumbnails/PsdReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzImageReader<platform::PsdReader>(data, size);
}
