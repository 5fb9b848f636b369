/*
 * Keeps the ordered list of sidebar sections and turns their changes into one kind of notice.
 * Favorites goes in at set-up and stays, while Devices is added or dropped as the stored setting
 * changes. A section posts its own change, a handler here repacks it with the section and any
 * removed URL, and `post` sends it on with this controller as sender. The setting travels in a
 * similar way: the setter stores it and posts, and each live controller reads it back and adjusts
 * its own list.
 */
#include "LHSidebarFileManagerSectionsController.h"

#include "filemanager/model/LHUserDefaults.h"

namespace {

platform::NotificationCenter &sidebarNotices()
{
    return platform::NotificationCenter::defaultCenter();
}

} // namespace

LHSidebarFileManagerSectionsController::Ptr
LHSidebarFileManagerSectionsController::sharedController()
{
    // Initialised on the first call only, so later callers share the same sections and observers.
    static const Ptr shared = make();
    return shared;
}

LHSidebarFileManagerSectionsController::Ptr LHSidebarFileManagerSectionsController::make(
    LHSidebarFileManagerFavoritesListSection::Ptr favorites)
{
    auto controller = std::make_shared<LHSidebarFileManagerSectionsController>(
        ConstructionTag(),
        favorites ? std::move(favorites)
                  : LHSidebarFileManagerFavoritesListSection::sharedSidebarFavoritesList());
    // Observers need `weak_from_this`, which is still empty while the constructor runs, so set-up
    // waits until a shared pointer owns the object.
    controller->setUp();
    return controller;
}

LHSidebarFileManagerSectionsController::LHSidebarFileManagerSectionsController(
    ConstructionTag, LHSidebarFileManagerFavoritesListSection::Ptr favorites)
    : _favoritesSection(std::move(favorites))
{ }

LHSidebarFileManagerSectionsController::~LHSidebarFileManagerSectionsController()
{
    sidebarNotices().removeObserver(m_favoritesObserver);
    sidebarNotices().removeObserver(m_volumesObserver);
    sidebarNotices().removeObserver(m_settingObserver);
    // The watcher can outlive the controller, because `mountedVolumesSection()` hands out shared
    // pointers, so it is told here to stop observing.
    if (_mountedVolumesSection)
        _mountedVolumesSection->unregisterObserve();
}

void LHSidebarFileManagerSectionsController::setUp()
{
    // Favorites is appended before Devices can be, which keeps it at index 0, where
    // `firstSection()` looks.
    _allSections.append(_favoritesSection);
    // The callbacks hold a weak reference: a strong one would keep the controller alive for as
    // long as it observes, and its destructor, which removes the observers, would not run.
    const std::weak_ptr<LHSidebarFileManagerSectionsController> weak = weak_from_this();
    m_favoritesObserver = sidebarNotices().addObserver(
        LHSidebarFileManagerFavoritesListChangedNotification, _favoritesSection.get(),
        [weak](const platform::Notification &n) {
            if (const auto self = weak.lock())
                self->favoritesListChangedNotification(n);
        });
    // Devices joins quietly here. The notice about a changed setting is posted only by the handler
    // for later switches.
    if (includeMountedVolumesSection())
        addMountedVolumesSection();
    // The setter is static and posts without a sender, so this observer names none either.
    m_settingObserver = sidebarNotices().addObserver(
        IncludeMountedVolumesSectionChangedNotification, nullptr,
        [weak](const platform::Notification &n) {
            if (const auto self = weak.lock())
                self->includeMountedVolumesSectionPreferenceChangedNotification(n);
        });
}

void LHSidebarFileManagerSectionsController::addMountedVolumesSection()
{
    _mountedVolumesSection = LHSidebarFileManagerMountedVolumesWatcher::make();
    // The observer is added only after this call, so a notice posted during registration is not
    // forwarded.
    _mountedVolumesSection->registerToObserve();
    _allSections.append(_mountedVolumesSection);
    const std::weak_ptr<LHSidebarFileManagerSectionsController> weak = weak_from_this();
    m_volumesObserver = sidebarNotices().addObserver(
        LHSidebarFileManagerMountedVolumesListChangedNotification, _mountedVolumesSection.get(),
        [weak](const platform::Notification &n) {
            if (const auto self = weak.lock())
                self->mountedVolumesListChangedNotification(n);
        });
}

