#include "LHIconViewDropRules.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Whether QDir::cleanPath would leave `path` as it is: absolute, with no empty, "." or ".."
// component and no trailing slash (but "/" itself).
bool isCleanAbsolutePath(QStringView path)
{
    const qsizetype size = path.size();
    if (size == 0 || path[0] != u'/')
        return false;
    if (size == 1)
        return true;
    // One pass: what follows each slash must be a name, neither empty nor "." nor "..".
    const QChar *text = path.data();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'/')
            continue;
        if (i + 1 == size || text[i + 1] == u'/')
            return false;
        if (text[i + 1] == u'.') {
            if (i + 2 == size || text[i + 2] == u'/')
                return false;
            if (text[i + 2] == u'.' && (i + 3 == size || text[i + 3] == u'/'))
                return false;
        }
    }
    return true;
}

} // namespace

QString lhfm_cleanLocalPath(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    return isCleanAbsolutePath(path) ? path : QDir::cleanPath(path);
}

QList<qsizetype> lhfm_reorderedPositions(const QList<qsizetype> &draggedPositions, qsizetype target)
{
    // Only the dragged items before the target make room by leaving.
    const auto before = std::count_if(draggedPositions.begin(), draggedPositions.end(),
                                      [target](qsizetype position) { return position < target; });
    const qsizetype first = std::max<qsizetype>(0, target - qsizetype(before));
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < draggedPositions.size(); ++i)
        positions.append(first + i);
    return positions;
}

bool lhfm_isDestinationInsideDraggedItems(const QUrl &destination, const QList<QUrl> &dragged)
{
    const QString target = lhfm_cleanLocalPath(destination);
    // Checked for every item of a drop of thousands: no prefix string is made for each.
    return std::any_of(dragged.begin(), dragged.end(), [&](const QUrl &url) {
        const QString item = lhfm_cleanLocalPath(url);
        if (item.isEmpty())
            return false;
        if (!target.startsWith(item))
            return false;
        // The same path, or a folder of it: whole components only ("/" ends in its slash).
        return target.size() == item.size() || item.endsWith(QLatin1Char('/')) ||
            target.at(item.size()) == QLatin1Char('/');
    });
}

QList<QUrl> lhfm_validatedDropURLs(const QUrl &directory, const QList<QUrl> &proposed)
{
    if (lhfm_isDestinationInsideDraggedItems(directory, proposed))
        return {};
    const QString folder = lhfm_cleanLocalPath(directory);
    QList<QUrl> result;
    for (const QUrl &url : proposed) {
        if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            continue;
        const QString path = lhfm_cleanLocalPath(url);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (QDir::cleanPath(info.absolutePath()) == folder)
            continue; // already there
        result.append(QUrl::fromLocalFile(path));
    }
    return result;
}

bool lhfm_shouldReturnAfterSprings(double keepDuration, double elapsed, bool hadStartingFolder,
                                   quint64 springCount)
{
    if (keepDuration == 9000 || !hadStartingFolder || springCount == 0)
        return false;
    return keepDuration == 0 || elapsed < keepDuration;
}
