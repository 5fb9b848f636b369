// The settings panes' user-visible texts: the program's strings, the English text as key.
#pragma once

#include "platform/runtime/LocalizedString.h"

#include <QString>

inline QString settingsPaneText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}
