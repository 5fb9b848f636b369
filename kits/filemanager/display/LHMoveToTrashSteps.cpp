/*
 * Moves a list of items to the trash one by one and sorts each result by its error. The outcome
 * tells the view which rows to drop and which items to report, and the second function turns the
 * latter into a single alert. Undo is registered only for a complete success, since one group has
 * to bring back the whole move.
 */
#include "LHMoveToTrashSteps.h"

#include "LHBaseDirectoryDisplayViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"

#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"

LHMoveToTrashOutcome lhfm_moveURLsToTheTrash(LHBaseDirectoryDisplayViewController *controller,
                                             const QList<QUrl> &urls)
{
    LHMoveToTrashOutcome outcome;
    if (!controller || urls.isEmpty())
        return outcome;
    QList<QUrl> trashedURLs;
    QList<QUrl> trashURLs;
    QList<QUrl> unsupportedURLs;
    bool failed = false;
    // Items are trashed as they are: marking one visible first would rename a dot file or edit
    // its folder's ".hidden" list.
    for (const QUrl &url : urls) {
        // A fresh error for each item keeps an earlier failure from being counted against the next
        // one.
        platform::Error error;
        const QString trashed =
            platform::Trash::trashItem(platform::localPathWithoutTrailingSlashes(url), &error);
        if (!error) {
            outcome.removedURLs.append(url);
            trashedURLs.append(url);
            // The error decides success, not the returned path. An item trashed without a known
            // path leaves trashURLs shorter than trashedURLs, which rules out undo below.
            if (!trashed.isEmpty())
                trashURLs.append(QUrl::fromLocalFile(trashed));
            outcome.trashedSomething = true;
            continue;
        }
        failed = true;
        // Unsupported items are not put in outcome.stayed; the controller deals with them. A
        // missing item counts as removed but still sets failed, so two trashed items and one
        // missing give no undo group.
        if (error.code() == platform::FeatureUnsupportedError)
            unsupportedURLs.append(url);
        else if (error.code() == platform::FileNoSuchFileError)
            outcome.removedURLs.append(url);
        else
            outcome.stayed.append({url, error});
    }
    if (!unsupportedURLs.isEmpty()) {
        // The callback writes to the local outcome by reference, so it may run only before this
        // function returns.
        controller->handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
            unsupportedURLs,
            [&outcome](const QList<QUrl> &deleted) { outcome.removedURLs.append(deleted); });
    } else if (!trashedURLs.isEmpty() && trashedURLs.size() == trashURLs.size() && !failed &&
               controller->fileManagementUndoManager()) {
        LHFileManagementUndoActionMoveToTrashList actions;
        // Equal sizes make the pairing by index valid, as each trashed item added at most one
        // trash URL.
        for (qsizetype i = 0; i < trashedURLs.size(); ++i)
            actions.append(LHFileManagementUndoActionMoveToTrash::moveToTrashActionWithSourceURL(
                trashedURLs.at(i), trashURLs.at(i), true));
        controller->registerFileManagementUndoActionMoveToTrashGroup(
            std::make_shared<LHFileManagementUndoActionMoveToTrashGroup>(actions));
    }
    if (outcome.trashedSomething)
        controller->moveToTrashSound().play();
    return outcome;
}

void lhfm_reportItemsThatStayedOutOfTheTrash(LHBaseDirectoryDisplayViewController *controller,
                                             const QList<std::pair<QUrl, platform::Error>> &stayed)
{
    if (!controller || stayed.isEmpty())
        return;
    platform::beep();
    QString text;
    for (const auto &[url, error] : stayed) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        // Both values are filled in by one arg() call, so a "%2" inside a path is not mistaken for
        // the second placeholder.
        text += QStringLiteral("%1: %2").arg(platform::localPathWithoutTrailingSlashes(url),
                                             error.localizedDescription());
    }
    controller->showAlertWithTitleInformativeText(
        stayed.size() == 1
            ? LHFMAK_LocalizedString(QStringLiteral("This item could not be moved to the Trash."))
            : LHFMAK_LocalizedString(
                  QStringLiteral("These items could not be moved to the Trash.")),
        text);
}
