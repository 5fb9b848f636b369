// The file actions the base performs itself, the enabling of items, and the dialogs that the
// views and drag handlers share.
#include "LHBaseDirectoryDisplayViewController.h"
#include "LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"

#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/WorkspaceExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMoveInDraggingContentsAsFiles.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Error.h"
#include "platform/text/RichTextCodec.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

QString displayedItemName(const QUrl &url)
{
    return platform::lastPathComponent(url.path());
}

int runFloatingAlert(platform::Alert &alert)
{
    alert.setFloating(true);
    return alert.runModal();
}

} // namespace

// ---- Actions --------------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::performPasteFilesOperation(QObject *)
{
    const QUrl directory = directoryToPasteFilesIn();
    if (directory.isEmpty())
        return;
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs(filesURLsAvailableForPaste(), directory,
                                 fileManagementUndoManager(),
                                 filemanagerViewControllerContextToken());
}

void LHBaseDirectoryDisplayViewController::paste(QObject *sender)
{
    performPasteFilesOperation(sender);
}

void LHBaseDirectoryDisplayViewController::moveFilesOnPasteboardToCurrentDirectory(QObject *)
{
    const QList<QUrl> urls = filesURLsAvailableForPaste();
    const QUrl directory = directoryToPasteFilesIn();
    if (urls.isEmpty() || directory.isEmpty()) {
        platform::beep();
        return;
    }
    const QList<QUrl> valid =
        LHMovesFilesInBackgroundProgressWindowController::gatherValidatedDropURLsForDropInDirectory(
            directory, urls);
    if (valid.isEmpty()) {
        platform::beep();
        return;
    }
    LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
        ->moveFilesAtURLsToDirectoryFileManagementUndoManagerSenderContextTokenWritesMovedURLsOnPboard(
            valid, directory, fileManagementUndoManager(), filemanagerViewControllerContextToken(),
            true);
}

void LHBaseDirectoryDisplayViewController::createNewDirectoryWithFileURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    const QUrl directory = directoryToPasteFilesIn();
    if (directory.isEmpty()) {
        platform::beep();
        return;
    }
    LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
        ->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
            directory, urls, fileManagementUndoManager(), filemanagerViewControllerContextToken());
}

void LHBaseDirectoryDisplayViewController::compressFilesAtURLs(const QList<QUrl> &urls)
{
    auto *zip = LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController();
    if (compressesMultipleFilesIndividually()) {
        for (const QUrl &url : urls)
            zip->compressFileAtURL(url, fileManagementUndoManager(),
                                   filemanagerViewControllerContextToken());
        return;
    }
    zip->compressFilesAtURLsToSingleArchive(
        urls, canCompressURLsAtDifferentDirectoryLevelsInSingleOperation(),
        fileManagementUndoManager(), filemanagerViewControllerContextToken());
}

namespace {

enum class ClipboardDocumentKind { PlainText, Markdown, RichText, RichTextDirectory };

void createDocumentFromClipboard(LHBaseDirectoryDisplayViewController *controller,
                                 ClipboardDocumentKind kind)
{
    const QUrl directory = controller->directoryToPasteFilesIn();
    if (directory.isEmpty()) {
        platform::beep();
        return;
    }
    const std::unique_ptr<QTextDocument> document =
        LHBaseDirectoryDisplayViewControllerDragAndDropHandler::attributedStringFromPasteboard(
            QGuiApplication::clipboard()->mimeData());
    if (!document)
        return;
    switch (kind) {
    case ClipboardDocumentKind::PlainText:
    case ClipboardDocumentKind::Markdown:
        saveAttributedStringAsPlainTextInDirectory(
            document->toPlainText(), directory,
            kind == ClipboardDocumentKind::Markdown ? QStringLiteral("md") : QStringLiteral("txt"),
            true, controller->fileManagementUndoManager(),
            controller->filemanagerViewControllerContextToken());
        break;
    case ClipboardDocumentKind::RichText:
    case ClipboardDocumentKind::RichTextDirectory:
        saveAttributedStringAsRichTextInDirectory(
            document.get(), directory, kind == ClipboardDocumentKind::RichTextDirectory, true,
            controller->fileManagementUndoManager(),
            controller->filemanagerViewControllerContextToken());
        break;
    }
}

} // namespace

void LHBaseDirectoryDisplayViewController::createNewTXTDocumentFromClipboardContents(QObject *)
{
    createDocumentFromClipboard(this, ClipboardDocumentKind::PlainText);
}

void LHBaseDirectoryDisplayViewController::createNewMarkdownDocumentFromClipboardContents(QObject *)
{
    createDocumentFromClipboard(this, ClipboardDocumentKind::Markdown);
}

