// Reads arbitrary bytes as the stored favourites list, as a damaged or planted settings value
// would reach the sidebar. Nothing may crash or leak; whatever decodes must encode again to the
// same list.
#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<LHSidebarFavoritesListItemCodedForm> forms = lhfmk_unarchivedFavoritesList(bytes);
    if (!forms.isEmpty()) {
        const QList<LHSidebarFavoritesListItemCodedForm> again =
            lhfmk_unarchivedFavoritesList(lhfmk_archivedFavoritesList(forms));
        if (again.size() != forms.size())
            std::abort();
        for (qsizetype i = 0; i < forms.size(); ++i) {
            if (again.at(i).bookmarkData != forms.at(i).bookmarkData)
                std::abort();
        }
    }
    // Resolving reads only what the bookmarks name; a bookmark that resolves gives a file URL.
    for (const QUrl &url : lhfmk_resolvedFavoriteURLs(bytes)) {
        if (!url.isLocalFile())
            std::abort();
    }
    return 0;
}
