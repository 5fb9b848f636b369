// The documents' user-visible texts, looked up with the English text as key.
#pragma once

#include "platform/runtime/LocalizedString.h"

inline QString documentsText(const char *text)
{
    return platform::localizedString("Documents", QString::fromUtf8(text));
}
