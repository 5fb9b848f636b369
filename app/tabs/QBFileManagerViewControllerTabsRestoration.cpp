/*
 * Saves the folders of the open tabs as an archive of bookmarks in the user defaults, brings them
 * back at launch, and keeps the default folder for new tabs. Restoring runs once per object: a
 * worker queue decodes the archive, then the main thread hands the items to the delegate one by
 * one and signals the end. Adding, inserting or removing a tab raises a change count, and a save
 * is written only while that count differs from the last saved one and the stored record has been
 * examined. The default folder is a process-wide cache over its own stored bookmark, with a file
 * identity to find it after a rename.
 */
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "documents/settings/RVSettingsWindowController.h"
#include "shell/RVFileManagerUtility.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/archives/KeyedArchive.h"
#include "platform/files/Bookmark.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <dirent.h>

#include <limits>

namespace {

// The names of the folders (links to folders too) in `folder`, hidden ones included, read by their
// bytes so that a folder whose name is not UTF-8 can be found again.
QStringList folderNamesIn(const QString &folder)
{
    QStringList names;
    // A folder that cannot be opened gives an empty list, the same as a folder without subfolders.
    DIR *dir = ::opendir(platform::encodeFileName(folder).constData());
    if (!dir)
        return names;
    // The loop has no early return, so the directory handle is closed on every path past the open.
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString decoded = platform::decodeFileName(name);
        if (platform::FileFacts::readTarget(platform::childPath(folder, decoded)).isDirectory())
            names.append(decoded);
    }
    ::closedir(dir);
    return names;
}

const char *const RestoreQueueLabel = "com.qbp.restoretabsqueue";
const char *const SaveQueueLabel = "com.qbp.savetabsqueue";

// One saved tab as archived: its folder's bookmark data, or nothing when none could be made.
struct SavedTabRecord
{
    // Used for encoding only; a decoded record leaves it empty and carries the bookmark bytes
    // instead.
    QUrl url;
    std::optional<QByteArray> bookmark;
    bool damaged = false;

    static QString archiveClassName()
    {
        return QString::fromLatin1(QBDirectoryTabItemRestorationClassName);
    }
    void encodeWithCoder(platform::KeyedArchiver &coder) const
    {
        // With no bookmark data the key is left out altogether. On reading, the missing key gives
        // an undamaged record without a bookmark, which restoring then skips.
        const QByteArray data = platform::Bookmark::bookmarkDataForURL(url);
        if (!data.isEmpty())
            coder.encodeData(data, QString::fromLatin1(QBDirectoryTabItemRestorationBookmarkKey));
    }
    static std::optional<SavedTabRecord> initWithCoder(const platform::KeyedUnarchiver &coder)
    {
        SavedTabRecord record;
        const QString key = QString::fromLatin1(QBDirectoryTabItemRestorationBookmarkKey);
        if (coder.containsValueForKey(key)) {
            record.bookmark = coder.decodeDataForKey(key);
            // A bookmark field of another kind is damage, not a missing bookmark.
            record.damaged = !record.bookmark.has_value();
        }
        return record;
    }
};

struct DecodedTabs
{
    // An item that fails to decode has no entry here, so positions can shift against the saved
    // list.
    QList<QByteArray> bookmarks; // in saved order; empty data for an item without a bookmark
    bool damaged = false;
};

