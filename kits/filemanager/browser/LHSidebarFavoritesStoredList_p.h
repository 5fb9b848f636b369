// The stored form of the favourites: a keyed archive whose root is an array of items, each
// holding its folder's bookmark data under "FileURLCoderKey". Decoding accepts that shape only;
// anything else, whoever wrote it, reads as no favourites. Depends on platform/ alone, so that
// the fuzz target can build it by itself.
#pragma once

#include "platform/archives/KeyedArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

inline constexpr const char *URLBookmarkCoderKey = "FileURLCoderKey";

// One archived favourite: its bookmark data, null when none could be made.
struct LHSidebarFavoritesListItemCodedForm
{
    QByteArray bookmarkData;

    static QString archiveClassName();
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    static std::optional<LHSidebarFavoritesListItemCodedForm>
    initWithCoder(const platform::KeyedUnarchiver &coder);
};

QByteArray lhfmk_archivedFavoritesList(const QList<LHSidebarFavoritesListItemCodedForm> &items);
// Empty for anything but an archive of the stored form.
QList<LHSidebarFavoritesListItemCodedForm> lhfmk_unarchivedFavoritesList(const QByteArray &data);
// The folders the stored favourites name now, in order; favourites whose bookmark does not
// resolve are left out, stale ones are taken as they are. Reads the disk.
QList<QUrl> lhfmk_resolvedFavoriteURLs(const QByteArray &data);
