#include "LocalizedString.h"

#include <QCoreApplication>

namespace platform {

QString localizedString(const char *context, const QString &key)
{
    if (key.isEmpty())
        return key;
    // translate() answers the source text itself when no translator knows it.
    const QByteArray source = key.toUtf8();
    return QCoreApplication::translate(context, source.constData());
}

} // namespace platform