// Every element of the root array is decoded on its own, so one bad item does not cost the
// good ones around it.
DecodedTabs decodeTabsArchive(const QByteArray &data)
{
    // A missing or unreadable root array marks the whole record as damaged. Otherwise the result
    // holds what could be read: of three saved tabs whose second has a bookmark field of the wrong
    // kind, two bookmarks come back and the damaged flag is set.
    DecodedTabs result;
    const platform::KeyedUnarchiver unarchiver(data);
    const std::optional<QVariantList> root =
        unarchiver.decodeArrayForKey(QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    if (!root) {
        result.damaged = true;
        return result;
    }
    const QString elementKey = QStringLiteral("element");
    for (const QVariant &element : *root) {
        // The element is archived again as an array of one, so that the typed decoder sees it
        // alone and its failure cannot spread to the neighbours.
        platform::KeyedArchiver single;
        single.encodeArray({element}, elementKey);
        const auto decoded = platform::KeyedUnarchiver(single.encodedData())
                                 .decodeArrayOfObjectsOfClassForKey<SavedTabRecord>(elementKey);
        if (!decoded || decoded->size() != 1 || decoded->first().damaged) {
            result.damaged = true;
            continue;
        }
        result.bookmarks.append(decoded->first().bookmark.value_or(QByteArray()));
    }
    return result;
}

// Keeps the bytes of a saved record that did not decode beside the settings file, never over an
// earlier copy, so the first save after restoring does not lose the user's tabs for good.
void keepDamagedRecordAside(const QByteArray &data, const QString &key, const QUrl &settingsFile)
{
    // An empty settings URL leads to an empty folder, which ends in the warning below instead of a
    // file in some unrelated place.
    const QString folder = settingsFile.isEmpty()
        ? QString()
        : platform::parentPath(platform::cleanAbsolutePath(settingsFile.toLocalFile()));
    if (folder.isEmpty()) {
        qWarning("Saved tabs under %s could not be read and there is no folder to keep them in",
                 qPrintable(key));
        return;
    }
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    const QString base = platform::childPath(folder, key + QStringLiteral(".corrupt-") + stamp);
    // The first try uses the plain stamped name, the later ones add -1 up to -99, so two copies
    // made within the same millisecond still get names of their own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
        QFile file(path); // own path: beside the program's settings file
        // NewOnly makes the open fail when the file exists, so the check and the creation are one
        // step. Only that failure is worth another name; a folder that cannot be written would
        // fail for each of them.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            break;
        }
        // The flush counts as part of success, since write alone may only have filled the buffer.
        // After a failure the partial copy is removed, so that it is not taken for a complete one.
        if (file.write(data) == data.size() && file.flush()) {
            file.close();
            qWarning("Saved tabs under %s could not be read; their bytes were kept in %s",
                     qPrintable(key), qPrintable(path));
            return;
        }
        file.close();
        QFile::remove(path); // own path: the copy made just above
        break;
    }
    qWarning("Saved tabs under %s could not be read, and keeping their bytes aside failed",
             qPrintable(key));
}

// The default folder for new tabs, process-wide and used from the main thread only.
struct DefaultFolderState
{
    // Empty means not looked up yet. It may come from the stored bookmark, from a call to the
    // setter, from recovery after a rename, or from the container folder as fallback.
    QUrl cached;
    // True while access to the cached folder was started and must be ended before another folder
    // takes its place.
    bool startedAccess = false;
    // Finds the folder again after a rename within its parent: its identity and last path.
    platform::FileIdentity identity;
    // Kept without a trailing slash, so that its parent folder can be derived from it.
    QString lastPath;
};

DefaultFolderState &defaultFolderState()
{
    static DefaultFolderState state;
    return state;
}

void rememberFileReference(const QUrl &url)
{
    DefaultFolderState &state = defaultFolderState();
    // cleanPath drops the trailing slash that default folders carry: "/a/Docs/" is remembered as
    // "/a/Docs".
    state.lastPath = QDir::cleanPath(url.toLocalFile());
    state.identity = platform::FileIdentity::ofItem(state.lastPath);
}

void forgetFileReference()
{
    DefaultFolderState &state = defaultFolderState();
    state.identity = {};
    state.lastPath.clear();
}

QUrl withTrailingSlash(const QUrl &url)
{
    if (url.isEmpty())
        return url;
    // path() and setPath() both work on the decoded form by default, so a percent sign in a folder
    // name survives the round trip.
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QUrl result = url;
    result.setPath(path);
    return result;
}

std::shared_ptr<platform::SerialQueue>
newQueue(std::vector<std::shared_ptr<platform::SerialQueue>> &queues, const char *label)
{
    // Queues without work left are dropped here, on the caller's thread, so the list does not grow
    // with each save. A queue that still has work stays, since destroying it would block until
    // that work is done.
    std::erase_if(queues, [](const auto &queue) { return queue->operationCount() == 0; });
    auto queue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(label));
    queues.push_back(queue);
    return queue;
}

std::vector<std::shared_ptr<platform::SerialQueue>> &workQueues()
{
    // Kept until the process ends: a queue waits for its work when destroyed, so none may be
    // destroyed by its own work.
    static std::vector<std::shared_ptr<platform::SerialQueue>> queues;
    return queues;
}

} // namespace

