// Word tests behind the keep-both names of a copy ("report copy 2"). A word is a piece of the
// string split at single spaces, empty pieces included.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QString>

// False with fewer than two words; else whether the second-to-last word, trimmed of white
// space and line ends, equals `word` exactly.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfmakfm_isSecondToLastWordEqualToString(const QString &string, const QString &word);
// False with fewer than two words; else whether the last word, read as a decimal integer
// (leading sign and digits, the rest ignored, 0 without digits), is greater than 0.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool lhfmakfm_isLastWordHangingInteger(const QString &string);
// With two words or more all but the last, joined by single spaces; else the string itself.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
lhfmakfm_stringByTrimmingLastWordOffIfMoreThanOneWord(const QString &string);
