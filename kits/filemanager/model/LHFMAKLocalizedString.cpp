#include "LHFMAKLocalizedString.h"

#include "platform/LocalizedString.h"

QString LHFMAK_LocalizedString(const QString &key)
{
    return platform::localizedString(LHFMAKTranslationContext, key);
}