QBFileManagerViewControllerTabsRestoration::QBFileManagerViewControllerTabsRestoration(
    const QString &persistentKey, QObject *parent)
    : QObject(parent)
    , m_saveKey(persistentKey)
{
    // The callback captures this object bare, so the destructor has to remove the observer.
    m_preferenceObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification), nullptr,
        [this](const platform::Notification &n) {
            _restoreTabsOnAppLaunchPreferenceChangedNotification(n);
        },
        this);
    // Read once here; from then on the value follows the notification.
    m_shouldRestoreTabsBetweenAppLaunches = RVSettingsWindowController::restoreTabsOnAppLaunch();
}

QBFileManagerViewControllerTabsRestoration::~QBFileManagerViewControllerTabsRestoration()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_preferenceObserver);
    // Items are shared and may outlive this object, so they must not keep pointing at it. An item
    // that has since been given another delegate is left alone.
    for (const Item &item : std::as_const(m_tabRestoreInformation))
        if (item->delegate() == this)
            item->setDelegate(nullptr);
}

void QBFileManagerViewControllerTabsRestoration::restoreTabDataInBackground()
{
    if (m_hasCalledRestoredTabDataMethod)
        return;
    // Both flags are set before the delegate is told, so a delegate that calls back in from there
    // finds the restore under way and does not start a second one.
    m_hasCalledRestoredTabDataMethod = true;
    m_isRestoringTabInformation = true;
    if (m_delegate)
        m_delegate->tabsRestorationWillBeginRestoringTabInformation(this);

    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    // With restoring switched off the stored record is deleted as well, so turning the preference
    // on later does not bring back an old set of tabs. The delegate still gets its finish call.
    if (!m_shouldRestoreTabsBetweenAppLaunches) {
        m_tabRestoreInformation.clear();
        store->removeObjectForKey(m_saveKey);
        finishRestoring();
        return;
    }

    const std::optional<QByteArray> data = store->dataForKey(m_saveKey);
    // No stored record at all means that there may be settings of the older form to take over. A
    // record that exists but is damaged does not come this way.
    if (!data) {
        migrateLegacySettings();
        return;
    }

    m_tabRestoreInformation.clear();
    // Blocks both kinds of save until the worker has read the stored record. The list in memory is
    // empty at this point, and saving it would overwrite the tabs still being decoded.
    m_savedRecordExamined = false;
    const QString key = m_saveKey;
    const QUrl settingsFile = store->saveURL();
    auto queue = newQueue(workQueues(), RestoreQueueLabel);
    const QPointer<QBFileManagerViewControllerTabsRestoration> self(this);
    // The worker gets its own copies of the bytes, the key and the settings location, because this
    // object may be destroyed while it runs. The guarded pointer is only passed along here and is
    // tested on the main thread.
    queue->async([self, bytes = *data, key, settingsFile] {
        const DecodedTabs decoded = decodeTabsArchive(bytes);
        if (decoded.damaged)
            keepDamagedRecordAside(bytes, key, settingsFile);
        QList<Item> items;
        for (const QByteArray &bookmark : decoded.bookmarks) {
            if (bookmark.isEmpty())
                continue;
            // Bookmarks are resolved here, off the main thread. A tab whose bookmark gives no
            // folder URL is left out of the restored list.
            Item item = QBDirectoryTabItemRestoration::initWithBookmarkData(bookmark);
            if (item->directoryURL().isEmpty())
                continue;
            // An object can be pushed away only by the thread it lives in, and only one without a
            // thread can be pulled by another. So the worker releases the item here and the main
            // thread takes it over below.
            item->moveToThread(nullptr);
            items.append(item);
        }
        platform::mainQueue().async([self, items] {
            // Done before the check for a vanished owner, so the items belong to the main thread
            // in either case.
            for (const Item &item : items)
                item->moveToThread(QCoreApplication::instance()->thread());
            if (!self)
                return;
            // Saves are allowed from here on, before the first item is delivered.
            self->m_savedRecordExamined = true;
            self->deliverRestoredItems(items);
        });
    });
}

// Hands the restored items over one by one, each after the restore interval, on the main thread.
void QBFileManagerViewControllerTabsRestoration::deliverRestoredItems(QList<Item> items)
{
    // Nothing to deliver still has to end the restore, or the delegate would wait for its finish
    // call.
    if (items.isEmpty()) {
        finishRestoring();
        return;
    }
    // The closure owns its copy of the remaining items, takes one and passes the rest to the next
    // round. Three items thus take three intervals, and the finish call comes in the same step as
    // the third item.
    platform::afterDelay(this, RestoredTabInterval, [this, items]() mutable {
        const Item item = items.takeFirst();
        m_tabRestoreInformation.append(item);
        item->setDelegate(this);
        if (m_delegate)
            m_delegate->tabsRestorationDidRestoreItem(this, item);
        if (items.isEmpty())
            finishRestoring();
        else
            deliverRestoredItems(std::move(items));
    });
}

