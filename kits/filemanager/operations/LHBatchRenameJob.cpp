/*
 * Carries out a batch rename on disk, and reverses one, gathering the URLs, failures, browser
 * items and undo records to report. runRenameJob and runUndoJob share one shape: entries are
 * sorted deepest first, the calling thread renames them through platform::FileOps::renameItems,
 * and a Finisher thread does the bookkeeping for each outcome. A renamed item below the root may
 * move again when a folder above it is renamed later, so its final place is unknown at first.
 * PresentPlaces therefore logs the renames, and once the Finisher is closed the noted references
 * are resolved to present URLs and their records rebuilt there. Nothing the Finisher fills may be
 * read before that close.
 */
#include "LHBatchRenameJob_p.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "filemanager/operations/LHBatchRenameUndoActionOrganizer.h"
#include "filemanager/operations/LHFileRenameOperation.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lhbatchrename {

namespace {

QString unexpectedErrorText()
{
    return LHFMAK_LocalizedString(QStringLiteral("An unexpected error occurred."));
}

// Counts slashes, so "/r/a" is 2 and "/r/a/x" is 3. The path must have no trailing slash, or a
// folder would count as one level deeper than it is; an empty path gives 0.
qsizetype depthOfPath(const QString &path)
{
    return path.count(QLatin1Char('/'));
}

// The item's local path without trailing slashes; a local item holds it already, and reading it
// from the URL again costs more than the rest of an entry.
QString localPathOf(const LHFileURLImageBrowserItem &item)
{
    return item.isLocalFileURL() ? item.factsPath()
                                 : platform::localPathWithoutTrailingSlashes(item.fileURL());
}

// parentPath() of a path without trailing slashes, as a view into it: no copy per item.
QStringView folderOf(const QString &path)
{
    // "/r/x" gives "/r" and "/x" gives "/", while "/" itself and a path without a slash give an
    // empty view. The view points into `path`, so it must not outlive that string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return {};
    // Cutting at the last slash can leave another one behind: "/r//x" is cut to "/r/", which has
    // to become "/r" to compare equal to a root path.
    return platform::pathWithoutTrailingSlashesView(
        QStringView(path).first(slash == 0 ? 1 : slash));
}

// `name` beside the item at `path`: in the same folder.
QString siblingPath(const QString &path, const QString &name)
{
    // The name is appended unchecked; runRenameJob calls this only after isValidNewFileName has
    // accepted the name.
    const QStringView folder = folderOf(path);
    QString sibling;
    sibling.reserve(folder.size() + 1 + name.size());
    sibling.append(folder);
    // The root folder already ends in its slash, so renaming "/x" to "y" gives "/y" and not "//y".
    if (folder != u"/")
        sibling.append(QLatin1Char('/'));
    sibling.append(name);
    return sibling;
}

// Text for failure messages: the local path where there is one, else the whole URL, and a null
// string for an empty URL.
QString pathOrString(const QUrl &url)
{
    if (url.isEmpty())
        return QString();
    const QString path = url.toLocalFile();
    return path.isEmpty() ? url.toString() : path;
}

// A URL's trailing slash marks a folder. Paths are handled here without it, so the form is copied
// from `like`, the URL that the path stands in for.
QUrl keepingSlashForm(const QString &path, const QUrl &like)
{
    const QUrl url = QUrl::fromLocalFile(path);
    return platform::hasTrailingSlash(like) ? platform::asFolderURL(url) : url;
}

// Runs `finish` for each item the caller has published, in order, on a thread of its own while
// the caller goes on renaming: an item's bookkeeping (its URLs, records and browser items) overlaps
// the system calls of the items after it. Only the caller touches the files.
class Finisher
{
public:
    // `finish` runs on the other thread. What it captures by reference must outlive this object,
    // and what it writes must be left alone by the caller until close() has returned.
    explicit Finisher(std::function<void(qsizetype)> finish)
        : m_finish(std::move(finish))
        , m_thread([this] { run(); })
    { }
    // Covers leaving the scope early, for example by an exception: destroying a std::thread that
    // is still joinable would end the program. After an explicit close(count) it does nothing.
    ~Finisher() { close(); }
    Finisher(const Finisher &) = delete;
    Finisher &operator=(const Finisher &) = delete;

