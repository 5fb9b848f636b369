/*
 * Fills a submenu with the applications that can open a set of files. Setting the files starts a
 * fetch on a queue of its own; the result returns to the main thread, where icons are made and the
 * items are rebuilt. A result for files that are no longer the current ones is dropped. Items are
 * tied to applications purely by position, so the menu and the application list must keep the same
 * order. Choosing an item stores the application and then tells the target.
 */
#include "LHOpenFileWithApplicationMenu.h"

#include "LHFileMenu.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/thumbnails/FileIcons.h"

#include "LHMenuTitles.h"

#include <QAction>
#include <QDir>

#include <algorithm>

using platform::ApplicationInfo;

namespace {

// Icons are made on the main thread: QIcon is not thread-safe.
QIcon applicationIcon(const QString &iconName)
{
    QIcon icon;
    if (iconName.isEmpty())
        return icon;
    platform::FileIcons::ensureIconTheme();
    if (QDir::isAbsolutePath(iconName))
        icon = QIcon(iconName);
    else
        icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        return icon;
    // Taking the pixmap here fixes the icon at one size and does the loading now, not when the
    // menu is painted.
    const int size = ApplicationInformationObject::IconSize;
    return QIcon(icon.pixmap(size, size));
}

} // namespace

ApplicationInformationObject::ApplicationInformationObject(const ApplicationInfo &appURL,
                                                           const QIcon &iconImage)
    : _appURL(appURL)
    , _iconImage(iconImage)
{
    _localizedAppName = appURL.name;
    // An application without a name is shown by its desktop id without the ending:
    // "viewer.desktop" becomes "viewer".
    if (_localizedAppName.isEmpty()) {
        _localizedAppName = appURL.desktopId;
        if (_localizedAppName.endsWith(QLatin1String(".desktop")))
            _localizedAppName.chop(int(qstrlen(".desktop")));
    }
}

std::shared_ptr<ApplicationInformationObject>
ApplicationInformationObject::appInfoWithAppURLIconImage(const ApplicationInfo &appURL,
                                                         const QIcon &iconImage)
{
    return std::make_shared<ApplicationInformationObject>(appURL, iconImage);
}

QString ApplicationInformationObject::localizedAppNameWithAppendedDefaultApplicationSuffix() const
{
    if (_localizedAppName.isEmpty())
        return {};
    return QStringLiteral("%1 %2").arg(_localizedAppName,
                                       LHFMAK_LocalizedString(QStringLiteral(" (default)")));
}

LHOpenFileWithApplicationMenu::LHOpenFileWithApplicationMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    connect(this, &QMenu::aboutToShow, this, [this] {
        // The items are rebuilt before the flag is set. While it is set, fetchDidFinish() refills
        // the menu through rebuildOpenMenu() instead.
        updateItems();
        setIsMenuCurrentlyOpened(true);
    });
    connect(this, &QMenu::aboutToHide, this, [this] { setIsMenuCurrentlyOpened(false); });
    updateItems();
}

LHOpenFileWithApplicationMenu::LHOpenFileWithApplicationMenu(QWidget *parent)
    : LHOpenFileWithApplicationMenu(QString(), parent)
{ }

LHOpenFileWithApplicationMenu::~LHOpenFileWithApplicationMenu()
{
    // Running fetches end before the menu's state goes.
    m_fetchQueues.clear();
}

void LHOpenFileWithApplicationMenu::setFileURLSForContext(const QList<QUrl> &urls)
{
    {
        std::lock_guard lock(m_lock);
        // The same list again starts no new fetch, but the same files in another order count as a
        // change. The new list is stored before the fetch starts, since fetchDidFinish() compares
        // against it.
        if (urls == _fileURLSForContext)
            return;
        _fileURLSForContext = urls;
    }
    _fetchingApps = true;
    startFetch(urls);
}

QList<QUrl> LHOpenFileWithApplicationMenu::fileURLSForContext() const
{
    std::lock_guard lock(m_lock);
    return _fileURLSForContext;
}

ApplicationInfo LHOpenFileWithApplicationMenu::selectedApplicationURL() const
{
    std::lock_guard lock(m_selectedLock);
    return _selectedApplicationURL;
}

bool LHOpenFileWithApplicationMenu::hasFileMenuSupermenuShowing() const
{
    // The objects associated with the menu's action include the menus that hold it as a submenu,
    // so this finds a file menu on screen while the submenu itself is still closed.
    const QList<QObject *> holders = menuAction()->associatedObjects();
    return std::any_of(holders.cbegin(), holders.cend(), [](QObject *holder) {
        const auto *fileMenu = qobject_cast<LHFileMenu *>(holder);
        return fileMenu && fileMenu->menuShown();
    });
}

