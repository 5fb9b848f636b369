/*
 * Builds the undo steps of making a folder and refuses to remove one whose entries have changed
 * since. A removal record stores the folder's modification time and compares it with the disk at
 * each validity check; a creation record needs no time, just a free destination. The promise form
 * starts with an empty destination, and receiving the folder's URL is what makes it a real step,
 * so that call has to come after the folder is on the disk.
 */
#include "LHFileManagementUndoActionCreateNewFolder.h"

#include "LHFileManagementUndoAction_p.h"
#include "platform/files/FileFacts.h"

using namespace lhfmk_undo;

std::shared_ptr<LHFileManagementUndoActionCreateNewFolder>
LHFileManagementUndoActionCreateNewFolder::newFolderActionWithDestinationURL(
    const QUrl &destinationURL, bool isCreateAction)
{
    return std::make_shared<LHFileManagementUndoActionCreateNewFolder>(destinationURL,
                                                                       isCreateAction);
}

LHFileManagementUndoActionCreateNewFolder::LHFileManagementUndoActionCreateNewFolder(
    const QUrl &destinationURL, bool isCreateAction, bool isPlaceHolder)
    : LHFileManagementUndoAction(QUrl(), destinationURL, isPlaceHolder)
    , _isCreateAction(isCreateAction)
{
    // The time is taken here and not at the first check, so the folder must already exist; built
    // too early, the record holds an invalid time and its removal is refused.
    if (!isCreateAction)
        _contentModifiedDate = readContentModifiedDate(destinationURL);
}

LHFileManagementUndoActionCreateNewFolder::LHFileManagementUndoActionCreateNewFolder(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

platform::FileTime
LHFileManagementUndoActionCreateNewFolder::readContentModifiedDate(const QUrl &url)
{
    const QString path = pathOf(url);
    // An invalid time stands for an empty path as well as for a missing item, and a removal is
    // refused for both.
    if (path.isEmpty())
        return {};
    const auto facts = platform::FileFacts::read(path);
    return facts.exists() ? facts.modificationTime : platform::FileTime();
}

QString LHFileManagementUndoActionCreateNewFolder::actionName() const
{
    return classActionName();
}

QString LHFileManagementUndoActionCreateNewFolder::classActionName()
{
    return localized("New Folder");
}

bool LHFileManagementUndoActionCreateNewFolder::isActionValid() const
{
    if (isDeadPlaceholderAction())
        return false;
    if (_isCreateAction)
        return !pathOf(destinationURL()).isEmpty() && !itemExists(destinationURL());
    // Removing a folder is offered only while nothing was added to it or taken out since it
    // was made: without a recorded time there is nothing to vouch for that.
    if (!_contentModifiedDate.isValid())
        return false;
    const platform::FileTime now = readContentModifiedDate(destinationURL());
    // Adding or removing an entry moves a folder's modification time: recorded at 10:00, with a
    // file put in at 10:05, the folder now reads 10:05 and the removal is refused. A folder that
    // is gone reads as invalid and fails as well.
    return now.isValid() && now == _contentModifiedDate;
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionCreateNewFolder::reverseAction()
{
    // Reversing a creation record reads the folder's time during this call, so the folder has to
    // be made first. The source URL is not passed on.
    return newFolderActionWithDestinationURL(destinationURL(), !_isCreateAction);
}

bool LHFileManagementUndoActionCreateNewFolder::isEqual(
    const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *folder = dynamic_cast<const LHFileManagementUndoActionCreateNewFolder *>(&other);
    // The recorded time is not compared, so records of the same folder and direction are equal
    // even when they saw it at different moments.
    return folder && folder->destinationURL() == destinationURL() &&
        folder->isCreateAction() == isCreateAction() &&
        folder->isDeadPlaceholderAction() == isDeadPlaceholderAction();
}

size_t LHFileManagementUndoActionCreateNewFolder::hash() const
{
    return qHash(
        QStringLiteral("%1 Create: %2").arg(destinationURL().toString(), yesNo(isCreateAction())));
}

QString LHFileManagementUndoActionCreateNewFolder::description() const
{
    return QStringLiteral("Create new folder action at %1").arg(destinationURL().toString());
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionCreateNewFolder::makePlaceholder(const QUrl &sourceURL,
                                                           const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionCreateNewFolder>(sourceURL, destinationURL,
                                                                       true);
}

// New-folder promise

std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise>
LHFileManagementUndoActionCreateNewFolderPromise::makePromise()
{
    // The form with two URLs leaves the direction at its default, removal, and reads nothing from
    // the disk.
    return std::make_shared<LHFileManagementUndoActionCreateNewFolderPromise>(QUrl(), QUrl(),
                                                                              false);
}

std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise>
LHFileManagementUndoActionCreateNewFolderPromise::_makePromiseForCreateAction()
{
    auto promise = makePromise();
    promise->setIsCreateAction(true);
    return promise;
}

LHFileManagementUndoActionCreateNewFolderPromise::LHFileManagementUndoActionCreateNewFolderPromise(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoActionCreateNewFolder(sourceURL, destinationURL, isPlaceHolder)
{ }

void LHFileManagementUndoActionCreateNewFolderPromise::turnPromiseIntoRealActionWithDestinationURL(
    const QUrl &destinationURL)
{
    const platform::FileTime date = readContentModifiedDate(destinationURL);
    // A time that cannot be read does not wipe one set earlier through setContentModifiedDate.
    if (date.isValid())
        setContentModifiedDate(date);
    // Ends the promise, since isPromise looks at nothing but the destination. An empty URL leaves
    // it a promise, and a second call points the record at the new URL.
    setDestinationURL(destinationURL);
}

bool LHFileManagementUndoActionCreateNewFolderPromise::isActionValid() const
{
    return !isPromise() && LHFileManagementUndoActionCreateNewFolder::isActionValid();
}

bool LHFileManagementUndoActionCreateNewFolderPromise::isPromise() const
{
    return destinationURL().isEmpty();
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionCreateNewFolderPromise::makePlaceholder(const QUrl &sourceURL,
                                                                  const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionCreateNewFolderPromise>(sourceURL,
                                                                              destinationURL, true);
}