    // The items below `count` are ready. A wake-up per item would cost more than its work, so
    // the finishing thread is woken for every few items only; close() takes the rest.
    void publish(qsizetype count)
    {
        // With 70 items the thread is woken at 32 and at 64, and close(70) hands over items 64 to
        // 69. The counts between are not even stored, so a batch of fewer than 32 items is
        // finished wholly by close().
        if (count % PublishEvery != 0)
            return;
        {
            // Taking the lock also makes the slots the caller filled before this call visible to
            // the finishing thread, which takes the same lock before it reads them.
            std::lock_guard lock(m_mutex);
            m_published = count;
        }
        m_ready.notify_one();
    }
    // Every item below `count` is ready: finishes them all before it returns.
    void close(qsizetype count)
    {
        {
            // The final count and the closed flag change under one lock, so the thread cannot see
            // the flag without the last items.
            std::lock_guard lock(m_mutex);
            m_published = count;
            m_closed = true;
        }
        m_ready.notify_one();
        // The join makes all that `finish` wrote visible to the caller. The test lets a second
        // call pass without effect.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr qsizetype PublishEvery = 32;

    void close()
    {
        // Reading m_published without the lock is sound here because the finishing thread never
        // writes it; the calling thread does.
        if (m_thread.joinable())
            close(m_published);
    }
    void run()
    {
        qsizetype next = 0;
        for (;;) {
            std::unique_lock lock(m_mutex);
            // The condition is tested before sleeping, so a wake-up sent while the thread was busy
            // is not lost. m_closed ends the wait even with no items left, as in an empty batch.
            m_ready.wait(lock, [&] { return m_published > next || m_closed; });
            const qsizetype until = m_published;
            const bool closed = m_closed;
            // The bookkeeping runs unlocked, so publish() does not hold up the next rename while
            // items are being finished.
            lock.unlock();
            while (next < until)
                m_finish(next++);
            // `closed` was read together with `until`, so every item below the final count has
            // been finished by now.
            if (closed)
                return;
        }
    }

    std::function<void(qsizetype)> m_finish;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // A count, not an index: the items 0 to m_published - 1 may be finished. Guarded by m_mutex
    // while both threads run.
    qsizetype m_published = 0;
    bool m_closed = false;
    std::thread m_thread; // last: it starts once the rest is there
};

// The current URLs of the renamed descendants and the records to keep for them, as the undo
// record must name them: a record whose folder was renamed after it is rebuilt at the folder's
// new place.
struct ResolvedDescendants
{
    // Can be shorter than the list of references, since an item no longer found at its expected
    // place is left out.
    QList<QUrl> currentURLs;
    QList<QPair<LHFileManagementUndoActionRenamePtr, LHFileManagementUndoActionRenamePtr>>
        replacedRecords; // old record → record to keep
};

// Call it once all renames are done, as it reads the files at their final places.
// `keepUnreferenced` decides whether a reference without a valid identity still yields a URL;
// runUndoJob passes false and never adds such a reference.
ResolvedDescendants resolveDescendants(const QList<DescendantReference> &references,
                                       const PresentPlaces &places, bool keepUnreferenced)
{
    ResolvedDescendants resolved;
    for (const DescendantReference &reference : references) {
        // Without an identity there is nothing to check a found file against, so the destination
        // is taken as noted and the record stays as it is.
        if (!reference.identity.isValid()) {
            if (keepUnreferenced)
                resolved.currentURLs.append(keepingSlashForm(reference.destinationPath,
                                                             reference.record->destinationURL()));
            continue;
        }
        const QUrl current = resolveReference(reference, places);
        if (!current.isEmpty())
            resolved.currentURLs.append(current);
        // An item that was not found gets its own record as replacement, so the record is not
        // lost, though withReplacedRecords moves it to the end of the list.
        resolved.replacedRecords.append(
            {reference.record,
             current.isEmpty() ? reference.record : rebuiltRecord(current, reference.record)});
    }
    return resolved;
}

// `records` without the replaced ones, then the records that stand in for them.
LHFileManagementUndoActionRenameList
withReplacedRecords(const LHFileManagementUndoActionRenameList &records,
                    const ResolvedDescendants &resolved)
{
    // Records are matched by address, not by content, so a reference must hold the very object
    // that is in `records`. Both jobs put the same shared pointer in both places.
    QSet<const LHFileManagementUndoActionRename *> replaced;
    for (const auto &pair : resolved.replacedRecords)
        replaced.insert(pair.first.get());
    LHFileManagementUndoActionRenameList kept;
    kept.reserve(records.size());
    for (const auto &record : records)
        if (!replaced.contains(record.get()))
            kept.append(record);
    // The replacements come last, whatever their place was before. runUndoJob sorts its entries by
    // depth itself, so it does not depend on this order.
    for (const auto &pair : resolved.replacedRecords)
        kept.append(pair.second);
    return kept;
}

} // namespace

// Call it after each successful rename, in the order they were made. One old path can have several
// entries, because another item may take a name that has become free and then be renamed too; the
// step tells them apart.
qsizetype PresentPlaces::noteRename(const QString &oldPath, const QString &newPath)
{
    const qsizetype step = m_count++;
    m_byOldPath[oldPath].append({step, newPath});
    return step;
}

// Follows an item renamed at `step` through the later renames of the folders above it. If "/r/a/x"
// became "/r/a/y" at step 3 and "/r/a" became "/r/c" at step 7, then ("/r/a/y", 3) gives "/r/c/y".
QString PresentPlaces::presentPath(const QString &path, qsizetype step) const
{
    if (m_byOldPath.isEmpty())
        return path;
    QString current = path;
    // Renames up to this step are ignored: they happened before the item was at this path, so they
    // concern whatever had the folder's name earlier.
    qsizetype after = step;
    // A rename keeps the depth, so the folders are walked from the deepest up, once each.
    qsizetype end = current.lastIndexOf(QLatin1Char('/'));
    // Stops at the root slash, index 0, or when there is no slash. It also keeps `end - 1` below
    // from becoming -1, which lastIndexOf would take as the last character.
    while (end > 0) {
        const auto found = m_byOldPath.constFind(current.left(end));
        if (found != m_byOldPath.constEnd()) {
            // Of the renames away from this path, the earliest one after `after` is the one that
            // moved this folder; later ones moved a folder that took the name afterwards.
            const Step *next = nullptr;
            for (const Step &candidate : *found)
                if (candidate.step > after && (!next || candidate.step < next->step))
                    next = &candidate;
            if (next) {
                current = next->newPath + current.mid(end);
                // The new folder name may differ in length, so `end` is set again to the slash
                // behind it. The search then goes on with the parent folder, and only with renames
                // later than this one.
                end = next->newPath.size();
                after = next->step;
            }
        }
        end = current.lastIndexOf(QLatin1Char('/'), end - 1);
    }
    return current;
}

// Gives the item's present URL, or an empty one if nothing is there or another file has taken the
// place. The identity must be valid; resolveDescendants sorts out the others first.
QUrl resolveReference(const DescendantReference &reference, const PresentPlaces &places)
{
    const QString present = places.presentPath(reference.destinationPath, reference.step);
    platform::FileFacts::Facts facts = platform::FileFacts::read(present);
    if (!facts.exists() || facts.identity != reference.identity)
        return QUrl();
    const QUrl url = QUrl::fromLocalFile(present);
    return facts.isDirectory() ? platform::asFolderURL(url) : url;
}

// Takes the folder from the resolved URL and both names from the old record. A record "/r/a/x" to
// "/r/a/y" whose item is now "/r/c/y" becomes "/r/c/x" to "/r/c/y", which can be reversed while
// the folder is still called "/r/c".
LHFileManagementUndoActionRenamePtr rebuiltRecord(const QUrl &resolvedURL,
                                                  const LHFileManagementUndoActionRenamePtr &record)
{
    const QString folder =
        platform::parentPath(platform::localPathWithoutTrailingSlashes(resolvedURL));
    const QString sourceName =
        platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(record->sourceURL()));
    const QString destinationName = platform::lastPathComponent(
        platform::localPathWithoutTrailingSlashes(record->destinationURL()));
    return std::make_shared<LHFileManagementUndoActionRename>(
        keepingSlashForm(platform::childPath(folder, sourceName), record->sourceURL()),
        keepingSlashForm(platform::childPath(folder, destinationName), record->destinationURL()));
}

