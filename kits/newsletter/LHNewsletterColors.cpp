#include "newsletter/LHNewsletterColors.h"

#include <QPixmap>

QBrush lhstn_windowBackgroundColor()
{
    return QBrush(
        // own path: a built-in resource
        QPixmap(QStringLiteral(":/LHSubscribeToNewsletterKit/LHBackgroundColorImage.png")));
}
