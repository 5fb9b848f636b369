/*
 * Turns each service request into work for the shared services engine or for the controller that
 * implements the virtual methods. Moves and screenshots first need a destination folder, while
 * opening tabs and showing files first drop the URLs they cannot use. Where a request cannot go
 * on, the reply gets an error text and nothing is started. Otherwise the reply is either handed to
 * the engine along with the work or answered here once the call has returned.
 */
#include "shell/QBServicesProvider.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"

#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

namespace {

// Compared exactly, case included: "interactive" does not ask for the interactive mode.
const QLatin1String InteractiveUserData("Interactive");

void answer(const QBServicesProvider::ServiceReply &reply, const QString &error = QString())
{
    // A caller that wants no answer passes an empty reply, which must not be called.
    if (reply)
        reply(error);
}

} // namespace

QUrl QBServicesProvider::defaultRootDirectoryURLForNewTabs() const
{
    return QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs();
}

QUrl QBServicesProvider::getDestinationDirectoryForMoveServiceOrPromptError(QString *error)
{
    QUrl destination = currentDirectoryURL();
    if (destination.isEmpty())
        destination = defaultRootDirectoryURLForNewTabs();
    // Written only on failure, so a caller's string stays as it was when a folder is found; a null
    // pointer is allowed.
    if (destination.isEmpty() && error)
        *error = QBServicesText::failedToDetermineDestinationDirectory();
    return destination;
}

void QBServicesProvider::moveToQuillboxPlusService(const QList<QUrl> &urls, const QString &,
                                                   ServiceReply reply)
{
    QString error;
    const QUrl destination = getDestinationDirectoryForMoveServiceOrPromptError(&error);
    if (destination.isEmpty())
        return answer(reply, error);
    // The reply is moved away here, so this method must not answer it as well.
    QBServices::sharedServices()->runMoveToQuillboxPlusServiceWithURLs(urls, destination,
                                                                       std::move(reply));
}

void QBServicesProvider::saveScreenshotInQuillboxPlusService(const QString &userData,
                                                             ServiceReply reply)
{
    QString error;
    const QUrl destination = getDestinationDirectoryForMoveServiceOrPromptError(&error);
    if (destination.isEmpty())
        return answer(reply, error);
    QBServices::sharedServices()->runSaveScreenshotInQuillboxPlusServiceWithDestinationDirectory(
        destination, userData == InteractiveUserData, std::move(reply));
}

void QBServicesProvider::viewChecksumService(const QList<QUrl> &urls, const QString &,
                                             ServiceReply reply)
{
    // Stays empty unless the engine fills it in, and an empty text reports success.
    QString error;
    QBServices::sharedServices()->runViewChecksumServiceWithURLs(urls, &error);
    answer(reply, error);
}

void QBServicesProvider::openDirectoryInNewTabService(const QList<QUrl> &urls, const QString &,
                                                      ServiceReply reply)
{
    QList<QUrl> directories;
    // Given a folder, a plain file and an http URL, only the folder is kept; order and duplicates
    // stay as given.
    for (const QUrl &url : urls)
        if (url.isLocalFile() &&
            platform::FileFacts::readTarget(platform::localPathWithoutTrailingSlashes(url))
                .isDirectory())
            directories.append(url);
    if (directories.isEmpty())
        return answer(reply, QBServicesText::failedToDetectSourceFiles());
    performMakeNewTabServiceWithDirectories(directories, true);
    answer(reply);
}

void QBServicesProvider::showInQuillboxPlusService(const QList<QUrl> &urls, const QString &,
                                                   ServiceReply reply)
{
    // Checked before anything else, so a refused request leaves the popover as it is.
    if (inEditingSession())
        return answer(reply, QBServicesText::cannotShowWhileEditing());
    // Only items that are there can be selected: a missing one would open the nearest folder that
    // exists and select nothing.
    QList<QUrl> items;
    for (const QUrl &url : urls)
        if (url.isLocalFile() &&
            platform::FileFacts::read(platform::localPathWithoutTrailingSlashes(url)).exists())
            items.append(url);
    if (items.isEmpty())
        return answer(reply, QBServicesText::failedToDetectSourceFiles());
    // Opened only once there is something to select, and before the selection is made.
    if (!isPopoverShown())
        showPopover();
    performShowInQuillboxPlusServiceWithURLs(items);
    answer(reply);
}
