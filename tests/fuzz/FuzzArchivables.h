// Archivable classes shaped like the ones the program keeps (per-folder view state with column
// records), shared by the keyed-archive fuzz target and its seed writer.
#pragma once

#include "platform/archives/KeyedArchive.h"

namespace fuzz {

// Two plain records that write themselves into a keyed archive and rebuild themselves from one.
// Encoding and decoding meet only through the key strings, so a key has to change on both sides at
// once. A ViewState carries a list of ColumnRecords, which the coder handles as objects of their
// own through the same pair of methods. Decoding decides what damaged input becomes: a ViewState
// without its view type or its columns is refused, while its other values fall back to defaults.
struct ColumnRecord
{
    QUrl url;
    double width = 0;

    static QString archiveClassName() { return QStringLiteral("ColumnRecord"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const
    {
        coder.encodeString(url.path(), QStringLiteral("path"));
        coder.encodeDouble(width, QStringLiteral("width"));
    }
    static std::optional<ColumnRecord> initWithCoder(const platform::KeyedUnarchiver &coder)
    {
        ColumnRecord record;
        // A record without a readable path keeps an empty URL and is still returned; this decoder
        // itself refuses nothing.
        if (const auto path = coder.decodeStringForKey(QStringLiteral("path")))
            record.url = QUrl::fromLocalFile(*path);
        record.width = coder.decodeDoubleForKey(QStringLiteral("width")).value_or(0);
        return record;
    }
};

struct ViewState
{
    qint64 viewType = 0;
    double iconSize = 0;
    bool sortAscending = true;
    QRectF visibleRect;
    QDateTime saved;
    QByteArray bookmark;
    QStringList selection;
    QVariantMap extra;
    std::optional<QUrl> folder;
    QList<ColumnRecord> columns;
    QList<QUrl> favourites;

    static QString archiveClassName() { return QStringLiteral("ViewState"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const
    {
        coder.encodeInteger(viewType, QStringLiteral("viewType"));
        coder.encodeDouble(iconSize, QStringLiteral("iconSize"));
        coder.encodeBool(sortAscending, QStringLiteral("sortAscending"));
        coder.encodeRect(visibleRect, QStringLiteral("visibleRect"));
        coder.encodeDate(saved, QStringLiteral("saved"));
        coder.encodeData(bookmark, QStringLiteral("bookmark"));
        coder.encodeStringArray(selection, QStringLiteral("selection"));
        coder.encodeDictionary(extra, QStringLiteral("extra"));
        // No folder means no key at all. Decoding assigns the optional as it comes, which keeps
        // "no folder" distinct from an empty URL.
        if (folder)
            coder.encodeURL(*folder, QStringLiteral("folder"));
        coder.encodeArrayOfObjects(columns, QStringLiteral("columns"));
        coder.encodeArrayOfObjects(favourites, QStringLiteral("favourites"));
    }
    static std::optional<ViewState> initWithCoder(const platform::KeyedUnarchiver &coder)
    {
        const auto viewType = coder.decodeIntegerForKey(QStringLiteral("viewType"));
        const auto columns =
            coder.decodeArrayOfObjectsOfClassForKey<ColumnRecord>(QStringLiteral("columns"));
        // Both optionals are tested before either is dereferenced. A column list that is present
        // but empty passes.
        if (!viewType || !columns)
            return std::nullopt;
        ViewState state;
        state.viewType = *viewType;
        state.columns = *columns;
        // A missing size becomes 64 here, not the 0 a newly made ViewState starts with.
        state.iconSize = coder.decodeDoubleForKey(QStringLiteral("iconSize")).value_or(64);
        state.sortAscending =
            coder.decodeBoolForKey(QStringLiteral("sortAscending")).value_or(true);
        state.visibleRect =
            coder.decodeRectForKey(QStringLiteral("visibleRect")).value_or(QRectF());
        state.saved = coder.decodeDateForKey(QStringLiteral("saved")).value_or(QDateTime());
        state.bookmark = coder.decodeDataForKey(QStringLiteral("bookmark")).value_or(QByteArray());
        state.selection =
            coder.decodeStringArrayForKey(QStringLiteral("selection")).value_or(QStringList());
        state.extra = coder.decodeDictionaryForKey(QStringLiteral("extra")).value_or(QVariantMap());
        state.folder = coder.decodeURLForKey(QStringLiteral("folder"));
        state.favourites =
            coder.decodeArrayOfObjectsOfClassForKey<QUrl>(QStringLiteral("favourites"))
                .value_or(QList<QUrl>());
        return state;
    }
};

} // namespace fuzz