void QBFileManagerViewControllerTabsRestoration::finishRestoring()
{
    // The flags change before the delegate is called, so it already sees the restore as finished.
    m_isRestoringTabInformation = false;
    m_hasRestoredTabInformation = true;
    if (m_delegate)
        m_delegate->tabsRestorationDidFinishRestoringTabInformation(this);
}

void QBFileManagerViewControllerTabsRestoration::migrateLegacySettings()
{
    const QList<Item> items = QBDirectoryTabItemRestoration::
        tabItemsArrayByMigratingLegacyPrimaryAndSecondaryDirectoryValues();
    m_tabRestoreInformation.clear();
    // A single older folder becomes two tabs, the container folder first and that folder second;
    // without a container folder nothing is taken over. Two older folders are used as they are,
    // and any other number gives an empty list.
    if (items.size() == 1) {
        const QUrl container = defaultQuillboxContainerDirectory();
        if (!container.isEmpty())
            m_tabRestoreInformation = {
                std::make_shared<QBDirectoryTabItemRestoration>(container, true), items.first()};
    } else if (items.size() == 2) {
        m_tabRestoreInformation = items;
    }
    // These items are handed over at once, without the interval used for a restored archive.
    for (const Item &item : std::as_const(m_tabRestoreInformation)) {
        item->setDelegate(this);
        if (m_delegate)
            m_delegate->tabsRestorationDidRestoreItem(this, item);
    }
    // The older key is gone by now: the migrated list must be saved even if no tab changes.
    if (!m_tabRestoreInformation.isEmpty())
        _doUpdateChangeCount();
    finishRestoring();
}

