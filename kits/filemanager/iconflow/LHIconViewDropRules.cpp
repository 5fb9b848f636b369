#include "LHIconViewDropRules.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString dropRulesCleanPath(const QUrl &url)
{
    return QDir::cleanPath(platform::localPathWithoutTrailingSlashes(url));
}

} // namespace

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
    const QString target = dropRulesCleanPath(destination);
    return std::any_of(dragged.begin(), dragged.end(), [&](const QUrl &url) {
        const QString item = dropRulesCleanPath(url);
        if (item.isEmpty())
            return false;
        if (target == item)
            return true;
        const QString prefix = item.endsWith(QLatin1Char('/')) ? item : item + QLatin1Char('/');
        return target.startsWith(prefix);
    });
}

QList<QUrl> lhfm_validatedDropURLs(const QUrl &directory, const QList<QUrl> &proposed)
{
    if (lhfm_isDestinationInsideDraggedItems(directory, proposed))
        return {};
    const QString folder = dropRulesCleanPath(directory);
    QList<QUrl> result;
    for (const QUrl &url : proposed) {
        if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            continue;
        const QString path = dropRulesCleanPath(url);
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
