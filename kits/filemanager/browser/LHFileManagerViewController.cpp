#include "LHFileManagerViewController.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QMenu>
#include <QUuid>

#include <optional>

const char LHFMVKHiddenFilesPolicyChangedNote[] = "LHFMVKHiddenFilesPolicyChangedNote";
const char LHVMKChangedSaveColumnWidthInColumnViewNotification[] =
    "LHVMKChangedSaveColumnWidthInColumnViewNotification";
const char LHFMVKIconViewFontSizeChanged[] = "LHFMVKIconViewFontSizeChanged";
const char LHFMVKListViewFontSizeChanged[] = "LHFMVKListViewFontSizeChanged";

namespace {

const QString kHiddenFilesPolicyKey = QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey");
const QString kSaveColumnWidthsKey = QStringLiteral("SaveAndRestoreColumnViewColumnWidths");

// 3 and above mean "not read yet".
qint64 gHiddenFilesPolicy = 3;
// Until the icon view's drag handler exists to own it, the value lives here.
double gKeepSpringLoadedItemSelectedDuration = 0;

LHUserDefaults *defaults()
{
    return LHUserDefaults::standardUserDefaults();
}

// The three views keep their font size in the settings store; sizes outside 10-16 read as 13.
quint64 storedFontSize(const QString &key)
{
    const qint64 size = defaults()->integerForKey(key);
    return size >= 10 && size <= 16 ? quint64(size) : 13;
}

void setStoredFontSize(quint64 size, const QString &key, const char *note)
{
    if (size < 10 || size > 16 || size == storedFontSize(key))
        return;
    defaults()->setIntegerForKey(qint64(size), key);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(note));
}

} // namespace

const QStringList &LHFileManagerViewController::capabilityKeyPaths()
{
    static const QStringList paths {
        QStringLiteral("canUserQuitAppFromContextMenu"),
        QStringLiteral("canShowSettingsFromContextMenu"),
        QStringLiteral("canCreateDirectories"),
        QStringLiteral("canCreateDirectoriesWithSelection"),
        QStringLiteral("canTrashFiles"),
        QStringLiteral("canCreateTextFiles"),
        QStringLiteral("canShowQuicklookPreviewPanel"),
        QStringLiteral("canArrangeFilesUsingArrangeFilesByPolicy"),
        QStringLiteral("includeHiddenFilesPolicy"),
        QStringLiteral("canOpenAliasFolderDirectly"),
        QStringLiteral("canCreateAliasFiles"),
        QStringLiteral("canCompressFiles"),
        QStringLiteral("isInViewOnlyMode"),
        QStringLiteral("contextMenuForViewOnlyMode"),
        QStringLiteral("canShareFiles"),
        QStringLiteral("canTagFiles"),
        QStringLiteral("shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView"),
        QStringLiteral("canDuplicateSelectedFiles"),
        QStringLiteral("canRenameFiles"),
        QStringLiteral("canCopySelectedItemsToClipboard"),
        QStringLiteral("allowFileOperationsOnHiddenItems"),
        QStringLiteral("canPasteFilesFromClipboard"),
        QStringLiteral("canShowServicesFromContextMenu"),
        QStringLiteral("canShowPackageContents"),
        QStringLiteral("canOpenDirectoriesInNewTabs"),
        QStringLiteral("canOpenDirectoriesInNewWindows"),
        QStringLiteral("canShowFilesInFinderFromContextMenu"),
        QStringLiteral("showsGoToFolderMenuItemInContextMenu")};
    return paths;
}

LHFileManagerViewController::LHFileManagerViewController(QObject *parent)
    : QObject(parent)
    , _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(
          shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass())
    , _includeHiddenFilesPolicy(classIncludeHiddenFilesPolicy())
    , _senderContextToken(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    connect(this, &LHFileManagerViewController::capabilitiesChanged, this,
            &LHFileManagerViewController::syncBOOLCapabilityPropertiesForClient);
    auto &center = platform::NotificationCenter::defaultCenter();
    _hiddenFilesObserver =
        center.addObserver(QString::fromLatin1(LHFMVKHiddenFilesPolicyChangedNote), nullptr,
                           [this](const platform::Notification &note) {
                               includeHiddenFilesClassPropertyValueChangedNotification(note);
                           });
    _columnWidthsObserver = center.addObserver(
        QString::fromLatin1(LHVMKChangedSaveColumnWidthInColumnViewNotification), nullptr,
        [this](const platform::Notification &note) {
            shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
                note);
        });
}