void LHBaseDirectoryDisplayViewController::createNewRTFDocumentFromClipboardContents(QObject *)
{
    createDocumentFromClipboard(this, ClipboardDocumentKind::RichText);
}

void LHBaseDirectoryDisplayViewController::createNewRTFDirectoryDocumentFromClipboardContents(
    QObject *)
{
    createDocumentFromClipboard(this, ClipboardDocumentKind::RichTextDirectory);
}

void LHBaseDirectoryDisplayViewController::getInfoForCurrentState(QObject *sender)
{
    if (hasSelectedItems())
        getInfoForSelectedItems(sender);
    else
        getInfoForCurrentDirectory(sender);
}

void LHBaseDirectoryDisplayViewController::getInfoForCurrentDirectory(QObject *)
{
    if (_fileTree && !_fileTree->rootURL().isEmpty())
        showFinderGetInfoWindowForURL(_fileTree->rootURL());
}

void LHBaseDirectoryDisplayViewController::showAskToQuitApplicationAlert(QObject *)
{
    platform::beep();
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("Quit Application?"));
    alert.setInformativeText(QStringLiteral("Are you sure you want to quit?"));
    alert.addButtonWithTitle(QStringLiteral("Quit"));
    alert.addButtonWithTitle(QStringLiteral("Don't Quit"));
    const auto answer = [](int response) {
        if (response == platform::Alert::FirstButtonReturn)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    QWidget *view = isViewLoaded() ? this->view() : nullptr;
    QWidget *window = view ? view->window() : nullptr;
    if (window && window->isVisible())
        alert.beginSheetModalForWindow(window, answer);
    else
        answer(alert.runModal());
}

void LHBaseDirectoryDisplayViewController::goToFolderMenuItemAction(QObject *)
{
    if (delegate())
        delegate()->directoryDisplayViewControllerRequestedGoToFolderAction(this);
}

void LHBaseDirectoryDisplayViewController::openDocument(QObject *)
{
    openSelectedItems(nullptr);
}

void LHBaseDirectoryDisplayViewController::copy(QObject *)
{
    copySelectedItemsToClipboard(nullptr);
}

// ---- Dialogs --------------------------------------------------------------------------------