bool LHSidebarFileManagerSectionsController::includeMountedVolumesSection()
{
    return LHUserDefaults::standardUserDefaults()->boolForKey(
        LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
}

void LHSidebarFileManagerSectionsController::setIncludeMountedVolumesSection(bool flag)
{
    // Setting the value it already has posts nothing, so sidebars do not reload for it.
    if (flag == includeMountedVolumesSection())
        return;
    // The value must be stored before the post, because the handlers take no value from the notice
    // and read the setting again.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        flag, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    sidebarNotices().post(IncludeMountedVolumesSectionChangedNotification);
}

QStringList LHSidebarFileManagerSectionsController::allPboardTypes()
{
    return {QString::fromLatin1(LHSidebarFavoritesListItemPboardType)};
}

LHSidebarFileManagerListSectionPtr
LHSidebarFileManagerSectionsController::sectionAtIndex(qint64 index) const
{
    // An index outside the list gives null. With both sections present, 0 and 1 are valid, while
    // -1 and 2 give null.
    if (index < 0 || index >= _allSections.size())
        return nullptr;
    return _allSections.at(index);
}

LHSidebarFileManagerListSectionPtr LHSidebarFileManagerSectionsController::firstSection() const
{
    return sectionAtIndex(0);
}

LHSidebarFileManagerListSectionPtr
LHSidebarFileManagerSectionsController::sectionItemOfType(qint64 type) const
{
    // The Devices answer is null while its setting is off, so a known type can still yield no
    // section.
    if (type == LHSidebarDevicesSectionType)
        return _mountedVolumesSection;
    if (type == LHSidebarFavoritesSectionType)
        return _favoritesSection;
    return nullptr;
}

bool LHSidebarFileManagerSectionsController::hasSectionItemOfType(qint64 type) const
{
    if (type == LHSidebarFavoritesSectionType)
        return true;
    if (type == LHSidebarDevicesSectionType)
        return _mountedVolumesSection != nullptr;
    return false;
}

LHSidebarFileManagerListItemPtr
LHSidebarFileManagerSectionsController::itemForURL(const QUrl &url) const
{
    // Rows are matched as local files only, so a remote URL is turned away before any section is
    // walked.
    if (!url.isLocalFile())
        return nullptr;
    // Sections are searched in display order. A folder listed in both Favorites and Devices is
    // therefore found as its Favorites item.
    for (const LHSidebarFileManagerListSectionPtr &section : _allSections) {
        const quint64 count = section->count();
        for (quint64 i = 0; i < count; ++i) {
            LHSidebarFileManagerListItemPtr item = section->childAtIndex(qint64(i));
            if (item && item->fileURL() == url)
                return item;
        }
    }
    return nullptr;
}

bool LHSidebarFileManagerSectionsController::
    isSectionInStateWhereEmptyPlaceholderItemCouldBeExposed(
        const LHSidebarFileManagerListSection &section) const
{
    // Both conditions count: an empty section that wants no placeholder simply has no rows below
    // its header.
    return section.prefersPlaceholderUserInterfaceItemWhenEmpty() && section.isEmpty();
}

LHSidebarFileManagerListItemPtr LHSidebarFileManagerSectionsController::itemAtIndexInSection(
    qint64 index, const LHSidebarFileManagerListSection &section) const
{
    return section.childAtIndex(index);
}

quint64 LHSidebarFileManagerSectionsController::numberOfItemsInSection(
    const LHSidebarFileManagerListSection &section) const
{
    return section.count();
}

quint64 LHSidebarFileManagerSectionsController::numberOfItemsInAllSections() const
{
    quint64 total = 0;
    for (const LHSidebarFileManagerListSectionPtr &section : _allSections)
        total += section->count();
    return total;
}

void LHSidebarFileManagerSectionsController::favoritesListChangedNotification(
    const platform::Notification &notification)
{
    // The section is stored as the base pointer type, since QVariant gives a value back only under
    // the type it was stored with or can convert to.
    QVariantMap userInfo {
        {LHSidebarFileManagerSectionsControllerSectionItemToReloadUserInfoKey,
         QVariant::fromValue(LHSidebarFileManagerListSectionPtr(_favoritesSection))}};
    const QVariant removed =
        notification.userInfo.value(LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey);
    // The key is left out unless something was removed, because the view controller takes its mere
    // presence as a sign of removal.
    if (removed.isValid())
        userInfo.insert(LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey,
                        removed);
    post(userInfo);
}

void LHSidebarFileManagerSectionsController::mountedVolumesListChangedNotification(
    const platform::Notification &notification)
{
    // A section being switched off still tells of its emptying; no sidebar needs that.
    if (!_mountedVolumesSection || !_mountedVolumesSection->isRegisteredToObserve())
        return;
    QVariantMap userInfo {
        {LHSidebarFileManagerSectionsControllerSectionItemToReloadUserInfoKey,
         QVariant::fromValue(LHSidebarFileManagerListSectionPtr(_mountedVolumesSection))}};
    const QVariant removed = notification.userInfo.value(
        LHSidebarFileManagerMountedVolumesListChangedRemovedURLUserInfoKey);
    if (removed.isValid())
        userInfo.insert(LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey,
                        removed);
    post(userInfo);
}

void LHSidebarFileManagerSectionsController::
    includeMountedVolumesSectionPreferenceChangedNotification(const platform::Notification &)
{
    const bool include = includeMountedVolumesSection();
    // Testing the section as well as the setting makes a repeated notice harmless: a controller
    // already in the wanted state does nothing and posts nothing.
    if (include && !_mountedVolumesSection) {
        addMountedVolumesSection();
        post(
            {{LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUserInfoKey,
              true}});
    } else if (!include && _mountedVolumesSection) {
        // The children are taken before the watcher stops, since it empties itself on stopping and
        // the list could not be recovered afterwards.
        const std::optional<LHSidebarFileManagerListItemArray> prior =
            _mountedVolumesSection->allChildren();
        _mountedVolumesSection->unregisterObserve();
        // Leaves an empty token behind, so the destructor does not hand in the old one again and a
        // later switch-on can store a new one.
        sidebarNotices().removeObserver(std::exchange(m_volumesObserver, {}));
        _allSections.removeAll(LHSidebarFileManagerListSectionPtr(_mountedVolumesSection));
        // The list and pointer are settled before the post, because listeners rebuild their rows
        // from them on receiving it.
        _mountedVolumesSection.reset();
        QVariantMap userInfo {
            {LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUserInfoKey,
             true}};
        if (prior)
            userInfo.insert(
                LHSidebarFileManagerSectionsControllerAllVolumeItemsPriorToTurningOffMountedVolumesUserInfoKey,
                QVariant::fromValue(*prior));
        post(userInfo);
    }
}

void LHSidebarFileManagerSectionsController::post(const QVariantMap &userInfo)
{
    // Naming this controller as sender lets a view controller listen to its own sections
    // controller alone.
    sidebarNotices().post(LHSidebarFileManagerSectionsControllerChangedNotification, this,
                          userInfo);
}
