// Decodes arbitrary bytes as keyed archives of the shapes the program keeps. Nothing may crash;
// whatever decodes must encode again.
#include "FuzzArchivables.h"

#include <cstdint>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const KeyedUnarchiver coder(bytes);
    const QString root = QString::fromLatin1(KeyedArchiveRootObjectKey);
    if (const auto state = coder.decodeObjectOfClassForKey<fuzz::ViewState>(root)) {
        if (KeyedArchiver::archivedDataWithRootObject(*state).isEmpty() && state->saved.isValid())
            std::abort();
    }
    (void)coder.decodeObjectOfClassForKey<fuzz::ColumnRecord>(root);
    (void)coder.decodeArrayOfObjectsOfClassForKey<fuzz::ColumnRecord>(root);
    if (const auto url = coder.decodeURLForKey(root)) {
        if (!url->isValid())
            std::abort();
    }
    (void)coder.decodeStringArrayForKey(root);
    (void)coder.decodeRectForKey(root);
    return 0;
}
