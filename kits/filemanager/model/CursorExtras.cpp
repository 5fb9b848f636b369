#include "CursorExtras.h"

#include <QPixmap>

QCursor lhfmk_notAllowedCursor()
{
    // own path: a built-in resource
    return QCursor(QPixmap(QStringLiteral(":/LHFileManagerApplicationKit/NotAllowedCursorImage")),
                   0, 0);
}
