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

// parentPath() of a path without trailing slashes, as a view into it: no copy per item.
QStringView folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return {};
    return platform::pathWithoutTrailingSlashesView(
        QStringView(path).first(slash == 0 ? 1 : slash));
}

// `name` beside the item at `path`: in the same folder.
QString siblingPath(const QString &path, const QString &name)
{
    const QStringView folder = folderOf(path);
    QString sibling;
    sibling.reserve(folder.size() + 1 + name.size());
    sibling.append(folder);
    if (folder != u"/")
        sibling.append(QLatin1Char('/'));
    sibling.append(name);
    return sibling;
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
            (!rootPath.isEmpty() && folderOf(entry.sourcePath) != QStringView(rootPath));

    // Each entry's failure, so that the list keeps the order of the entries.
    LHRenamedFileInBatchPreparedResultArray failureOf(entries.size());
    // The renames to make, in order; the rest of each item's work waits for its outcome.
    struct Planned
    {
        const Entry *entry;
        QString destinationPath;
    };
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

    PresentPlaces places;
    QList<DescendantReference> references;
    LHFileURLImageBrowserItemArray oldItems;
    LHFileURLImageBrowserItemArray renamedItems;
    qint64 done = 0;
    platform::FileOps::renameItems(
        renames, [&](qsizetype index, const platform::FileOps::RenameOutcome &renamed) {
            const Entry &entry = *planned.at(index).entry;
            const QString &destinationPath = planned.at(index).destinationPath;
            const auto &result = entry.result;
            const LHFileURLImageBrowserItemPtr &item = result->originalItem();
            if (renamed.error) {
                failureOf[&entry - entries.constData()] =
                    LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
                        item, renamed.error.localizedDescription());
                return;
            }
            const QUrl sourceURL = item->fileURL();
            QUrl destinationURL = QUrl::fromLocalFile(destinationPath);
            if (renamed.isDirectory && !result->isChangingFileExtension())
                destinationURL = platform::asFolderURL(destinationURL);
            const QStringView folder = folderOf(entry.sourcePath);
            const bool rootLevel = rootPath.isEmpty() || folder == QStringView(rootPath);
            // The rename took the item's attributes along: its flag is the one it had before.
            const bool hadHiddenExtension =
                platform::FileFacts::hasHiddenExtension(destinationPath);
            auto record = std::make_shared<LHFileManagementUndoActionRename>(
                sourceURL, destinationURL, false, hadHiddenExtension);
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
                references.append({destinationPath, step, renamed.identity, record});
            }
            applyHiddenExtension(destinationPath, result->shouldHideFileExtensionOnRename(),
                                 hadHiddenExtension);
            if (rootLevel) {
                oldItems.append(item);
                renamedItems.append(LHFileURLImageBrowserItem::itemWithFileURL(destinationURL));
            }
            if (progress)
                progress(++done);
        });
    for (const auto &failure : std::as_const(failureOf))
        if (failure)
            out.failures.append(failure);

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
        anyBelowRoot = anyBelowRoot || folderOf(entry.destinationPath) != QStringView(rootPath);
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

    // Each entry's rename, made in order; an entry without both paths fails without one.
    QList<platform::FileOps::ItemRename> renames;
    QList<const Entry *> renamed;
    renames.reserve(entries.size());
    renamed.reserve(entries.size());
    const auto finish = [&](const Entry &entry, const platform::FileOps::RenameOutcome &outcome) {
        const auto &record = entry.record;
        const QString &sourcePath = entry.sourcePath;
        const QString &destinationPath = entry.destinationPath;
        const bool rootLevel =
            !rootPath.isEmpty() && folderOf(destinationPath) == QStringView(rootPath);
        if (!outcome.error) {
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
                if (outcome.identity.isValid())
                    references.append({destinationPath, step, outcome.identity, record});
            }
            out.anySucceeded = true;
        } else {
            out.allSucceeded = false;
            const QString description = outcome.error.localizedDescription();
            failures.append(QStringLiteral("%1\n %2 %3\n")
                                .arg(pathOrString(record->sourceURL()),
                                     LHFMAK_LocalizedString(QStringLiteral("Reason:")),
                                     description.isEmpty() ? unexpectedErrorText() : description));
        }
        if (progress)
            progress(++done);
    };
    const auto renameAll = [&] {
        platform::FileOps::renameItems(
            renames, [&](qsizetype index, const platform::FileOps::RenameOutcome &outcome) {
                finish(*renamed.at(index), outcome);
            });
        renames.clear();
        renamed.clear();
    };
    for (const Entry &entry : std::as_const(entries)) {
        if (!entry.sourcePath.isEmpty() && !entry.destinationPath.isEmpty()) {
            renames.append({entry.sourcePath, entry.destinationPath});
            renamed.append(&entry);
            continue;
        }
        // The renames before it come first, so that the outcomes keep the entries' order.
        renameAll();
        platform::FileOps::RenameOutcome missing;
        missing.error = platform::FileOps::errorForErrno(ENOENT, entry.sourcePath,
                                                         platform::FileOps::Access::Read);
        finish(entry, missing);
    }
    renameAll();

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