void LHBaseDirectoryDisplayViewController::showFileExtensionChangeWarningDialogWithOldExtension(
    const QString &oldExtension, const QString &newExtension,
    const std::function<void(bool)> &completion)
{
    platform::beep();
    // Button titles take "&" as a mnemonic marker: an extension's own is doubled.
    const auto escaped = [](QString text) {
        return text.replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    platform::Alert alert;
    if (oldExtension.isEmpty()) {
        alert.setMessageText(QStringLiteral("Are you sure you want to add a file extension?"));
        alert.addButtonWithTitle(QStringLiteral("Don't Add"));
        alert.addButtonWithTitle(QStringLiteral("Add .%1").arg(escaped(newExtension)));
    } else {
        alert.setMessageText(QStringLiteral("Are you sure you want to change the file extension?"));
        alert.addButtonWithTitle(QStringLiteral("Keep \".%1\"").arg(escaped(oldExtension)));
        alert.addButtonWithTitle(QStringLiteral("Use \".%1\"").arg(escaped(newExtension)));
    }
    alert.setInformativeText(QStringLiteral(
        "If you make this change, your document may open in a different application."));
    const int response = runFloatingAlert(alert);
    if (completion)
        completion(response != platform::Alert::FirstButtonReturn);
}

qint64 LHBaseDirectoryDisplayViewController::handleErrorWhenMovingFileFromURL(
    const QUrl &url, const QUrl &directory, const platform::Error &error)
{
    const QString itemName = displayedItemName(url);
    const QString folderName = displayedItemName(directory);
    const auto offerCopy = [&](const QString &informativeText) -> qint64 {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(QStringLiteral("File Permissions Error"));
        alert.setInformativeText(informativeText);
        alert.addButtonWithTitle(QStringLiteral("Cancel"));
        alert.addButtonWithTitle(QStringLiteral("Copy"));
        const int response = runFloatingAlert(alert);
        if (response == platform::Alert::FirstButtonReturn)
            return 2;
        if (response != platform::Alert::SecondButtonReturn)
            return 0;
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
            ->beginToCopyItemsAtURLs({url}, directory, fileManagementUndoManager(),
                                     filemanagerViewControllerContextToken());
        return 3;
    };
    const auto tellNotMoved = [&](const platform::Error &why) {
        platform::Alert alert;
        alert.setMessageText(
            QStringLiteral("“%1” could not be moved to “%2”.").arg(itemName, folderName));
        alert.setInformativeText(why.localizedDescription());
        runFloatingAlert(alert);
    };
    switch (error.code()) {
    case platform::FileReadNoPermissionError:
        platform::beep();
        showAlertWithTitleInformativeText(
            QStringLiteral("File Permissions Error"),
            QStringLiteral("The system has denied you from moving %1 into the %2. This can happen "
                           "if you try to drag in a system file. If you are certain that you want "
                           "to move this file, make sure you have proper permission to do so. You "
                           "may want to copy the file instead.")
                .arg(itemName, folderName));
        return 2;
    case platform::FileWriteNoPermissionError:
        return offerCopy(
            QStringLiteral("The system has denied you from moving %1 into the %2 directory. This "
                           "can happen if you try to drag in a system file. If you are certain "
                           "that you want to move this file, make sure you have proper permission "
                           "to do so. Do you want to copy the file instead?")
                .arg(itemName, folderName) +
            // The system's own reason after ours: it names the folder that stopped the move,
            // which may lie inside the moved item.
            (error.localizedDescription().isEmpty()
                 ? QString()
                 : QStringLiteral("\n\n") + error.localizedDescription()));
    case platform::FileWriteVolumeReadOnlyError:
        return offerCopy(QStringLiteral("Failed to move %1 to %2 because the file is on a read "
                                        "only volume. Do you want to try to copy the file instead?")
                             .arg(itemName, folderName));
    case platform::FileWriteFileExistsError: {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(QStringLiteral("A file named %1 already exists in this location. Do "
                                            "you want to replace it with the newer file you are "
                                            "moving?")
                                 .arg(itemName));
        alert.addButtonWithTitle(QStringLiteral("Stop"));
        alert.addButtonWithTitle(QStringLiteral("Replace"));
        const int response = runFloatingAlert(alert);
        if (response == platform::Alert::FirstButtonReturn)
            return 2;
        if (response != platform::Alert::SecondButtonReturn)
            return 0;
        platform::Error refusal;
        if (handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(directory, url, {},
                                                                         &refusal))
            return 1;
        // An old item that holds the moving one stays, and the user hears why.
        if (refusal)
            tellNotMoved(refusal);
        return 2;
    }
    default: {
        // Any other failure would otherwise leave a dropped item where it was without a word.
        qWarning("%s", qPrintable(error.localizedDescription()));
        platform::beep();
        tellNotMoved(error);
        return 0;
    }
    }
}

qint64 LHBaseDirectoryDisplayViewController::handleMoveToTrashUnsupportedFeatureErrorForFileAtURL(
    const QUrl &url)
{
    platform::Alert alert;
    alert.setMessageText(
        QStringLiteral("Are you sure you want to delete \"%1\"?").arg(displayedItemName(url)));
    alert.setInformativeText(
        QStringLiteral("This item will be deleted immediately. You can’t undo this action."));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("Delete"));
    alert.setAlertStyle(platform::Alert::Style::Critical);
    const int response = runFloatingAlert(alert);
    if (response == platform::Alert::FirstButtonReturn)
        return 2;
    if (response != platform::Alert::SecondButtonReturn)
        return 0;
    const platform::Error error = platform::FileOps::removeItem(url.toLocalFile());
    if (!error)
        return 1;
    platform::beep();
    platform::Alert::presentError(error);
    return 0;
}

void LHBaseDirectoryDisplayViewController::handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
    const QList<QUrl> &urls, const std::function<void(const QList<QUrl> &)> &completion)
{
    const auto complete = [&completion](const QList<QUrl> &deleted) {
        if (completion)
            completion(deleted);
    };
    if (urls.isEmpty()) {
        complete({});
        return;
    }
    if (urls.size() == 1) {
        complete(handleMoveToTrashUnsupportedFeatureErrorForFileAtURL(urls.first()) == 1
                     ? QList<QUrl> {urls.first()}
                     : QList<QUrl> {});
        return;
    }
    // Longest first, so that items inside a selected folder go before the folder.
    QList<QUrl> sorted = urls;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QUrl &a, const QUrl &b) {
        return a.toString(QUrl::FullyEncoded).size() > b.toString(QUrl::FullyEncoded).size();
    });
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("Are you sure you want to delete the %1 selected items?")
                             .arg(sorted.size()));
    alert.setInformativeText(
        QStringLiteral("%1 items will be deleted immediately. You can’t undo this action.")
            .arg(sorted.size()));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.addButtonWithTitle(QStringLiteral("Delete"));
    alert.setAlertStyle(platform::Alert::Style::Critical);
    if (runFloatingAlert(alert) != platform::Alert::SecondButtonReturn) {
        complete({});
        return;
    }
    QList<QUrl> deleted;
    QList<std::pair<QUrl, platform::Error>> errors;
    for (const QUrl &url : sorted) {
        const platform::Error error = platform::FileOps::removeItem(url.toLocalFile());
        if (error)
            errors.append({url, error});
        else
            deleted.append(url);
    }
    if (!errors.isEmpty()) {
        platform::beep();
        platform::Alert report;
        report.setAlertStyle(platform::Alert::Style::Critical);
        report.setMessageText(
            errors.size() == 1
                ? QStringLiteral("Encountered error when attempting to remove the file:")
                : QStringLiteral(
                      "Encountered errors when attempting to remove the following files:"));
        QString text;
        for (qsizetype i = 0; i < errors.size(); ++i) {
            const QUrl &url = errors.at(i).first;
            if (i > 0)
                text += QLatin1Char('\n');
            text += !url.path().isEmpty() ? url.path() : url.toString();
            const QString reason = errors.at(i).second.localizedDescription();
            text += QStringLiteral("\nReason: %1")
                        .arg(reason.isEmpty() ? QStringLiteral("An unexpected error occurred.")
                                              : reason);
            text += QLatin1Char('\n');
        }
        lhfmk_setPotentiallyLongInformativeText(report, text);
        report.runModal();
    }
    complete(deleted);
}

