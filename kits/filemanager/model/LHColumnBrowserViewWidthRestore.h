// The saved width of one column of the column view, for the folder that the column shows. The
// class also owns the product-wide default column width, kept in the settings store.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHColumnBrowserViewWidthRestore
{
public:
    LHColumnBrowserViewWidthRestore() = default;
    // Keeps the file-path form of `urlForColumn`.
    LHColumnBrowserViewWidthRestore(double columnWidth, const QUrl &urlForColumn);

    double columnWidth() const { return _columnWidth; }
    void setColumnWidth(double width) { _columnWidth = width; }
    QUrl urlForColumn() const { return _urlForColumn; }
    // Exactly the current default width: such a column needs no record.
    bool isDefaultColumnWidth() const;

    static double minColumnWidth();
    // The width of a column without a record: from the settings store, held to 130…500 points.
    static double defaultColumnWidth();
    static void setDefaultColumnWidth(double width);

    // Records are equal when they are for the same folder; a record also equals its folder's URL
    // (a record without a folder equals no URL), so a list of records can be searched by URL.
    bool isEqual(const LHColumnBrowserViewWidthRestore &other) const;
    bool isEqualToURL(const QUrl &url) const;
    bool operator==(const LHColumnBrowserViewWidthRestore &other) const { return isEqual(other); }
    bool operator==(const QUrl &url) const { return isEqualToURL(url); }
    QString description() const;

    static QString archiveClassName();
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    static std::optional<LHColumnBrowserViewWidthRestore>
    initWithCoder(const platform::KeyedUnarchiver &coder);

private:
    double _columnWidth = 0;
    QUrl _urlForColumn;
};

// Hashes by folder, as the folder's URL hashes.
inline size_t qHash(const LHColumnBrowserViewWidthRestore &record, size_t seed = 0)
{
    return qHash(record.urlForColumn(), seed);
}
