// The sections every sidebar of the process shows: Favorites always, Devices while its setting is
// on. It forwards each section's changes as one notice, on which every sidebar reloads.
#pragma once

#include "LHSidebarFileManagerFavoritesListSection.h"
#include "LHSidebarFileManagerListProtocols.h"
#include "LHSidebarFileManagerMountedVolumesWatcher.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "platform/runtime/NotificationCenter.h"

#include <QLatin1String>
#include <QList>
#include <QStringList>

#include <memory>

// Sent with the controller as sender. Its user info takes one of two shapes: a section to reload,
// perhaps with a removed URL, or the mark of a changed Devices setting.
inline constexpr QLatin1String LHSidebarFileManagerSectionsControllerChangedNotification(
    "LHSidebarFileManagerSectionsControllerChangedNotification");
// Holds a `LHSidebarFileManagerListSectionPtr`. It is absent when the notice comes from the
// Devices setting.
inline constexpr QLatin1String LHSidebarFileManagerSectionsControllerSectionItemToReloadUserInfoKey(
    "LHSidebarFileManagerSectionsControllerSectionItemToReloadUserInfoKey");
// Present only when the section's own notice named a removed URL, which is copied over unchanged.
inline constexpr QLatin1String
    LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey(
        "LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey");
// True both when Devices is switched on and when it is switched off. A receiver reads the setting
// to tell which.
inline constexpr QLatin1String
    LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUserInfoKey(
        "LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUser"
        "InfoKey");
// Holds a `LHSidebarFileManagerListItemArray`, sent only on switching Devices off and only if the
// section gave its children.
inline constexpr QLatin1String
    LHSidebarFileManagerSectionsControllerAllVolumeItemsPriorToTurningOffMountedVolumesUserInfoKey(
        "LHSidebarFileManagerSectionsControllerAllVolumeItemsPriorToTurningOffMountedVolumesUserInf"
        "oKey");
// Internal to the kit: the Devices setting changed.
inline constexpr QLatin1String IncludeMountedVolumesSectionChangedNotification(
    "IncludeMountedVolumesSectionChangedNotification.lhfmakinternal");
// The stored setting. Change it through `setIncludeMountedVolumesSection`, since a direct write
// posts no notice and leaves the sections as they were.
inline constexpr QLatin1String
    LHFMAKFIncludeMountedVolumesSectionInSidebarKey("LHFMAKFIncludeMountedVolumesSectionInSidebar");

// Must be owned by a shared pointer, because its observers reach it through weak references taken
// from `weak_from_this`.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerSectionsController
    : public std::enable_shared_from_this<LHSidebarFileManagerSectionsController>
{
    struct ConstructionTag
    {
        // Being explicit, it keeps outsiders from passing `{}` in place of the private tag.
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHSidebarFileManagerSectionsController>;

    // The one controller of the process, over the shared Favorites section. Main thread.
    static Ptr sharedController();
    // A controller over `favorites` (the shared section when null).
    static Ptr make(LHSidebarFileManagerFavoritesListSection::Ptr favorites = nullptr);
    // Public only because `std::make_shared` has to reach it. The private tag keeps other code on
    // `make`, which also runs the set-up.
    LHSidebarFileManagerSectionsController(ConstructionTag,
                                           LHSidebarFileManagerFavoritesListSection::Ptr favorites);
    ~LHSidebarFileManagerSectionsController();

    // Reads the stored setting on each call, so it can differ for a moment from the sections a
    // controller holds.
    static bool includeMountedVolumesSection();
    static void setIncludeMountedVolumesSection(bool flag);
    static QStringList allPboardTypes();

    LHSidebarFileManagerFavoritesListSection::Ptr favoritesSection() const
    {
        return _favoritesSection;
    }
    // Null while Devices is off.
    LHSidebarFileManagerMountedVolumesWatcher::Ptr mountedVolumesSection() const
    {
        return _mountedVolumesSection;
    }
    // Returns a copy of the list, so a loop over it is not disturbed when Devices comes or goes
    // meanwhile.
    QList<LHSidebarFileManagerListSectionPtr> allSections() const { return _allSections; }

    qint64 numberOfSections() const { return _allSections.size(); }
    LHSidebarFileManagerListSectionPtr sectionAtIndex(qint64 index) const;
    LHSidebarFileManagerListSectionPtr firstSection() const;
    LHSidebarFileManagerListSectionPtr sectionItemOfType(qint64 type) const;
    bool hasSectionItemOfType(qint64 type) const;
    // Null for a URL that is not a local file or that no section lists.
    LHSidebarFileManagerListItemPtr itemForURL(const QUrl &url) const;
    bool hasSidebarItemForURL(const QUrl &url) const { return itemForURL(url) != nullptr; }
    bool isSectionInStateWhereEmptyPlaceholderItemCouldBeExposed(
        const LHSidebarFileManagerListSection &section) const;
    LHSidebarFileManagerListItemPtr
    itemAtIndexInSection(qint64 index, const LHSidebarFileManagerListSection &section) const;
    quint64 numberOfItemsInSection(const LHSidebarFileManagerListSection &section) const;
    quint64 numberOfItemsInAllSections() const;

    void favoritesListChangedNotification(const platform::Notification &notification);
    void mountedVolumesListChangedNotification(const platform::Notification &notification);
    void includeMountedVolumesSectionPreferenceChangedNotification(const platform::Notification &);

private:
    void setUp();
    void addMountedVolumesSection();
    void post(const QVariantMap &userInfo);

    LHSidebarFileManagerFavoritesListSection::Ptr _favoritesSection;
    // Set together with its entry in `_allSections` and dropped together with it. Both must change
    // before a notice goes out.
    LHSidebarFileManagerMountedVolumesWatcher::Ptr _mountedVolumesSection;
    // Display order: Favorites at index 0, then Devices if present. Holds no null entries, and
    // loops over it rely on that.
    QList<LHSidebarFileManagerListSectionPtr> _allSections;
    platform::ObserverToken m_favoritesObserver;
    // Empty while Devices is off.
    platform::ObserverToken m_volumesObserver;
    platform::ObserverToken m_settingObserver;
};