LHFileManagerViewController::~LHFileManagerViewController()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(_hiddenFilesObserver);
    center.removeObserver(_columnWidthsObserver);
}

void LHFileManagerViewController::setContextMenuForViewOnlyMode(QMenu *menu)
{
    if (_contextMenuForViewOnlyMode == menu)
        return;
    _contextMenuForViewOnlyMode = menu;
    Q_EMIT capabilitiesChanged();
}

void LHFileManagerViewController::setIsInViewOnlyMode(bool viewOnly,
                                                      QMenu *contextMenuForViewOnlyMode)
{
    setIsInViewOnlyMode(viewOnly);
    setContextMenuForViewOnlyMode(contextMenuForViewOnlyMode);
}

void LHFileManagerViewController::setImageBrowserViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _icon = controller;
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::setListViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _list = controller;
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::setColumnViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _column = controller;
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::setAttachedSidebar(QObject *sidebar)
{
    _sidebar = sidebar;
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::syncBOOLCapabilityPropertiesForClient()
{
    QList<LHBaseDirectoryDisplayViewController *> children;
    for (LHBaseDirectoryDisplayViewController *c : {_icon.data(), _column.data(), _list.data()})
        if (c)
            children.append(c);
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanShowSettingsFromContextMenu(_canShowSettingsFromContextMenu);
        c->setCanUserQuitAppFromContextMenu(_canUserQuitAppFromContextMenu);
        c->setCanCreateDirectories(_canCreateDirectories);
        c->setCanCreateDirectoriesWithSelection(_canCreateDirectoriesWithSelection);
        c->setCanTrashFiles(_canTrashFiles);
        c->setCanCreateTextFiles(_canCreateTextFiles);
        c->setCanShowQuicklookPreviewPanel(_canShowQuicklookPreviewPanel);
        c->setCanArrangeFilesUsingArrangeFilesByPolicy(_canArrangeFilesUsingArrangeFilesByPolicy);
    }
    // The icon controller owns the tree that the other views share.
    if (_icon)
        QMetaObject::invokeMethod(_icon, "setIncludeHiddenFilesPolicy", Qt::DirectConnection,
                                  Q_ARG(qint64, _includeHiddenFilesPolicy));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanOpenAliasFolderDirectly(_canOpenAliasFolderDirectly);
        c->setCanCreateAliasFiles(_canCreateAliasFiles);
        c->setCanCompressFiles(_canCompressFiles);
        c->setCanDuplicateSelectedFiles(_canDuplicateSelectedFiles);
        c->setCanRenameFiles(_canRenameFiles);
        c->setCanTagFiles(_canTagFiles);
        c->setIsInViewOnlyMode(_isInViewOnlyMode);
        c->setContextMenuForViewOnlyMode(_contextMenuForViewOnlyMode);
        c->setCanShareFiles(_canShareFiles);
        c->setCanCopySelectedItemsToClipboard(_canCopySelectedItemsToClipboard);
        c->setAllowFileOperationsOnHiddenItems(_allowFileOperationsOnHiddenItems);
        c->setCanPasteFilesFromClipboard(_canPasteFilesFromClipboard);
        c->setCanShowServicesFromContextMenu(_canShowServicesFromContextMenu);
    }
    if (_column)
        QMetaObject::invokeMethod(
            _column, "setShouldRestoreColumnWidthsBetweenApplicationLaunches", Qt::DirectConnection,
            Q_ARG(bool, _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setFilemanagerViewControllerContextToken(_senderContextToken);
        c->setCanShowPackageContents(_canShowPackageContents);
        c->setCanOpenDirectoriesInNewTabs(_canOpenDirectoriesInNewTabs);
    }
    if (_sidebar)
        QMetaObject::invokeMethod(_sidebar, "setShowsOpenInNewTabContextMenuItem",
                                  Qt::DirectConnection, Q_ARG(bool, _canOpenDirectoriesInNewTabs));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanOpenDirectoriesInNewWindows(_canOpenDirectoriesInNewWindows);
        c->setCanShowFilesInFinderFromContextMenu(_canShowFilesInFinderFromContextMenu);
        c->setShowsGoToFolderMenuItemInContextMenu(_showsGoToFolderMenuItemInContextMenu);
    }
}

void LHFileManagerViewController::includeHiddenFilesClassPropertyValueChangedNotification(
    const platform::Notification &)
{
    setIncludeHiddenFilesPolicy(classIncludeHiddenFilesPolicy());
}

void LHFileManagerViewController::
    shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
        const platform::Notification &)
{
    setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(
        shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass());
}

