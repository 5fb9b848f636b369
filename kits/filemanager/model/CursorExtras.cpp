#include "CursorExtras.h"

#include <QPixmap>

QCursor lhfmk_notAllowedCursor()
{
    return QCursor(QPixmap(QStringLiteral(":/LHFileManagerApplicationKit/NotAllowedCursorImage")),
                   0, 0);
}
