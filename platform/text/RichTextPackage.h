// RTFD packages: a folder holding TXT.rtf and one file per attachment. Reading looks only at plain
// file names directly inside the folder, so a package's text can never make us open a path
// outside it.
#pragma once

#include "platform/text/RichTextCodec.h"

namespace platform {

// Reads the package at `path`. A package without its text, or whose text is not RTF, is not ok.
LHPLATFORM_EXPORT RichTextReadResult readRTFD(const QString &path, QTextDocument *document,
                                              const RichTextReadLimits &limits = {});

} // namespace platform