// ---- Settings shared by every pane ---------------------------------------------------------

quint64 LHFileManagerViewController::fontSizeForItemsInIconView()
{
    return storedFontSize(QStringLiteral("LHFMAKFontSizeToUseForIconView"));
}

void LHFileManagerViewController::setFontSizeForItemsInIconView(quint64 size)
{
    setStoredFontSize(size, QStringLiteral("LHFMAKFontSizeToUseForIconView"),
                      LHFMVKIconViewFontSizeChanged);
}

quint64 LHFileManagerViewController::fontSizeForItemsInListView()
{
    return storedFontSize(QStringLiteral("LHFMAKFontSizeToUseForListView"));
}

void LHFileManagerViewController::setFontSizeForItemsInListView(quint64 size)
{
    setStoredFontSize(size, QStringLiteral("LHFMAKFontSizeToUseForListView"),
                      LHFMVKListViewFontSizeChanged);
}

quint64 LHFileManagerViewController::fontSizeForItemsInColumnView()
{
    return storedFontSize(QStringLiteral("LHFMAKFontSizeToUseForColumnView"));
}

void LHFileManagerViewController::setFontSizeForItemsInColumnView(quint64 size)
{
    setStoredFontSize(size, QStringLiteral("LHFMAKFontSizeToUseForColumnView"),
                      LHFMVKColumnViewFontSizeChanged);
}

qint64 LHFileManagerViewController::classIncludeHiddenFilesPolicy()
{
    if (gHiddenFilesPolicy >= 0 && gHiddenFilesPolicy <= 2)
        return gHiddenFilesPolicy;
    const qint64 stored = defaults()->integerForKey(kHiddenFilesPolicyKey);
    if (stored >= 0 && stored <= 2) {
        gHiddenFilesPolicy = stored;
    } else {
        gHiddenFilesPolicy = 0;
        defaults()->setIntegerForKey(0, kHiddenFilesPolicyKey);
    }
    return gHiddenFilesPolicy;
}

void LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(qint64 policy)
{
    // Negative values are refused like those above 2: no policy has them.
    if (policy < 0 || policy > 2 || policy == classIncludeHiddenFilesPolicy())
        return;
    gHiddenFilesPolicy = policy;
    defaults()->setIntegerForKey(policy, kHiddenFilesPolicyKey);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHFMVKHiddenFilesPolicyChangedNote));
}

bool LHFileManagerViewController::
    shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass()
{
    const QVariant stored = defaults()->objectForKey(kSaveColumnWidthsKey);
    return stored.isValid() ? defaults()->boolForKey(kSaveColumnWidthsKey) : true;
}

void LHFileManagerViewController::
    setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(bool value)
{
    if (value == shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass())
        return;
    defaults()->setBoolForKey(value, kSaveColumnWidthsKey);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHVMKChangedSaveColumnWidthInColumnViewNotification));
}

bool LHFileManagerViewController::shouldRestoreViewTypeWhenDirectoryChanges()
{
    return LHDirectoryTree::shouldRestoreViewTypeWhenDirectoryChanges();
}

void LHFileManagerViewController::setShouldRestoreViewTypeWhenDirectoryChanges(bool restore)
{
    LHDirectoryTree::setShouldRestoreViewTypeWhenDirectoryChanges(restore);
}

qint64 LHFileManagerViewController::defaultViewTypeForNewDirectories()
{
    return LHDirectoryTree::defaultViewTypeForNewDirectories();
}

void LHFileManagerViewController::setDefaultViewTypeForNewDirectories(qint64 viewType)
{
    LHDirectoryTree::setDefaultViewTypeForNewDirectories(viewType);
}

bool LHFileManagerViewController::keepFoldersOnTopWhenSortingByName()
{
    return LHFileURLImageBrowserItem::keepFoldersOnTopWhenSortingByName();
}

void LHFileManagerViewController::setKeepFoldersOnTopWhenSortingByName(bool keep)
{
    LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(keep);
}

QStringList LHFileManagerViewController::preferredDragTypes()
{
    return LHBaseDirectoryDisplayViewController::preferredDragTypes();
}

double LHFileManagerViewController::keepSpringLoadedItemSelectedDurationForIconView()
{
    return gKeepSpringLoadedItemSelectedDuration;
}

void LHFileManagerViewController::setKeepSpringLoadedItemSelectedDurationForIconView(double seconds)
{
    gKeepSpringLoadedItemSelectedDuration = seconds;
}

void LHFileManagerViewController::resetClassCachesForTesting()
{
    gHiddenFilesPolicy = 3;
}
