#include "LHBatchRenameJob_p.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "filemanager/operations/LHBatchRenameUndoActionOrganizer.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <cerrno>

namespace lhbatchrename {

namespace {

QString unexpectedErrorText()
{
    return LHFMAK_LocalizedString(QStringLiteral("An unexpected error occurred."));
}

qsizetype depthOfPath(const QString &path)
{
    return path.count(QLatin1Char('/'));
}

QString pathOrString(const QUrl &url)
{
    if (url.isEmpty())
        return QString();
    const QString path = url.toLocalFile();
    return path.isEmpty() ? url.toString() : path;
}

// Renames keep extended attributes, so the flag only changes where it differs from what the file
// had before.
void applyHiddenExtension(const QString &path, bool hide, bool hadIt)
{
    if (hide == hadIt)
        return;
    const QString name = QLatin1String(platform::FileFacts::HiddenExtensionAttribute);
    if (hide)
        platform::ExtendedAttributes::setValue(path, name, QByteArrayLiteral("1"));
    else
        platform::ExtendedAttributes::remove(path, name);
}

QUrl keepingSlashForm(const QString &path, const QUrl &like)
{
    const QUrl url = QUrl::fromLocalFile(path);
    return platform::hasTrailingSlash(like) ? platform::asFolderURL(url) : url;
}

// The current URLs of the renamed descendants and the records to keep for them, as the undo
// record must name them: a record whose folder was renamed after it is rebuilt at the folder's
// new place.
struct ResolvedDescendants
{
    QList<QUrl> currentURLs;
    QList<QPair<LHFileManagementUndoActionRenamePtr, LHFileManagementUndoActionRenamePtr>>
        replacedRecords; // old record → record to keep
};

ResolvedDescendants resolveDescendants(const QList<DescendantReference> &references,
                                       const PresentPlaces &places, bool keepUnreferenced)
{
    ResolvedDescendants resolved;
    for (const DescendantReference &reference : references) {
        if (!reference.identity.isValid()) {
            if (keepUnreferenced)
                resolved.currentURLs.append(keepingSlashForm(reference.destinationPath,
                                                             reference.record->destinationURL()));
            continue;
        }
        const QUrl current = resolveReference(reference, places);
        if (!current.isEmpty())
            resolved.currentURLs.append(current);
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
    QSet<const LHFileManagementUndoActionRename *> replaced;
    for (const auto &pair : resolved.replacedRecords)
        replaced.insert(pair.first.get());
    LHFileManagementUndoActionRenameList kept;
    kept.reserve(records.size());
    for (const auto &record : records)
        if (!replaced.contains(record.get()))
            kept.append(record);
    for (const auto &pair : resolved.replacedRecords)
        kept.append(pair.second);
    return kept;
}

} // namespace

qsizetype PresentPlaces::noteRename(const QString &oldPath, const QString &newPath)
{
    const qsizetype step = m_count++;
    m_byOldPath[oldPath].append({step, newPath});
    return step;
}

QString PresentPlaces::presentPath(const QString &path, qsizetype step) const
{
    if (m_byOldPath.isEmpty())
        return path;
    QString current = path;
    qsizetype after = step;
    // A rename keeps the depth, so the folders are walked from the deepest up, once each.
    qsizetype end = current.lastIndexOf(QLatin1Char('/'));
    while (end > 0) {
        const auto found = m_byOldPath.constFind(current.left(end));
        if (found != m_byOldPath.constEnd()) {
            const Step *next = nullptr;
            for (const Step &candidate : *found)
                if (candidate.step > after && (!next || candidate.step < next->step))
                    next = &candidate;
            if (next) {
                current = next->newPath + current.mid(end);
                end = next->newPath.size();
                after = next->step;
            }
        }
        end = current.lastIndexOf(QLatin1Char('/'), end - 1);
    }
    return current;
}

QUrl resolveReference(const DescendantReference &reference, const PresentPlaces &places)
{
    const QString present = places.presentPath(reference.destinationPath, reference.step);
    platform::FileFacts::Facts facts = platform::FileFacts::read(present);
    if (!facts.exists() || facts.identity != reference.identity)
        return QUrl();
    const QUrl url = QUrl::fromLocalFile(present);
    return facts.isDirectory() ? platform::asFolderURL(url) : url;
}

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
            entry.sourcePath =
                platform::localPathWithoutTrailingSlashes(result->originalItem()->fileURL());
        entry.depth = depthOfPath(entry.sourcePath);
        if (!entries.isEmpty() && entries.first().depth != entry.depth)
            mixedDepths = true;
        entries.append(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.depth > b.depth; });