// ---- Services -------------------------------------------------------------------------------

QObject *
LHBaseDirectoryDisplayViewController::validRequestorForSendTypeReturnType(const QString &sendType,
                                                                          const QString &returnType)
{
    if (canShowServicesFromContextMenu() && sendType == QLatin1String("text/uri-list") &&
        returnType.isEmpty() && hasSelectedItems() && numberOfSelectedItems() <= 1000)
        return this;
    return nullptr;
}

// ---- Enabling -------------------------------------------------------------------------------

bool LHBaseDirectoryDisplayViewController::validateCreateNewTextDocumentAction() const
{
    return canCreateTextFiles() && _fileTree && _fileTree->isRootURLWritable();
}

bool LHBaseDirectoryDisplayViewController::
    validateCreateNewTextDocumentActionFromClipboardContents() const
{
    if (!validateCreateNewTextDocumentAction())
        return false;
    const QString best = LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
        bestPasteboardTypeFromDraggingPasteboard(QGuiApplication::clipboard()->mimeData());
    return !best.isEmpty() && best != QLatin1String("text/uri-list");
}

bool LHBaseDirectoryDisplayViewController::validateUserInterfaceItem(
    const platform::ValidatedUserInterfaceItem &item)
{
    return validateActionNamed(item.action());
}

bool LHBaseDirectoryDisplayViewController::validateMenuItem(QAction *item)
{
    return item && validateActionNamed(item->property("action").toString());
}

bool LHBaseDirectoryDisplayViewController::validateActionNamed(const QString &action)
{
    if (inEditingSession())
        return false;
    const bool writable = _fileTree && _fileTree->isRootURLWritable();
    const bool selection = hasSelectedItems();
    const auto is = [&action](const char *name) { return action == QLatin1String(name); };
    if (is("openDocument:") || is("copy:"))
        return selection;
    if (is("paste:") || is("moveFilesOnPasteboardToCurrentDirectory:") ||
        is("performPasteFilesOperation:"))
        return writable && hasFilesAvailableForPaste();
    if (is("moveSelectedItemsToTrash:"))
        return selection && canTrashFiles() && writable;
    if (is("makeAliasFilesForSelectedItems:"))
        return selection && canCreateAliasFiles() && writable;
    if (is("createNewUntitledDirectory:"))
        return canCreateDirectories() && writable;
    if (is("quicklookTouchbarItemAction:"))
        return selection && canShowQuicklookPreviewPanel();
    if (is("getInfoForCurrentState:"))
        return _fileTree && !_fileTree->rootURL().isEmpty();
    if (is("compressSelectedFiles:"))
        return canCompressFiles() && selection && writable;
    if (is("createNewTXTDocument:") || is("createNewRTFDocument:") ||
        is("createNewRTFDDocument:") || is("createNewMarkdownDocument:"))
        return validateCreateNewTextDocumentAction();
    if (is("createNewTXTDocumentFromClipboardContents:") ||
        is("createNewMarkdownDocumentFromClipboardContents:") ||
        is("createNewRTFDocumentFromClipboardContents:") ||
        is("createNewRTFDirectoryDocumentFromClipboardContents:"))
        return validateCreateNewTextDocumentActionFromClipboardContents();
    if (is("duplicateSelectedItems:"))
        return canDuplicateSelectedFiles() && writable && selection;
    if (is("copySelectedItemsToClipboard:") || is("copySelectedItemsAsFilePathsToClipboard:"))
        return canCopySelectedItemsToClipboard() && selection;
    if (is("renameSelectedItems:"))
        return canRenameFiles() && writable && selection;
    if (is("createNewDirectoryWithSelection:"))
        return canCreateDirectoriesWithSelection() && writable && selection;
    return true;
}