QByteArray
QBFileManagerViewControllerTabsRestoration::archivedDataForDirectoryURLs(const QList<QUrl> &urls)
{
    QList<SavedTabRecord> records;
    records.reserve(urls.size());
    // Only the URL is filled in; the bookmark is made while the record is encoded, which is why
    // this can run on the save queue.
    for (const QUrl &url : urls)
        records.append(SavedTabRecord {url, std::nullopt});
    platform::KeyedArchiver archiver;
    archiver.encodeArrayOfObjects(records,
                                  QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    return archiver.encodedData();
}

void QBFileManagerViewControllerTabsRestoration::updateTabInformationInBackground(bool inBackground)
{
    // Nothing is written when the list is unchanged since the last save, when restoring is
    // switched off, or while the stored record has not been examined.
    if (m_lastSavedChangeCount == m_changeCount || !m_shouldRestoreTabsBetweenAppLaunches ||
        !m_savedRecordExamined)
        return;
    QList<QUrl> urls;
    urls.reserve(m_tabRestoreInformation.size());
    // The URLs are copied out on the calling thread, so the worker never touches the items or the
    // list.
    for (const Item &item : std::as_const(m_tabRestoreInformation))
        urls.append(item->directoryURL());

    // The direct path archives and stores before it returns, so the counts can be matched straight
    // away.
    if (!inBackground) {
        LHUserDefaults::standardUserDefaults()->setObjectForKey(archivedDataForDirectoryURLs(urls),
                                                                m_saveKey);
        m_lastSavedChangeCount = m_changeCount;
        return;
    }
    // Marks the state of the list that the worker archives. If the count goes from 5 to 6
    // meanwhile, the result for 5 is dropped and the last saved count stays as it was, so the next
    // call saves the newer list.
    const quint64 takenChangeCount = m_changeCount;
    auto queue = newQueue(workQueues(), SaveQueueLabel);
    const QPointer<QBFileManagerViewControllerTabsRestoration> self(this);
    queue->async([self, urls, takenChangeCount] {
        const QByteArray data = archivedDataForDirectoryURLs(urls);
        platform::mainQueue().async([self, data, takenChangeCount] {
            if (!self || self->m_changeCount != takenChangeCount || !self->m_savedRecordExamined)
                return;
            LHUserDefaults::standardUserDefaults()->setObjectForKey(data, self->m_saveKey);
            self->m_lastSavedChangeCount = self->m_changeCount;
        });
    });
}

QBFileManagerViewControllerTabsRestoration::Item
QBFileManagerViewControllerTabsRestoration::restorationTabItemForTabAtIndex(qsizetype index) const
{
    // An index out of range gives a null item, so callers have to test the result.
    return m_tabRestoreInformation.value(index);
}

void QBFileManagerViewControllerTabsRestoration::addRestorationTabItem(const Item &item)
{
    m_tabRestoreInformation.append(item);
    item->setDelegate(this);
    _doUpdateChangeCount();
}

void QBFileManagerViewControllerTabsRestoration::insertRestorationTabItemAtIndex(const Item &item,
                                                                                 qsizetype index)
{
    // The index may run from 0 to the size of the list, where the size itself appends.
    m_tabRestoreInformation.insert(index, item);
    item->setDelegate(this);
    _doUpdateChangeCount();
}

void QBFileManagerViewControllerTabsRestoration::removeRestorationTabItemAtIndex(qsizetype index)
{
    // The index must be valid here, unlike in the lookup above. The delegate is cleared while the
    // list still holds the item, because other owners may keep it alive afterwards.
    m_tabRestoreInformation.at(index)->setDelegate(nullptr);
    m_tabRestoreInformation.removeAt(index);
    _doUpdateChangeCount();
}

void QBFileManagerViewControllerTabsRestoration::removeRestorationTabItem(const Item &item)
{
    // An item that is not in the list is ignored and does not raise the change count.
    const qsizetype index = m_tabRestoreInformation.indexOf(item);
    if (index >= 0)
        removeRestorationTabItemAtIndex(index);
}

void QBFileManagerViewControllerTabsRestoration::
    directoryTabItemRestorationDirectoryURLDidChangeFromToDirectoryURL(
        QBDirectoryTabItemRestoration *, const QUrl &oldURL, const QUrl &newURL)
{
    // A change to an empty URL or to the same URL gives no reason to save.
    if (!newURL.isEmpty() && newURL != oldURL)
        _doUpdateChangeCount();
}

void QBFileManagerViewControllerTabsRestoration::_doUpdateChangeCount()
{
    // Starts again at 0 after the largest value. Saves only compare counts for equality, so the
    // order of the numbers does not matter.
    m_changeCount = m_changeCount == std::numeric_limits<quint64>::max() ? 0 : m_changeCount + 1;
}

void QBFileManagerViewControllerTabsRestoration::
    _restoreTabsOnAppLaunchPreferenceChangedNotification(const platform::Notification &n)
{
    const QVariant value =
        n.userInfo.value(QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference));
    // Only a boolean or a number is accepted, with 0 as off and other numbers as on. A missing
    // value or one of another type, such as a string, leaves the current setting alone.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        m_shouldRestoreTabsBetweenAppLaunches = value.toBool();
        break;
    default:
        break;
    }
}

QString QBFileManagerViewControllerTabsRestoration::description() const
{
    QStringList items;
    for (const Item &item : m_tabRestoreInformation)
        items.append(item->description());
    // The item texts go in last, so that a percent sign followed by a digit in a folder name is
    // not taken for a placeholder.
    return QStringLiteral("<QBFileManagerViewControllerTabsRestoration %1 items: %2>")
        .arg(m_tabRestoreInformation.size())
        .arg(items.join(QStringLiteral(", ")));
}

// ---- Default folder for new tabs ----

QUrl QBFileManagerViewControllerTabsRestoration::getDefaultRootDirectoryURLForNewTabsWithError(
    platform::Error *error)
{
    DefaultFolderState &state = defaultFolderState();
    // Once a folder is cached the stored bookmark is not read again, and the error argument is
    // left untouched.
    if (!state.cached.isEmpty())
        return state.cached;
    const QUrl resolved =
        LHUserDefaults::standardUserDefaults()->URLForSecurityScopedBookmarkDataForKey(
            QString::fromLatin1(QBDefaultLocalFolderPathKey), true, error);
    // Only a folder resolved from the stored bookmark gets its identity recorded and its access
    // started; the container fallback gets neither here.
    if (!resolved.isEmpty()) {
        state.cached = resolved;
        rememberFileReference(resolved);
        state.startedAccess = platform::Bookmark::startAccessingSecurityScopedResource(resolved);
    } else {
        state.cached = defaultQuillboxContainerDirectory();
    }
    return state.cached;
}

QUrl QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs()
{
    return getDefaultRootDirectoryURLForNewTabsWithError(nullptr);
}

