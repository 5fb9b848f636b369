/*
 * Builds the per-item outcomes of a batch rename and numbers new names that repeat. The factory
 * methods all end in resultForOriginalItem; a failure carries a null name plus a text, and that
 * null name is what later keeps it out of the duplicate pass. The pass groups results by name and
 * puts names held once ahead of the shared ones, so its output order can differ from its input
 * order.
 */
#include "LHRenamedFileInBatchPreparedResult.h"

#include "LHBatchRenameNameParts_p.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QHash>

namespace {

QString batchRenameUnexpectedErrorText()
{
    return LHFMAK_LocalizedString(QStringLiteral("An unexpected error occurred."));
}

} // namespace

LHRenamedFileInBatchPreparedResult::LHRenamedFileInBatchPreparedResult(
    const LHFileURLImageBrowserItemPtr &originalItem, const QString &renamedItemName,
    const QString &error, bool hideFileExtensionOnRename)
    : _originalItem(originalItem)
    , _renamedItemName(renamedItemName)
    , _error(error)
    , _shouldHideFileExtensionOnRename(hideFileExtensionOnRename)
{ }

LHRenamedFileInBatchPreparedResultPtr LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
    const LHFileURLImageBrowserItemPtr &originalItem, const QString &renamedItemName,
    const QString &error, bool hideFileExtensionOnRename)
{
    return std::make_shared<LHRenamedFileInBatchPreparedResult>(originalItem, renamedItemName,
                                                                error, hideFileExtensionOnRename);
}

LHRenamedFileInBatchPreparedResultPtr
LHRenamedFileInBatchPreparedResult::unexpectedErrorResultForOriginalItem(
    const LHFileURLImageBrowserItemPtr &originalItem)
{
    return resultForOriginalItem(originalItem, QString(), batchRenameUnexpectedErrorText(), false);
}

LHRenamedFileInBatchPreparedResultPtr
LHRenamedFileInBatchPreparedResult::errorResultForOriginalItem(
    const LHFileURLImageBrowserItemPtr &originalItem, const QString &error)
{
    // Only a null text is replaced; an empty but non-null one is passed on unchanged.
    return resultForOriginalItem(originalItem, QString(),
                                 error.isNull() ? batchRenameUnexpectedErrorText() : error, false);
}

LHRenamedFileInBatchPreparedResultArray
LHRenamedFileInBatchPreparedResult::batchResultsByResolvingDuplicateRenamedItemNamesInResults(
    const LHRenamedFileInBatchPreparedResultArray &results)
{
    // One pass to group by exact name, keeping each name's first appearance and input order.
    QList<QString> distinctNames;
    QHash<QString, LHRenamedFileInBatchPreparedResultArray> resultsByName;
    for (const auto &result : results) {
        // Null, not empty, marks a missing name: failures stop here, while an empty non-null name
        // would still form a group.
        if (!result || result->renamedItemName().isNull())
            continue;
        auto it = resultsByName.find(result->renamedItemName());
        if (it == resultsByName.end()) {
            distinctNames.append(result->renamedItemName());
            it = resultsByName.insert(result->renamedItemName(), {});
        }
        it->append(result);
    }

    LHRenamedFileInBatchPreparedResultArray singles;
    LHRenamedFileInBatchPreparedResultArray groups;
    // Walking distinctNames rather than the hash keeps the output order stable, since QHash
    // iterates in no defined order. Each name here has at least one holder.
    for (const QString &name : std::as_const(distinctNames)) {
        const auto &holders = resultsByName[name];
        if (holders.size() == 1) {
            singles.append(holders.first());
            continue;
        }
        const LHBatchRenameNameParts parts = lhbr_splitName(name);
        groups.append(holders.first());
        for (qsizetype k = 1; k < holders.size(); ++k) {
            const auto &holder = holders.at(k);
            // The first holder keeps the plain name and k counts from zero, so k = 1 gives "Trip
            // 2". arg() applies to the literal alone, so a "%1" inside the item's own name stays
            // as it is.
            QString numbered = parts.base + QStringLiteral(" %1").arg(k + 1);
            if (!parts.extension.isEmpty())
                numbered += QLatin1Char('.') + parts.extension;
            // A new object carries the numbered name; the caller's shared result is not changed.
            groups.append(resultForOriginalItem(holder->originalItem(), numbered, holder->error(),
                                                holder->shouldHideFileExtensionOnRename()));
        }
    }
    return singles + groups;
}