// Accepts a null result or one without an item: the path line is then empty. A null error is
// replaced by the general text.
QString failureEntry(const LHRenamedFileInBatchPreparedResultPtr &result)
{
    const QString path = result && result->originalItem()
        ? pathOrString(result->originalItem()->fileURL())
        : QString();
    const QString error =
        result && !result->error().isNull() ? result->error() : unexpectedErrorText();
    return path + QLatin1Char('\n') + LHFMAK_LocalizedString(QStringLiteral("Reason:")) +
        QLatin1Char(' ') + error + QLatin1Char('\n');
}

// Plans first, refusing bad entries without touching the disk, then renames, then resolves the
// items below the root. `progress` may be empty; it runs on the calling thread with the number of
// items renamed so far.
RenameJobOutcome runRenameJob(const RenameJobInput &input, const ProgressHandler &progress)
{
    RenameJobOutcome out;
    LHRenamedFileInBatchPreparedResultArray results = input.results;
    if (input.dateWithoutOriginalName)
        results = LHRenamedFileInBatchPreparedResult::
            batchResultsByResolvingDuplicateRenamedItemNamesInResults(results);

    struct Entry
    {
        LHRenamedFileInBatchPreparedResultPtr result;
        QString sourcePath;
        qsizetype depth = 0;
    };
    QList<Entry> entries;
    entries.reserve(results.size());
    bool mixedDepths = false;
    for (const auto &result : results) {
        Entry entry {result, QString(), 0};
        if (result && result->originalItem())
            entry.sourcePath = localPathOf(*result->originalItem());
        entry.depth = depthOfPath(entry.sourcePath);
        // Comparing with the first entry is enough: if all depths equal the first, they equal each
        // other.
        if (!entries.isEmpty() && entries.first().depth != entry.depth)
            mixedDepths = true;
        entries.append(entry);
    }
    // Deepest first, so that "/r/a/x" is renamed while "/r/a" still has its old name; the other
    // way round its source path would be gone. Being stable, the sort keeps the given order within
    // one depth.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.depth > b.depth; });

    const QString rootPath = input.rootURL.isEmpty()
        ? QString()
        : platform::localPathWithoutTrailingSlashes(input.rootURL);
    bool anyBelowRoot = false;
    // Found before the renames start, because it decides whether they are logged in `places`. With
    // no root URL it stays false, since every item then counts as root level.
    for (const Entry &entry : std::as_const(entries))
        anyBelowRoot = anyBelowRoot ||
            (!rootPath.isEmpty() && folderOf(entry.sourcePath) != QStringView(rootPath));

    // Each entry's failure, so that the list keeps the order of the entries.
    LHRenamedFileInBatchPreparedResultArray failureOf(entries.size());
    // The renames to make, in order; the rest of each item's work waits for its outcome.
    struct Planned
    {
        // Points into `entries`, which must therefore not grow or be reordered from here on.
        const Entry *entry;
        QString destinationPath;
    };
    // Grows in step with `renames`: the index that renameItems reports is used to look up the same
    // item here.
    QList<Planned> planned;
    QList<platform::FileOps::ItemRename> renames;
    planned.reserve(entries.size());
    renames.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Entry &entry = entries.at(index);
        const auto &result = entry.result;
        const LHFileURLImageBrowserItemPtr item = result ? result->originalItem() : nullptr;
        const QString name = result ? result->renamedItemName() : QString();
        if (!item || name.isEmpty() || entry.sourcePath.isEmpty()) {
            failureOf[index] =
                LHRenamedFileInBatchPreparedResult::unexpectedErrorResultForOriginalItem(item);
            continue;
        }
        // The last guard: a name that would take the item out of its folder never reaches the
        // rename.
        if (!LHBatchRenameFilesWindowController::isValidNewFileName(name)) {
            failureOf[index] = LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
                item, LHFMAK_LocalizedString(QStringLiteral("Invalid Filename")));
            continue;
        }
        QString destinationPath = siblingPath(entry.sourcePath, name);
        renames.append({entry.sourcePath, destinationPath});
        planned.append({&entry, std::move(destinationPath)});
    }

    // Touched only by the renaming thread until the finisher is closed; the finishing thread gets
    // the step through the item's slot instead.
    PresentPlaces places;
    QList<DescendantReference> references;
    LHFileURLImageBrowserItemArray oldItems;
    LHFileURLImageBrowserItemArray renamedItems;
    // What the renaming thread learnt of each planned item, for the finishing thread.
    struct Renamed
    {
        platform::FileOps::RenameOutcome outcome;
        bool hadHiddenExtension = false;
        qsizetype step = 0;
    };
    QList<Renamed> renamedSlots(planned.size());
    // Each thread touches its own items' slots only, through a pointer that never detaches.
    Renamed *const renamedOf = renamedSlots.data();
    // Declared after everything it captures, so it is destroyed, and its thread joined, before any
    // of that goes away.
    Finisher finisher([&](qsizetype index) {
        const Entry &entry = *planned.at(index).entry;
        const QString &destinationPath = planned.at(index).destinationPath;
        const Renamed &renamed = renamedOf[index];
        const auto &result = entry.result;
        const LHFileURLImageBrowserItemPtr &item = result->originalItem();
        if (renamed.outcome.error) {
            // `index` counts planned items, not entries. If entry 1 of 3 was refused, planned item
            // 1 is entry 2, so the entry's own position is worked out from its address.
            failureOf[&entry - entries.constData()] =
                LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
                    item, renamed.outcome.error.localizedDescription());
            return;
        }
        const QUrl sourceURL = item->fileURL();
        QUrl destinationURL = QUrl::fromLocalFile(destinationPath);
        if (renamed.outcome.isDirectory && !result->isChangingFileExtension())
            destinationURL = platform::asFolderURL(destinationURL);
        const bool rootLevel =
            rootPath.isEmpty() || folderOf(entry.sourcePath) == QStringView(rootPath);
        auto record = std::make_shared<LHFileManagementUndoActionRename>(
            sourceURL, destinationURL, false, renamed.hadHiddenExtension);
        out.allRecords.append(record);
        if (rootLevel) {
            out.oldRootLevelURLs.append(sourceURL);
            out.newRootLevelURLs.append(destinationURL);
            out.topLevelRecords.append(record);
            oldItems.append(item);
            renamedItems.append(LHFileURLImageBrowserItem::itemWithFileURL(destinationURL));
        } else {
            out.oldDescendantURLs.append(sourceURL);
            // The final place is not known yet, as folders higher up are renamed later; what is
            // needed to find it afterwards is noted here.
            references.append({destinationPath, renamed.step, renamed.outcome.identity, record});
        }
    });
    qint64 done = 0;
    platform::FileOps::renameItems(
        renames,
        [&](qsizetype index, const platform::FileOps::RenameOutcome &outcome) {
            Renamed &renamed = renamedOf[index];
            // The slot must be complete before publish() below, since the finishing thread may
            // read it from then on.
            renamed.outcome = outcome;
            if (!outcome.error) {
                const Entry &entry = *planned.at(index).entry;
                const QString &destinationPath = planned.at(index).destinationPath;
                // Only the renames of folders that hold renamed items need following.
                if (anyBelowRoot)
                    renamed.step = places.noteRename(entry.sourcePath, destinationPath);
                LHFileRenameOperation::applyHiddenExtension(
                    destinationPath, entry.result->shouldHideFileExtensionOnRename(),
                    renamed.hadHiddenExtension);
                // Failed items are not counted, so the last value can be lower than the number of
                // planned items.
                if (progress)
                    progress(++done);
            }
            // Published for failures as well: the finishing thread goes through the indexes
            // without gaps and turns an error into a failure result.
            finisher.publish(index + 1);
        },
        [&](qsizetype index) {
            // The flag the item has before its rename, which takes its attributes along.
            renamedOf[index].hadHiddenExtension =
                platform::FileFacts::hasHiddenExtension(planned.at(index).entry->sourcePath);
        });
    // From here on the calling thread alone uses `out`, `failureOf` and `references`.
    finisher.close(planned.size());
    for (const auto &failure : std::as_const(failureOf))
        if (failure)
            out.failures.append(failure);

    // Happens when no item directly in the root was renamed, so the top-level records have to be
    // picked from all of them.
    if (out.topLevelRecords.isEmpty())
        out.topLevelRecords =
            LHBatchRenameUndoActionOrganizer::determineTopLevelRenameActionsFromArray(
                out.allRecords);
    out.successResult = std::make_shared<LHBatchRenameSuccessResult>(oldItems, renamedItems);

    const ResolvedDescendants resolved = resolveDescendants(references, places, true);
    out.currentDescendantURLs = resolved.currentURLs;
    // Shallowest first, while oldDescendantURLs stays deepest first and may hold more entries, so
    // the two lists must not be paired by index.
    std::stable_sort(out.currentDescendantURLs.begin(), out.currentDescendantURLs.end(),
                     [](const QUrl &a, const QUrl &b) {
                         return LHBatchRenameUndoActionOrganizer::depthOfURL(a) <
                             LHBatchRenameUndoActionOrganizer::depthOfURL(b);
                     });
    if (!out.currentDescendantURLs.isEmpty())
        out.allRecords = withReplacedRecords(out.allRecords, resolved);

    // Expansion is recommended only if the batch had items at different depths; the nesting of
    // browser items below does not ask for that.
    if (input.prepopulate && mixedDepths && !renamedItems.isEmpty() &&
        !out.currentDescendantURLs.isEmpty())
        out.successResult->setRenamedItemsRecommendingExpansionForChildSelection(
            LHBatchRenameUndoActionOrganizer::
                findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
                    renamedItems, out.currentDescendantURLs));
    if (input.prepopulate && !renamedItems.isEmpty() && !out.currentDescendantURLs.isEmpty())
        LHBatchRenameUndoActionOrganizer::organizeRenamedImageBrowserItems(
            renamedItems, out.currentDescendantURLs);
    return out;
}

