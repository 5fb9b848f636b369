#include "LHDropRules.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileURLs.h"
#include "platform/files/Paths.h"

#include <QDir>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <thread>

QString lhfm_cleanLocalPath(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    return platform::isCleanAbsolutePath(path) ? path : QDir::cleanPath(path);
}

QString lhfm_pathInFolder(const QString &folder, const QString &path)
{
    return platform::pathInFolder(folder, path);
}

namespace {

// From this many items on (a drop of a large selection) the second half of the moves is made on a
// thread of its own.
constexpr qsizetype ParallelMovesFrom = 2048;

// The moves into `folder` of the `count` items whose clean paths `sourceAt(i)` gives.
template<typename SourceAt>
QList<platform::FileOps::ItemRename> movesIntoFolder(qsizetype count, const QString &folder,
                                                     const SourceAt &sourceAt)
{
    const auto make = [&sourceAt, &folder](QList<platform::FileOps::ItemRename> &moves,
                                           qsizetype from, qsizetype to) {
        moves.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            QString source = sourceAt(i);
            QString into = lhfm_pathInFolder(folder, source);
            moves.append({std::move(source), std::move(into)});
        }
    };
    const qsizetype half = count >= ParallelMovesFrom ? count / 2 : count;
    QList<platform::FileOps::ItemRename> second;
    std::thread helper;
    if (half < count)
        helper = std::thread([&] { make(second, half, count); });
    // Room for both halves from the start, so that the second joins without the list moving.
    QList<platform::FileOps::ItemRename> moves;
    moves.reserve(count);
    make(moves, 0, half);
    if (helper.joinable()) {
        helper.join();
        moves.append(std::move(second));
    }
    return moves;
}

// `item` is `target` or a folder holding it, by whole path components ("/" ends in its slash).
bool isSameOrInside(const QString &target, const QString &item)
{
    if (item.isEmpty() || !target.startsWith(item))
        return false;
    return target.size() == item.size() || item.endsWith(QLatin1Char('/')) ||
        target.at(item.size()) == QLatin1Char('/');
}

} // namespace

QList<platform::FileOps::ItemRename> lhfm_movesIntoFolder(const QList<QUrl> &urls,
                                                          const QString &folder)
{
    return movesIntoFolder(urls.size(), folder,
                           [&urls](qsizetype i) { return lhfm_cleanLocalPath(urls.at(i)); });
}

QList<platform::FileOps::ItemRename> lhfm_movesIntoFolder(const QStringList &cleanPaths,
                                                          const QString &folder)
{
    return movesIntoFolder(cleanPaths.size(), folder,
                           [&cleanPaths](qsizetype i) { return cleanPaths.at(i); });
}

bool lhfm_doAllMovesLeaveTheirFolder(const QList<platform::FileOps::ItemRename> &moves,
                                     const QString &folder)
{
    // Read as views of the clean paths at hand: a drop checks thousands.
    return std::none_of(moves.begin(), moves.end(), [&folder](const auto &move) {
        const QString &source = move.source;
        if (source.isEmpty())
            return true;
        const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
        return QStringView(source).left(std::max<qsizetype>(slash, 1)) == folder;
    });
}

bool lhfm_wasGoneBeforeItsMove(const platform::FileOps::RenameOutcome &outcome)
{
    return outcome.error && !outcome.identity.isValid() &&
        outcome.error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError);
}

namespace {

// The records of `count` moved items, `destinationAt(i)` giving the path each one went to.
template<typename DestinationAt>
std::future<LHMovedItemRecords> movedItemRecordsInBackground(const QList<QUrl> &sources,
                                                             qsizetype count,
                                                             DestinationAt destinationAt)
{
    return std::async(std::launch::async, [sources, count, destinationAt] {
        // The renames it runs beside should not wait for it, but the main thread waits for its
        // records: a batch thread keeps its fair share of a busy machine (an idle-class thread
        // could starve there and stall the main thread for seconds).
        const sched_param batch {};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        LHMovedItemRecords records;
        const qsizetype made = std::min(sources.size(), count);
        records.arrivals.reserve(made);
        records.undoActions.reserve(made);
        for (qsizetype i = 0; i < made; ++i) {
            records.arrivals.append(platform::fileURLFromLocalPath(destinationAt(i)));
            // The item's hidden-extension mark goes along with it: nothing is read at its path.
            records.undoActions.append(std::make_shared<LHFileManagementUndoActionRename>(
                sources.at(i), records.arrivals.constLast(), false, false));
        }
        return records;
    });
}

} // namespace

std::future<LHMovedItemRecords>
lhfm_movedItemRecordsInBackground(const QList<QUrl> &sources,
                                  const QList<platform::FileOps::ItemRename> &moves)
{
    return movedItemRecordsInBackground(sources, moves.size(),
                                        [moves](qsizetype i) { return moves.at(i).destination; });
}

std::future<LHMovedItemRecords> lhfm_movedItemRecordsInBackground(const QList<QUrl> &sources,
                                                                  const QStringList &sourcePaths,
                                                                  const QString &folder)
{
    return movedItemRecordsInBackground(sources, sourcePaths.size(),
                                        [sourcePaths, folder](qsizetype i) {
                                            return lhfm_pathInFolder(folder, sourcePaths.at(i));
                                        });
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
        return isSameOrInside(target, lhfm_cleanLocalPath(url));
    });
}

bool lhfm_isPathInsideDraggedPaths(const QString &target, const QStringList &draggedPaths)
{
    return std::any_of(draggedPaths.begin(), draggedPaths.end(),
                       [&](const QString &item) { return isSameOrInside(target, item); });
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
        if (!platform::FileFacts::read(path).exists())
            continue;
        if (platform::parentPath(path) == folder)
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
