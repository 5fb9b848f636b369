#include "LHFMAKLocalizedString.h"

#include "platform/runtime/LocalizedString.h"

QString LHFMAK_LocalizedString(const QString &key)
{
    return platform::localizedString(LHFMAKTranslationContext, key);
}
