/*
 * Reads and writes font sizes in the user defaults, checking the range both ways.
 */
#include "LHStoredFontSize.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/runtime/NotificationCenter.h"

namespace {

bool isStoredFontSizeInRange(qint64 size)
{
    return size >= LHStoredFontSizeMinimum && size <= LHStoredFontSizeMaximum;
}

} // namespace

quint64 lhfm_storedFontSize(const QString &key)
{
    const qint64 size = LHUserDefaults::standardUserDefaults()->integerForKey(key);
    return quint64(isStoredFontSizeInRange(size) ? size : LHStoredFontSizeDefault);
}

void lhfm_setStoredFontSize(quint64 size, const QString &key, const QString &notificationName,
                            LHStoredFontSizeSameAs sameAs)
{
    if (!isStoredFontSizeInRange(qint64(size)))
        return;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // With 40 stored, the size reads back as 13: storing 13 is no change for ReadSize and leaves
    // the 40, while StoredValue compares with 40 and writes.
    const quint64 current = sameAs == LHStoredFontSizeSameAs::ReadSize
        ? lhfm_storedFontSize(key)
        : quint64(defaults->integerForKey(key));
    if (size == current)
        return;
    // Written before the notice, so observers that read the size get the new one.
    defaults->setIntegerForKey(qint64(size), key);
    platform::NotificationCenter::defaultCenter().post(notificationName);
}
