#include "newsletter/LHNewsletterColors.h"

#include <QPixmap>

QBrush lhstn_windowBackgroundColor()
{
    return QBrush(
        QPixmap(QStringLiteral(":/LHSubscribeToNewsletterKit/LHBackgroundColorImage.png")));
}
