// The views keep their font size in the settings store under a key of their own; every reader and
// writer goes through here so that the range, the default and the change notice stay alike.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QString>
#include <QtGlobal>

inline constexpr qint64 LHStoredFontSizeMinimum = 10;
inline constexpr qint64 LHStoredFontSizeMaximum = 16;
inline constexpr qint64 LHStoredFontSizeDefault = 13;

// The stored size under `key`, or the default when none is stored or it lies outside the range.
LHFILEMANAGERAPPLICATIONKIT_EXPORT quint64 lhfm_storedFontSize(const QString &key);

// What counts as no change when storing a size.
enum class LHStoredFontSizeSameAs {
    // The size that reads back now, the default when nothing valid is stored.
    ReadSize,
    // Only the very value stored: the default is written when nothing is stored yet.
    StoredValue,
};

// Stores `size` under `key` and posts `notificationName`, unless the size lies outside the range
// or is no change.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_setStoredFontSize(quint64 size, const QString &key, const QString &notificationName,
                       LHStoredFontSizeSameAs sameAs = LHStoredFontSizeSameAs::ReadSize);