// `group` names what was done, not what to do, and must not be null. For a group "x" to "y" the
// reverse, "y" to "x", is carried out and becomes nextStep; passing that in later renames "x" to
// "y" again, so undo and redo share this job.
UndoJobOutcome runUndoJob(const LHFileManagementUndoActionRenameFilesGroupPtr &group,
                          const QUrl &rootURL, bool prepopulate, const ProgressHandler &progress)
{
    UndoJobOutcome out;
    const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
        group->reverseAction());
    const QString rootPath =
        rootURL.isEmpty() ? QString() : platform::localPathWithoutTrailingSlashes(rootURL);
    struct Entry
    {
        LHFileManagementUndoActionRenamePtr record;
        QString sourcePath;
        QString destinationPath;
        qsizetype depth = 0;
    };
    QList<Entry> entries;
    // If the reverse is not a rename group, the list is empty, nothing is renamed and nextStep is
    // null.
    const LHFileManagementUndoActionRenameList given =
        reverse ? reverse->groupRenameFileActions() : LHFileManagementUndoActionRenameList();
    entries.reserve(given.size());
    bool anyBelowRoot = false;
    for (const auto &record : given) {
        Entry entry {record, platform::localPathWithoutTrailingSlashes(record->sourceURL()),
                     platform::localPathWithoutTrailingSlashes(record->destinationURL()), 0};
        entry.depth = depthOfPath(entry.sourcePath);
        anyBelowRoot = anyBelowRoot || folderOf(entry.destinationPath) != QStringView(rootPath);
        entries.append(std::move(entry));
    }
    // Deepest sources first here too: with "/r/c/y" to "/r/c/x" and "/r/c" to "/r/a", the file
    // must go first, while its folder is still "/r/c".
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.depth > b.depth; });
    LHFileManagementUndoActionRenameList records;
    records.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        records.append(entry.record);
    PresentPlaces places;
    QList<DescendantReference> references;
    LHFileURLImageBrowserItemArray oldItems;
    LHFileURLImageBrowserItemArray renamedItems;
    QStringList failures;

    // What the renaming thread learnt of each entry, for the finishing thread.
    struct Renamed
    {
        platform::FileOps::RenameOutcome outcome;
        qsizetype step = 0;
    };
    QList<Renamed> renamedSlots(entries.size());
    // Each thread touches its own entries' slots only, through a pointer that never detaches.
    Renamed *const renamedOf = renamedSlots.data();
    Finisher finisher([&](qsizetype index) {
        const Entry &entry = entries.at(index);
        const Renamed &renamed = renamedOf[index];
        const auto &record = entry.record;
        if (renamed.outcome.error) {
            out.allSucceeded = false;
            const QString description = renamed.outcome.error.localizedDescription();
            failures.append(QStringLiteral("%1\n %2 %3\n")
                                .arg(pathOrString(record->sourceURL()),
                                     LHFMAK_LocalizedString(QStringLiteral("Reason:")),
                                     description.isEmpty() ? unexpectedErrorText() : description));
            return;
        }
        // With no root URL nothing is root level here, the reverse of runRenameJob: all items are
        // then handled as descendants and followed through `places`.
        const bool rootLevel =
            !rootPath.isEmpty() && folderOf(entry.destinationPath) == QStringView(rootPath);
        if (rootLevel) {
            out.oldRootLevelURLs.append(record->sourceURL());
            out.newRootLevelURLs.append(record->destinationURL());
            oldItems.append(LHFileURLImageBrowserItem::itemWithFileURL(record->sourceURL()));
            renamedItems.append(
                LHFileURLImageBrowserItem::itemWithFileURL(record->destinationURL()));
        } else {
            out.oldDescendantURLs.append(record->sourceURL());
            // Without an identity the item could not be recognised later, so it adds no current
            // URL, though its old URL is listed.
            if (renamed.outcome.identity.isValid())
                references.append(
                    {entry.destinationPath, renamed.step, renamed.outcome.identity, record});
        }
        out.anySucceeded = true;
    });

    // Each entry's rename, made in order; an entry without both paths fails without one.
    qint64 done = 0;
    // Must be called with the indexes 0, 1, 2 and so on without gaps, because publish(index + 1)
    // declares all entries up to this one ready.
    const auto renamedEntry = [&](qsizetype index,
                                  const platform::FileOps::RenameOutcome &outcome) {
        const Entry &entry = entries.at(index);
        Renamed &renamed = renamedOf[index];
        renamed.outcome = outcome;
        if (!outcome.error) {
            // Only the renames of folders that hold renamed items need following.
            if (anyBelowRoot)
                renamed.step = places.noteRename(entry.sourcePath, entry.destinationPath);
            // The record's flag was read from this very file when the reverse was made.
            LHFileRenameOperation::applyHiddenExtension(entry.destinationPath,
                                                        entry.record->shouldHideFileExtension(),
                                                        entry.record->shouldHideFileExtension());
        }
        // Counts failed entries too, so the last value equals the number of entries.
        if (progress)
            progress(++done);
        finisher.publish(index + 1);
    };
    QList<platform::FileOps::ItemRename> renames;
    // The entry index of each item in `renames`. If entry 2 of 0 to 3 lacks a path, the first run
    // covers 0 and 1, and the second has entry 3 at position 0.
    QList<qsizetype> renamed;
    renames.reserve(entries.size());
    renamed.reserve(entries.size());
    // Both lists are emptied together, so the next run starts at position 0 again with matching
    // indexes.
    const auto renameAll = [&] {
        platform::FileOps::renameItems(
            renames, [&](qsizetype index, const platform::FileOps::RenameOutcome &outcome) {
                renamedEntry(renamed.at(index), outcome);
            });
        renames.clear();
        renamed.clear();
    };
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Entry &entry = entries.at(index);
        if (!entry.sourcePath.isEmpty() && !entry.destinationPath.isEmpty()) {
            renames.append({entry.sourcePath, entry.destinationPath});
            renamed.append(index);
            continue;
        }
        // The renames before it come first, so that the outcomes keep the entries' order.
        renameAll();
        // A made-up "no such file" outcome sends the entry down the same way as a real failure,
        // with its progress step and failure text.
        platform::FileOps::RenameOutcome missing;
        missing.error = platform::FileOps::errorForErrno(ENOENT, entry.sourcePath,
                                                         platform::FileOps::Access::Read);
        renamedEntry(index, missing);
    }
    renameAll();
    finisher.close(entries.size());

    const ResolvedDescendants resolved = resolveDescendants(references, places, false);
    out.currentDescendantURLs = resolved.currentURLs;
    out.successResult = std::make_shared<LHBatchRenameSuccessResult>(oldItems, renamedItems);
    if (prepopulate && !out.currentDescendantURLs.isEmpty() && !renamedItems.isEmpty()) {
        LHBatchRenameUndoActionOrganizer::organizeRenamedImageBrowserItems(
            renamedItems, out.currentDescendantURLs);
        out.successResult->setRenamedItemsRecommendingExpansionForChildSelection(
            LHBatchRenameUndoActionOrganizer::
                findParentLevelRenamedItemsRecommendingAutoExpansionForChildRenamedItemsAutoSelection(
                    renamedItems, out.currentDescendantURLs));
    }

    // Each entry already ends in a newline; with this one and the joining one, two blank lines
    // separate the entries.
    for (QString &entry : failures)
        entry += QLatin1Char('\n');
    out.failureText = failures.join(QLatin1Char('\n'));

    // The reverse was made before the renames, so its records below a renamed folder name old
    // places; the rebuilt ones take over. A filled list also implies that `reverse` is not null,
    // as the references come from its records.
    if (!resolved.replacedRecords.isEmpty())
        out.nextStep = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
            withReplacedRecords(records, resolved), reverse->topLevelGroupRenameFileActions(),
            false);
    else
        out.nextStep = reverse;
    return out;
}

} // namespace lhbatchrename