    const QString rootPath = input.rootURL.isEmpty()
        ? QString()
        : platform::localPathWithoutTrailingSlashes(input.rootURL);
    bool anyBelowRoot = false;
    for (const Entry &entry : std::as_const(entries))
        anyBelowRoot = anyBelowRoot ||
            (!rootPath.isEmpty() && platform::parentPath(entry.sourcePath) != rootPath);
    PresentPlaces places;
    QList<DescendantReference> references;
    LHFileURLImageBrowserItemArray oldItems;
    LHFileURLImageBrowserItemArray renamedItems;
    qint64 done = 0;

    for (const Entry &entry : std::as_const(entries)) {
        const auto &result = entry.result;
        const LHFileURLImageBrowserItemPtr item = result ? result->originalItem() : nullptr;
        const QString name = result ? result->renamedItemName() : QString();
        if (!item || name.isEmpty() || entry.sourcePath.isEmpty()) {
            out.failures.append(
                LHRenamedFileInBatchPreparedResult::unexpectedErrorResultForOriginalItem(item));
            continue;
        }
        // The last guard: a name that would take the item out of its folder never reaches the
        // rename.
        if (!LHBatchRenameFilesWindowController::isValidNewFileName(name)) {
            out.failures.append(LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
                item, LHFMAK_LocalizedString(QStringLiteral("Invalid Filename"))));
            continue;
        }
        const QUrl sourceURL = item->fileURL();
        const QString folder = platform::parentPath(entry.sourcePath);
        const QString destinationPath = platform::childPath(folder, name);
        QUrl destinationURL = QUrl::fromLocalFile(destinationPath);
        if (isFileDirectory(sourceURL) && !result->isChangingFileExtension())
            destinationURL = platform::asFolderURL(destinationURL);
        const bool rootLevel = rootPath.isEmpty() || folder == rootPath;
        const platform::FileIdentity identity =
            rootLevel ? platform::FileIdentity() : platform::FileIdentity::ofItem(entry.sourcePath);