bool QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
    const QUrl &url, platform::Error *error)
{
    // Folders are compared and kept in their trailing-slash form.
    const QUrl target =
        withTrailingSlash(url.isEmpty() ? defaultQuillboxContainerDirectory() : url);
    // An unchanged folder returns false without setting an error, so false alone does not mean
    // failure. "/a/Docs" and "/a/Docs/" count as the same folder. The lookup also fills the cache,
    // which the steps below rely on to end access to the old folder.
    if (target == withTrailingSlash(defaultRootDirectoryURLForNewTabs()))
        return false;
    DefaultFolderState &state = defaultFolderState();
    if (url.isEmpty()) {
        // The container folder is the default when nothing is stored; no bookmark of it is kept.
        if (state.startedAccess)
            platform::Bookmark::stopAccessingSecurityScopedResource(state.cached);
        state.startedAccess = false;
        LHUserDefaults::standardUserDefaults()->removeObjectForKey(
            QString::fromLatin1(QBDefaultLocalFolderPathKey));
        state.cached = target;
        rememberFileReference(target);
        return true;
    }
    platform::Error bookmarkError;
    // The bookmark is made before the stored value or the cached folder is touched, so a failure
    // leaves the previous default in place.
    const QByteArray data = platform::Bookmark::bookmarkDataForURL(target, &bookmarkError);
    if (data.isEmpty()) {
        forgetFileReference();
        if (error)
            *error = bookmarkError;
        return false;
    }
    // Access has to end while the cache still holds the old folder, so this comes before the new
    // one is assigned.
    if (state.startedAccess)
        platform::Bookmark::stopAccessingSecurityScopedResource(state.cached);
    state.startedAccess = false;
    LHUserDefaults::standardUserDefaults()->setObjectForKey(
        data, QString::fromLatin1(QBDefaultLocalFolderPathKey));
    state.cached = target;
    rememberFileReference(target);
    return true;
}

void QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabs(
    const QUrl &url)
{
    setDefaultRootDirectoryURLForNewTabsError(url, nullptr);
}

QUrl QBFileManagerViewControllerTabsRestoration::defaultQuillboxContainerDirectory()
{
    return RVFileManagerUtility::junkDrawerContainerDirectory();
}

bool QBFileManagerViewControllerTabsRestoration::doesDefaultDirectoryForNewTabsExistAtPath()
{
    const QUrl url = defaultRootDirectoryURLForNewTabs();
    // The trailing slash is removed before the check. The folder may come from the cache, so this
    // also notices one that was deleted after it was looked up.
    return !url.isEmpty() &&
        platform::FileFacts::readTarget(platform::localPathWithoutTrailingSlashes(url)).exists();
}

QUrl QBFileManagerViewControllerTabsRestoration::
    attemptToRecoverDefaultRootDirectoryURLForNewTabsFromFileReferenceURLOrNil()
{
    DefaultFolderState &state = defaultFolderState();
    // Without a recorded identity there is nothing to compare with, and the result is empty.
    if (!state.identity.isValid() || state.lastPath.isEmpty())
        return {};
    QString found;
    // The remembered path is tried first. The identity has to match too, since another folder may
    // have taken the old name.
    if (platform::FileIdentity::ofItem(state.lastPath) == state.identity) {
        found = state.lastPath;
    } else {
        const QString parent = platform::parentPath(state.lastPath);
        // Looks only among the folders beside the old one. If "/a/Docs" was renamed to
        // "/a/Papers", the entries of "/a" are compared until the identity of "/a/Papers" matches;
        // a folder moved to another parent is not found.
        for (const QString &name : folderNamesIn(parent)) {
            const QString candidate = platform::childPath(parent, name);
            if (platform::FileIdentity::ofItem(candidate) == state.identity) {
                found = candidate;
                break;
            }
        }
    }
    if (found.isEmpty())
        return {};
    const QUrl url = withTrailingSlash(QUrl::fromLocalFile(found));
    // The cache takes the form with the slash and the last path the one without, as elsewhere. The
    // stored bookmark is not rewritten.
    state.cached = url;
    state.lastPath = found;
    return url;
}

void QBFileManagerViewControllerTabsRestoration::resetDefaultRootDirectoryCacheForTesting()
{
    DefaultFolderState &state = defaultFolderState();
    // Clears only the state in memory; the stored bookmark remains, so the next lookup reads it
    // afresh.
    state = DefaultFolderState {};
}
