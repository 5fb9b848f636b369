/*
 * Prints an index path for debugging, restoring the caller's stream settings on return.
 */
#include "IndexPath.h"

#include <QDebug>

namespace platform {

QDebug operator<<(QDebug debug, const IndexPath &path)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexPath(" << path.section << ", " << path.item << ")";
    return debug;
}

} // namespace platform
