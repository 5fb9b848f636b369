// Reads arbitrary bytes as JPEG 2000 (JP2 or a bare codestream).
#include "FuzzImageReader.h"

#include "platform/thumbnails/Jpeg2000Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzImageReader<platform::Jpeg2000Reader>(data, size);
}