void LHOpenFileWithApplicationMenu::startFetch(const QList<QUrl> &urls)
{
    auto queue = std::make_unique<platform::SerialQueue>(QString::fromLatin1(FetchQueueLabel));
    // The raw pointer is taken before ownership moves into the list; later it identifies which
    // queue has finished. With a queue per fetch, a new selection does not wait for a slow earlier
    // one.
    platform::SerialQueue *raw = queue.get();
    m_fetchQueues.push_back(std::move(queue));
    raw->async([this, urls, raw] {
        QList<ApplicationInfo> apps = commonApplicationURLsCapableOfOpeningFileURLs(urls);
        bool hasDefault = false;
        if (doAllFilesOpenInTheSameApplicationByDefault(urls)) {
            const ApplicationInfo preferred = preferredApplicationForFileURL(urls.first());
            if (!preferred.isNull()) {
                // The default application must end up first, because updateItems() marks index 0.
                // With A, B, C and default C the list becomes C, B, A; with a default D that is
                // not in it, D, A, B, C.
                const qsizetype index = apps.indexOf(preferred);
                if (index >= 0)
                    apps.swapItemsAt(0, index);
                else
                    apps.prepend(preferred);
                hasDefault = true;
            }
        }
        // The menu outlives its queues: a menu going away waits for them.
        platform::mainQueue().async(this, [this, urls, apps, hasDefault, raw] {
            fetchDidFinish(urls, apps, hasDefault, raw);
        });
    });
}

void LHOpenFileWithApplicationMenu::fetchDidFinish(const QList<QUrl> &urls,
                                                   const QList<ApplicationInfo> &apps,
                                                   bool hasDefault, platform::SerialQueue *queue)
{
    // The queue is released here on the main thread, because destroying it waits for its work and
    // so cannot happen from that work. This comes before the check below, so queues of outdated
    // fetches are released too.
    const auto finished = std::find_if(m_fetchQueues.begin(), m_fetchQueues.end(),
                                       [queue](const auto &q) { return q.get() == queue; });
    if (finished != m_fetchQueues.end())
        m_fetchQueues.erase(finished);

    // If the files changed from X to Y during the fetch, the result for X stops here.
    // _fetchingApps stays true, and the fetch for Y clears it.
    if (urls != fileURLSForContext())
        return;
    QList<std::shared_ptr<ApplicationInformationObject>> list;
    list.reserve(apps.size());
    for (const ApplicationInfo &app : apps)
        list.append(ApplicationInformationObject::appInfoWithAppURLIconImage(
            app, applicationIcon(app.iconName)));
    _availableApplicationsList = list;
    _fetchedOnce = true;
    _fetchingApps = false;
    _hasDefaultAppToOpenFiles = hasDefault;

    if (!isMenuCurrentlyOpened() && !hasFileMenuSupermenuShowing())
        updateItems();
    else
        rebuildOpenMenu();
    Q_EMIT applicationsListDidChange();
}

qint64 LHOpenFileWithApplicationMenu::numberOfItemsInMenu() const
{
    // One row stands for a placeholder, either the fetching text or "N/A" after a fetch that found
    // nothing. Otherwise there is one row per application.
    if (_fetchingApps)
        return 1;
    if (_fetchedOnce && _availableApplicationsList.isEmpty())
        return 1;
    return _availableApplicationsList.size();
}

void LHOpenFileWithApplicationMenu::updateItems()
{
    clear();
    const qint64 count = numberOfItemsInMenu();
    for (qint64 index = 0; index < count; ++index) {
        if (_fetchingApps) {
            addAction(LHFMAK_LocalizedString(QStringLiteral("Fetching...")));
        } else if (_availableApplicationsList.isEmpty()) {
            addAction(LHFMAK_LocalizedString(QStringLiteral("N/A")));
        } else {
            // The row index is also the list index; itemAction() relies on this, so no separator
            // or heading may be put before the applications.
            const ApplicationInformationObject &app = *_availableApplicationsList.at(index);
            addApplicationItem(app,
                               index == 0 && _hasDefaultAppToOpenFiles
                                   ? app.localizedAppNameWithAppendedDefaultApplicationSuffix()
                                   : app.localizedAppName());
        }
    }
}

void LHOpenFileWithApplicationMenu::rebuildOpenMenu()
{
    clear();
    for (const auto &app : std::as_const(_availableApplicationsList))
        addApplicationItem(*app, app->localizedAppName());
    if (_availableApplicationsList.isEmpty())
        addAction(LHFMAK_LocalizedString(QStringLiteral("N/A")))->setEnabled(false);
}

QAction *LHOpenFileWithApplicationMenu::addApplicationItem(const ApplicationInformationObject &app,
                                                           const QString &title)
{
    QAction *item = addAction(app.iconImage(), escapedMenuTitle(title));
    QPointer<QAction> guarded = item;
    // The guarded pointer turns null if the action is deleted, as clear() does to the menu's own
    // actions, and itemAction() then ignores it. Placeholder items are not connected, so they
    // never get there.
    connect(item, &QAction::triggered, this, [this, guarded] { itemAction(guarded); });
    return item;
}

void LHOpenFileWithApplicationMenu::itemAction(QAction *item)
{
    // The third item gives index 2 and so the third application. The range check covers a null
    // item, an action no longer in the menu and a list that has become shorter.
    const qsizetype index = item ? actions().indexOf(item) : -1;
    if (index < 0 || index >= _availableApplicationsList.size())
        return;
    // A copy is taken because the target may set new files or otherwise cause the list to be
    // replaced while it handles the choice.
    const ApplicationInfo app = _availableApplicationsList.at(index)->appURL();
    {
        std::lock_guard lock(m_selectedLock);
        // Stored before the target is told, so selectedApplicationURL() already gives the new
        // choice inside the callback. The lock ends with this block and is not held during that
        // call.
        _selectedApplicationURL = app;
    }
    if (LHOpenFileWithApplicationMenuTarget *target = openFileWithApplicationTarget())
        target->didSelectApplicationURLOpenFileWithApplicationMenu(app, this);
}
