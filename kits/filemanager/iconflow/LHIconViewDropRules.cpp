#include "LHIconViewDropRules.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString lhfm_cleanLocalPath(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    return platform::isCleanAbsolutePath(path) ? path : QDir::cleanPath(path);
}

QString lhfm_pathInFolder(const QString &folder, const QString &path)
{
    const QStringView name = platform::lastPathComponentView(path);
    QString result;
    result.reserve(folder.size() + 1 + name.size());
    result.append(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    result.append(name);
    return result;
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
