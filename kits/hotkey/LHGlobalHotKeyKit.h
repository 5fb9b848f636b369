// The kit's version, for clients that check what they were linked with.
#pragma once

#include "lhglobalhotkeykit_export.h"

LHGLOBALHOTKEYKIT_EXPORT extern const double LHGlobalHotKeyKitVersionNumber;
LHGLOBALHOTKEYKIT_EXPORT extern const unsigned char LHGlobalHotKeyKitVersionString[];
