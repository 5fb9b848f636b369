#include "LHSidebarFavoritesStoredList_p.h"

#include "platform/files/Bookmark.h"

QString LHSidebarFavoritesListItemCodedForm::archiveClassName()
{
    return QStringLiteral("LHSidebarFavoritesListItem");
}

void LHSidebarFavoritesListItemCodedForm::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    if (!bookmarkData.isNull())
        coder.encodeData(bookmarkData, QString::fromLatin1(URLBookmarkCoderKey));
}

std::optional<LHSidebarFavoritesListItemCodedForm>
LHSidebarFavoritesListItemCodedForm::initWithCoder(const platform::KeyedUnarchiver &coder)
{
    LHSidebarFavoritesListItemCodedForm form;
    const QString key = QString::fromLatin1(URLBookmarkCoderKey);
    if (coder.containsValueForKey(key)) {
        // A value of another kind is damage, not a favourite without a bookmark.
        const std::optional<QByteArray> data = coder.decodeDataForKey(key);
        if (!data)
            return std::nullopt;
        form.bookmarkData = *data;
    }
    return form;
}

QByteArray lhfmk_archivedFavoritesList(const QList<LHSidebarFavoritesListItemCodedForm> &items)
{
    platform::KeyedArchiver archiver;
    archiver.encodeArrayOfObjects(items, QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    return archiver.encodedData();
}

QList<LHSidebarFavoritesListItemCodedForm> lhfmk_unarchivedFavoritesList(const QByteArray &data)
{
    const platform::KeyedUnarchiver coder(data);
    return coder
        .decodeArrayOfObjectsOfClassForKey<LHSidebarFavoritesListItemCodedForm>(
            QString::fromLatin1(platform::KeyedArchiveRootObjectKey))
        .value_or(QList<LHSidebarFavoritesListItemCodedForm>());
}

QList<QUrl> lhfmk_resolvedFavoriteURLs(const QByteArray &data)
{
    QList<QUrl> urls;
    for (const LHSidebarFavoritesListItemCodedForm &form : lhfmk_unarchivedFavoritesList(data)) {
        if (form.bookmarkData.isEmpty())
            continue;
        bool isStale = false;
        const QUrl url =
            platform::Bookmark::URLByResolvingBookmarkData(form.bookmarkData, &isStale);
        if (!url.isEmpty() && url.isLocalFile())
            urls.append(url);
    }
    return urls;
}
