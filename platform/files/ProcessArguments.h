// Child processes handed file names. QProcess passes its arguments and working folder to the child
// as UTF-8 text, so a name that is not UTF-8 would reach the child as another name (U+FFFD for each
// such byte): these set a QProcess up so that the child gets each name's own bytes.
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QStringList>

class QProcess;

namespace platform {

// Sets `process` (not started, its program already set to an absolute path of plain text) to run
// with `arguments` and, unless empty, in `workingDirectory`, each passed as its bytes
// (encodeFileName). The child executes the program itself once QProcess has set up its channels;
// where that fails, QProcess's own start of the same program fails alike and reports it. The child
// runs in this process's environment.
LHPLATFORM_EXPORT void setArgumentsByBytes(QProcess &process, const QStringList &arguments,
                                           const QString &workingDirectory = {});

} // namespace platform