        auto record = std::make_shared<LHFileManagementUndoActionRename>(sourceURL, destinationURL);
        if (const platform::Error error =
                platform::FileOps::renameItem(entry.sourcePath, destinationPath)) {
            out.failures.append(LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
                item, error.localizedDescription()));
            continue;
        }
        // Only the renames of folders that hold renamed items need following.
        const qsizetype step =
            anyBelowRoot ? places.noteRename(entry.sourcePath, destinationPath) : 0;
        out.allRecords.append(record);
        if (rootLevel) {
            out.oldRootLevelURLs.append(sourceURL);
            out.newRootLevelURLs.append(destinationURL);
            out.topLevelRecords.append(record);
        } else {
            out.oldDescendantURLs.append(sourceURL);
            references.append({destinationPath, step, identity, record});
        }
        applyHiddenExtension(destinationPath, result->shouldHideFileExtensionOnRename(),
                             record->shouldHideFileExtension());
        if (rootLevel) {
            oldItems.append(item);
            renamedItems.append(LHFileURLImageBrowserItem::itemWithFileURL(destinationURL));
        }
        if (progress)
            progress(++done);
    }

    if (out.topLevelRecords.isEmpty())
        out.topLevelRecords =
            LHBatchRenameUndoActionOrganizer::determineTopLevelRenameActionsFromArray(
                out.allRecords);
    out.successResult = std::make_shared<LHBatchRenameSuccessResult>(oldItems, renamedItems);

    const ResolvedDescendants resolved = resolveDescendants(references, places, true);
    out.currentDescendantURLs = resolved.currentURLs;
    std::stable_sort(out.currentDescendantURLs.begin(), out.currentDescendantURLs.end(),
                     [](const QUrl &a, const QUrl &b) {
                         return LHBatchRenameUndoActionOrganizer::depthOfURL(a) <
                             LHBatchRenameUndoActionOrganizer::depthOfURL(b);
                     });
    if (!out.currentDescendantURLs.isEmpty())
        out.allRecords = withReplacedRecords(out.allRecords, resolved);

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
    const LHFileManagementUndoActionRenameList given =
        reverse ? reverse->groupRenameFileActions() : LHFileManagementUndoActionRenameList();
    entries.reserve(given.size());
    bool anyBelowRoot = false;
    for (const auto &record : given) {
        Entry entry {record, platform::localPathWithoutTrailingSlashes(record->sourceURL()),
                     platform::localPathWithoutTrailingSlashes(record->destinationURL()), 0};
        entry.depth = depthOfPath(entry.sourcePath);
        anyBelowRoot = anyBelowRoot || platform::parentPath(entry.destinationPath) != rootPath;
        entries.append(std::move(entry));
    }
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
    qint64 done = 0;

    for (const Entry &entry : std::as_const(entries)) {
        const auto &record = entry.record;
        const QString &sourcePath = entry.sourcePath;
        const QString &destinationPath = entry.destinationPath;
        const QString folder = platform::parentPath(destinationPath);
        const bool rootLevel = !rootPath.isEmpty() && folder == rootPath;
        const platform::FileIdentity identity =
            rootLevel ? platform::FileIdentity() : platform::FileIdentity::ofItem(sourcePath);
        platform::Error error;
        if (sourcePath.isEmpty() || destinationPath.isEmpty())
            error = platform::FileOps::errorForErrno(ENOENT, sourcePath,
                                                     platform::FileOps::Access::Read);
        else
            error = platform::FileOps::renameItem(sourcePath, destinationPath);
        if (!error) {
            // Only the renames of folders that hold renamed items need following.
            const qsizetype step =
                anyBelowRoot ? places.noteRename(sourcePath, destinationPath) : 0;
            // The record's flag was read from this very file when the reverse was made.
            applyHiddenExtension(destinationPath, record->shouldHideFileExtension(),
                                 record->shouldHideFileExtension());
            if (rootLevel) {
                out.oldRootLevelURLs.append(record->sourceURL());
                out.newRootLevelURLs.append(record->destinationURL());
                oldItems.append(LHFileURLImageBrowserItem::itemWithFileURL(record->sourceURL()));
                renamedItems.append(
                    LHFileURLImageBrowserItem::itemWithFileURL(record->destinationURL()));
            } else {
                out.oldDescendantURLs.append(record->sourceURL());
                if (identity.isValid())
                    references.append({destinationPath, step, identity, record});
            }
            out.anySucceeded = true;
        } else {
            out.allSucceeded = false;
            const QString description = error.localizedDescription();
            failures.append(QStringLiteral("%1\n %2 %3\n")
                                .arg(pathOrString(record->sourceURL()),
                                     LHFMAK_LocalizedString(QStringLiteral("Reason:")),
                                     description.isEmpty() ? unexpectedErrorText() : description));
        }
        if (progress)
            progress(++done);
    }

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

    for (QString &entry : failures)
        entry += QLatin1Char('\n');
    out.failureText = failures.join(QLatin1Char('\n'));

    if (!resolved.replacedRecords.isEmpty())
        out.nextStep = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
            withReplacedRecords(records, resolved), reverse->topLevelGroupRenameFileActions(),
            false);
    else
        out.nextStep = reverse;
    return out;
}

} // namespace lhbatchrename
