// What the sidebar tests share: a home of their own, a Favorites section kept in a private store,
// Devices rows from plain folders, a sections controller over both, and a delegate that records
// what the sidebar tells it, in order.
#pragma once

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Volumes.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace sidebartest {

using Devices = LHSidebarFileManagerMountedVolumesWatcher;
using Sidebar = LHSidebarFileManagerViewController;

// Gives sidebar tests data of their own and a log of what the sidebar reports. setUpOnce and
// tearDownOnce bracket the whole run and swap the home and the source of mounted volumes; setUp
// and tearDown bracket each test and rebuild its folder, store and sections. A test fills the
// sections through addFavorite or showVolumes and puts a ShownSidebar over them. Its delegate adds
// a short text to one shared list for each callback except the new-tab one, so a test can check
// order as well as content.
class RecordingDelegate : public LHSidebarFileManagerViewControllerDelegate
{
public:
    explicit RecordingDelegate(Sidebar *sidebar)
        : m_sidebar(sidebar)
    { }

    void
    sidebarFileManagerViewControllerHeightOfAllRowsChanged(const platform::Notification &) override
    {
        // The height is asked of the sidebar during the callback, not taken from the notification;
        // a height of 120 is logged as "height 120".
        events.append(QStringLiteral("height %1").arg(m_sidebar->heightOfAllRows()));
    }
    void
    sidebarFileManagerViewControllerSelectedItemChanged(const platform::Notification &n) override
    {
        selectionNotices.append(n.userInfo);
        events.append(QStringLiteral("selection"));
    }
    void
    sidebarFileManagerViewControllerRemovedItemFromSidebar(const platform::Notification &n) override
    {
        removedNotices.append(n.userInfo);
        events.append(QStringLiteral("removed"));
    }
    void sidebarFileManagerViewControllerDidExpandItemWithNoSelectedItem(Sidebar *) override
    {
        events.append(QStringLiteral("reselect"));
    }
    void
    sidebarFileManagerViewControllerMountedVolumesSectionTurnedOffMountedVolumeURLsPriorToRemoval(
        Sidebar *, const QList<QUrl> &urls) override
    {
        // Replaced at each call, unlike the notice lists, which grow.
        volumesTurnedOff = urls;
        events.append(QStringLiteral("devices off"));
    }
    void sidebarFileManagerViewControllerTurnedOnIncludeMountedVolumesSection(Sidebar *) override
    {
        events.append(QStringLiteral("devices on"));
    }
    void
    performOpenNewTabActionForDirectoryURLsSidebarFileManagerViewController(const QList<QUrl> &urls,
                                                                            Sidebar *) override
    {
        // Leaves no entry in events, so a test has to look at this list, which holds the latest
        // request only.
        newTabURLs = urls;
    }

    QStringList events;
    QList<QVariantMap> selectionNotices;
    QList<QVariantMap> removedNotices;
    QList<QUrl> volumesTurnedOff;
    QList<QUrl> newTabURLs;

private:
    Sidebar *m_sidebar;
};

class Fixture
{
public:
    bool setUpOnce()
    {
        if (!fixtures::useAsHome(m_home))
            return false;
        // Keeps a value inherited from the surrounding environment from reaching the tests.
        qunsetenv(LHSandboxedEnvironmentVariable);
        // The function returns the current list each time it is called, so later changes to
        // m_volumes are seen at the next query. It captures this fixture, so tearDownOnce has to
        // run before the fixture is destroyed.
        Devices::setMountedVolumesSourceForTesting([this] { return m_volumes; });
        return true;
    }
    void tearDownOnce() { Devices::setMountedVolumesSourceForTesting({}); }

    bool setUp()
    {
        dir = std::make_unique<fixtures::TestFolder>();
        m_volumes.clear();
        // This switch lives in the standard defaults and not in the store made for each test, so a
        // value left by one test would carry over to the next.
        LHUserDefaults::standardUserDefaults()->setBoolForKey(
            false, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
        store = std::make_unique<LHUserDefaults>(QStringLiteral("tst_sidebar"));
        // The empty list is stored before the section is made from the store, so the section finds
        // a saved list with no entries; the check at the end of setUp relies on it.
        store->setObjectForKey(lhfmk_archivedFavoritesList({}),
                               LHSidebarFileManagerFavoritesListSectionKey);
        favorites = LHSidebarFileManagerFavoritesListSection::make(store.get());
        sections = LHSidebarFileManagerSectionsController::make(favorites);
        return dir->isValid() && favorites->isEmpty();
    }
    void tearDown()
    {
        LHUserDefaults::standardUserDefaults()->setBoolForKey(
            false, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
        // Released in the reverse order of making: the sections controller was built on the
        // favourites, and those on a raw pointer to the store.
        sections.reset();
        favorites.reset();
        store.reset();
        dir.reset();
    }

    // A favourite folder `name` in the fixture, added at the end.
    QUrl addFavorite(const QString &name)
    {
        const QString path = dir->path(name);
        QDir().mkpath(path);
        const QUrl url = fixtures::folderURL(path);
        favorites->addSidebarItem(favorites->makeItemForURL(url));
        return url;
    }

    // Switches Devices on with volumes named `names` (folders of the fixture, ejectable) and
    // waits until the section lists them.
    bool showVolumes(const QStringList &names)
    {
        for (const QString &name : names) {
            platform::VolumeInfo info;
            info.name = name;
            // A volume named usb gets the folder volumes/usb inside the fixture.
            info.rootPath = dir->path(QStringLiteral("volumes/") + name);
            info.canUnmount = true;
            info.canEject = true;
            info.isRemovable = true;
            if (!QDir().mkpath(info.rootPath))
                return false;
            m_volumes.append(info);
        }
        // Switched on only after the volumes are in the list, so the section does not start from a
        // partly filled one.
        LHSidebarFileManagerSectionsController::setIncludeMountedVolumesSection(true);
        const Devices::Ptr devices = sections->mountedVolumesSection();
        // Without a Devices section this returns false at once. The count is compared with the
        // names of this call alone, while volumes add up: after two names, a second call with one
        // leaves three volumes and waits for a count of 1. Call it once per setUp.
        return devices && fixtures::waitUntil([&] {
                   return !devices->isCurrentlyProcessingMountedVolumes() &&
                       devices->count() == quint64(names.size());
               });
    }
    // Changing the list through this reference does not by itself tell the watcher.
    QList<platform::VolumeInfo> &volumes() { return m_volumes; }

    std::unique_ptr<fixtures::TestFolder> dir;
    std::unique_ptr<LHUserDefaults> store;
    LHSidebarFileManagerFavoritesListSection::Ptr favorites;
    LHSidebarFileManagerSectionsController::Ptr sections;

private:
    QTemporaryDir m_home;
    QList<platform::VolumeInfo> m_volumes;
};

// A shown sidebar over the fixture's sections with a recording delegate.
struct ShownSidebar
{
    explicit ShownSidebar(const LHSidebarFileManagerSectionsController::Ptr &sections,
                          qreal spacing = 0)
        : sidebar(std::make_unique<Sidebar>(nullptr, sections))
        , delegate(sidebar.get())
    {
        // Set before the view is resized and shown, so callbacks caused by those steps are
        // recorded too.
        sidebar->setDelegate(&delegate);
        sidebar->view()->resize(220, 400);
        sidebar->outlineView()->setIntercellSpacingHeight(spacing);
        sidebar->view()->show();
    }
    // Members are destroyed in reverse order, the delegate before the sidebar. Clearing the
    // pointer keeps the sidebar from calling a delegate that is already gone.
    ~ShownSidebar() { sidebar->setDelegate(nullptr); }

    LHSidebarFileManagerOutlineView *outline() const { return sidebar->outlineView(); }
    qint64 rowOfURL(const QUrl &url) const
    {
        return outline()->rowForItem(sidebar->sectionsController()->itemForURL(url).get());
    }
    QPoint centreOfRow(qint64 row) const { return outline()->rectOfRow(row).center(); }

    // Must stay above the delegate, which is constructed from this pointer.
    std::unique_ptr<Sidebar> sidebar;
    RecordingDelegate delegate;
};

} // namespace sidebartest
