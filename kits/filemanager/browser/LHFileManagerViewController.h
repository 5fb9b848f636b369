#pragma once

// The file-manager pane: what a host may let it offer (its capabilities) and the settings that
// every pane of the process shares.

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/runtime/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMenu;
class LHBaseDirectoryDisplayViewController;

// Posted (nil object) when the class hidden-files policy changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKHiddenFilesPolicyChangedNote[];
// Posted (nil object) when the column view's keep-column-widths switch changes.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHVMKChangedSaveColumnWidthInColumnViewNotification[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKIconViewFontSizeChanged[];
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKListViewFontSizeChanged[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canUserQuitAppFromContextMenu READ canUserQuitAppFromContextMenu WRITE
                   setCanUserQuitAppFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowSettingsFromContextMenu READ canShowSettingsFromContextMenu WRITE
                   setCanShowSettingsFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateDirectories READ canCreateDirectories WRITE setCanCreateDirectories
                   NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateDirectoriesWithSelection READ canCreateDirectoriesWithSelection WRITE
                   setCanCreateDirectoriesWithSelection NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canTrashFiles READ canTrashFiles WRITE setCanTrashFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateTextFiles READ canCreateTextFiles WRITE setCanCreateTextFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool canShowQuicklookPreviewPanel READ canShowQuicklookPreviewPanel WRITE
                   setCanShowQuicklookPreviewPanel NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canArrangeFilesUsingArrangeFilesByPolicy READ canArrangeFilesUsingArrangeFilesByPolicy
            WRITE setCanArrangeFilesUsingArrangeFilesByPolicy NOTIFY capabilitiesChanged)
    Q_PROPERTY(qint64 includeHiddenFilesPolicy READ includeHiddenFilesPolicy WRITE
                   setIncludeHiddenFilesPolicy NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenAliasFolderDirectly READ canOpenAliasFolderDirectly WRITE
                   setCanOpenAliasFolderDirectly NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCreateAliasFiles READ canCreateAliasFiles WRITE setCanCreateAliasFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool canCompressFiles READ canCompressFiles WRITE setCanCompressFiles NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(bool isInViewOnlyMode READ isInViewOnlyMode WRITE setIsInViewOnlyMode NOTIFY
                   capabilitiesChanged)
    Q_PROPERTY(QMenu *contextMenuForViewOnlyMode READ contextMenuForViewOnlyMode WRITE
                   setContextMenuForViewOnlyMode NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canShareFiles READ canShareFiles WRITE setCanShareFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canTagFiles READ canTagFiles WRITE setCanTagFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView READ
                   shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView WRITE
                       setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView NOTIFY
                           capabilitiesChanged)
    Q_PROPERTY(bool canDuplicateSelectedFiles READ canDuplicateSelectedFiles WRITE
                   setCanDuplicateSelectedFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(
        bool canRenameFiles READ canRenameFiles WRITE setCanRenameFiles NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canCopySelectedItemsToClipboard READ canCopySelectedItemsToClipboard WRITE
                   setCanCopySelectedItemsToClipboard NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool allowFileOperationsOnHiddenItems READ allowFileOperationsOnHiddenItems WRITE
                   setAllowFileOperationsOnHiddenItems NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canPasteFilesFromClipboard READ canPasteFilesFromClipboard WRITE
                   setCanPasteFilesFromClipboard NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowServicesFromContextMenu READ canShowServicesFromContextMenu WRITE
                   setCanShowServicesFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowPackageContents READ canShowPackageContents WRITE
                   setCanShowPackageContents NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenDirectoriesInNewTabs READ canOpenDirectoriesInNewTabs WRITE
                   setCanOpenDirectoriesInNewTabs NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenDirectoriesInNewWindows READ canOpenDirectoriesInNewWindows WRITE
                   setCanOpenDirectoriesInNewWindows NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canShowFilesInFinderFromContextMenu READ canShowFilesInFinderFromContextMenu
                   WRITE setCanShowFilesInFinderFromContextMenu NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool showsGoToFolderMenuItemInContextMenu READ showsGoToFolderMenuItemInContextMenu
                   WRITE setShowsGoToFolderMenuItemInContextMenu NOTIFY capabilitiesChanged)

public:
    explicit LHFileManagerViewController(QObject *parent = nullptr);
    ~LHFileManagerViewController() override;

    // The capability key paths, in their fixed order; one list for the whole process.
    static const QStringList &capabilityKeyPaths();

    bool canUserQuitAppFromContextMenu() const { return _canUserQuitAppFromContextMenu; }
    void setCanUserQuitAppFromContextMenu(bool value)
    {
        setCapability(_canUserQuitAppFromContextMenu, value);
    }
    bool canShowSettingsFromContextMenu() const { return _canShowSettingsFromContextMenu; }
    void setCanShowSettingsFromContextMenu(bool value)
    {
        setCapability(_canShowSettingsFromContextMenu, value);
    }
    bool canCreateDirectories() const { return _canCreateDirectories; }
    void setCanCreateDirectories(bool value) { setCapability(_canCreateDirectories, value); }
    bool canCreateDirectoriesWithSelection() const { return _canCreateDirectoriesWithSelection; }
    void setCanCreateDirectoriesWithSelection(bool value)
    {
        setCapability(_canCreateDirectoriesWithSelection, value);
    }
    bool canTrashFiles() const { return _canTrashFiles; }
    void setCanTrashFiles(bool value) { setCapability(_canTrashFiles, value); }
    bool canCreateTextFiles() const { return _canCreateTextFiles; }
    void setCanCreateTextFiles(bool value) { setCapability(_canCreateTextFiles, value); }
    bool canShowQuicklookPreviewPanel() const { return _canShowQuicklookPreviewPanel; }
    void setCanShowQuicklookPreviewPanel(bool value)
    {
        setCapability(_canShowQuicklookPreviewPanel, value);
    }
    bool canArrangeFilesUsingArrangeFilesByPolicy() const
    {
        return _canArrangeFilesUsingArrangeFilesByPolicy;
    }
    void setCanArrangeFilesUsingArrangeFilesByPolicy(bool value)
    {
        setCapability(_canArrangeFilesUsingArrangeFilesByPolicy, value);
    }
    bool canOpenAliasFolderDirectly() const { return _canOpenAliasFolderDirectly; }
    void setCanOpenAliasFolderDirectly(bool value)
    {
        setCapability(_canOpenAliasFolderDirectly, value);
    }
    bool canCreateAliasFiles() const { return _canCreateAliasFiles; }
    void setCanCreateAliasFiles(bool value) { setCapability(_canCreateAliasFiles, value); }
    bool canCompressFiles() const { return _canCompressFiles; }
    void setCanCompressFiles(bool value) { setCapability(_canCompressFiles, value); }
    bool isInViewOnlyMode() const { return _isInViewOnlyMode; }
    void setIsInViewOnlyMode(bool value) { setCapability(_isInViewOnlyMode, value); }
    bool canShareFiles() const { return _canShareFiles; }
    void setCanShareFiles(bool value) { setCapability(_canShareFiles, value); }
    bool canTagFiles() const { return _canTagFiles; }
    void setCanTagFiles(bool value) { setCapability(_canTagFiles, value); }
    bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView() const
    {
        return _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView;
    }
    void setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(bool value)
    {
        setCapability(_shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView, value);
    }
    bool canDuplicateSelectedFiles() const { return _canDuplicateSelectedFiles; }
    void setCanDuplicateSelectedFiles(bool value)
    {
        setCapability(_canDuplicateSelectedFiles, value);
    }
    bool canRenameFiles() const { return _canRenameFiles; }
    void setCanRenameFiles(bool value) { setCapability(_canRenameFiles, value); }
    bool canCopySelectedItemsToClipboard() const { return _canCopySelectedItemsToClipboard; }
    void setCanCopySelectedItemsToClipboard(bool value)
    {
        setCapability(_canCopySelectedItemsToClipboard, value);
    }
    bool allowFileOperationsOnHiddenItems() const { return _allowFileOperationsOnHiddenItems; }
    void setAllowFileOperationsOnHiddenItems(bool value)
    {
        setCapability(_allowFileOperationsOnHiddenItems, value);
    }
    bool canPasteFilesFromClipboard() const { return _canPasteFilesFromClipboard; }
    void setCanPasteFilesFromClipboard(bool value)
    {
        setCapability(_canPasteFilesFromClipboard, value);
    }
    bool canShowServicesFromContextMenu() const { return _canShowServicesFromContextMenu; }
    void setCanShowServicesFromContextMenu(bool value)
    {
        setCapability(_canShowServicesFromContextMenu, value);
    }
    bool canShowPackageContents() const { return _canShowPackageContents; }
    void setCanShowPackageContents(bool value) { setCapability(_canShowPackageContents, value); }
    bool canOpenDirectoriesInNewTabs() const { return _canOpenDirectoriesInNewTabs; }
    void setCanOpenDirectoriesInNewTabs(bool value)
    {
        setCapability(_canOpenDirectoriesInNewTabs, value);
    }
    bool canOpenDirectoriesInNewWindows() const { return _canOpenDirectoriesInNewWindows; }
    void setCanOpenDirectoriesInNewWindows(bool value)
    {
        setCapability(_canOpenDirectoriesInNewWindows, value);
    }
    bool canShowFilesInFinderFromContextMenu() const
    {
        return _canShowFilesInFinderFromContextMenu;
    }
    void setCanShowFilesInFinderFromContextMenu(bool value)
    {
        setCapability(_canShowFilesInFinderFromContextMenu, value);
    }
    bool showsGoToFolderMenuItemInContextMenu() const
    {
        return _showsGoToFolderMenuItemInContextMenu;
    }
    void setShowsGoToFolderMenuItemInContextMenu(bool value)
    {
        setCapability(_showsGoToFolderMenuItemInContextMenu, value);
    }

    qint64 includeHiddenFilesPolicy() const { return _includeHiddenFilesPolicy; }
    void setIncludeHiddenFilesPolicy(qint64 policy)
    {
        setCapability(_includeHiddenFilesPolicy, policy);
    }
    QMenu *contextMenuForViewOnlyMode() const { return _contextMenuForViewOnlyMode; }
    void setContextMenuForViewOnlyMode(QMenu *menu);
    void setIsInViewOnlyMode(bool viewOnly, QMenu *contextMenuForViewOnlyMode);

    // The token this pane sends with the operations it starts, so its own views can tell them
    // from others'.
    QString senderContextToken() const { return _senderContextToken; }

    // The display controllers of the pane, each set once it exists; setting one hands it every
    // capability value at once.
    LHBaseDirectoryDisplayViewController *imageBrowserViewController() const { return _icon; }
    LHBaseDirectoryDisplayViewController *listViewController() const { return _list; }
    LHBaseDirectoryDisplayViewController *columnViewController() const { return _column; }
    void setImageBrowserViewController(LHBaseDirectoryDisplayViewController *controller);
    void setListViewController(LHBaseDirectoryDisplayViewController *controller);
    // The column controller also takes setShouldRestoreColumnWidthsBetweenApplicationLaunches
    // (an invokable method).
    void setColumnViewController(LHBaseDirectoryDisplayViewController *controller);
    // The attached sidebar takes setShowsOpenInNewTabContextMenuItem (an invokable method).
    void setAttachedSidebar(QObject *sidebar);

    // Hands every capability value to each display controller that exists, and to the sidebar.
    void syncBOOLCapabilityPropertiesForClient();

    void
    includeHiddenFilesClassPropertyValueChangedNotification(const platform::Notification &note);
    void shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
        const platform::Notification &note);

    // ---- Settings shared by every pane -------------------------------------------------
    static quint64 fontSizeForItemsInIconView();
    static void setFontSizeForItemsInIconView(quint64 size);
    static quint64 fontSizeForItemsInListView();
    static void setFontSizeForItemsInListView(quint64 size);
    static quint64 fontSizeForItemsInColumnView();
    static void setFontSizeForItemsInColumnView(quint64 size);

    static qint64 classIncludeHiddenFilesPolicy();
    static void setClassIncludeHiddenFilesPolicy(qint64 policy);

    static bool shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass();
    static void setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(bool value);

    static bool shouldRestoreViewTypeWhenDirectoryChanges();
    static void setShouldRestoreViewTypeWhenDirectoryChanges(bool restore);
    static qint64 defaultViewTypeForNewDirectories();
    static void setDefaultViewTypeForNewDirectories(qint64 viewType);
    static bool keepFoldersOnTopWhenSortingByName();
    static void setKeepFoldersOnTopWhenSortingByName(bool keep);
    static QStringList preferredDragTypes();
    // Seconds a spring-loaded folder stays selected in the icon view; 0 at launch, not kept.
    static double keepSpringLoadedItemSelectedDurationForIconView();
    static void setKeepSpringLoadedItemSelectedDurationForIconView(double seconds);

    // Forgets the cached class values so the next read goes to the settings store (tests).
    static void resetClassCachesForTesting();

Q_SIGNALS:
    // Emitted by every capability setter on a change; answered by one push of all values.
    void capabilitiesChanged();

private:
    template<typename T>
    void setCapability(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT capabilitiesChanged();
    }

    bool _canUserQuitAppFromContextMenu = false;
    bool _canShowSettingsFromContextMenu = false;
    bool _canCreateDirectories = true;
    bool _canCreateDirectoriesWithSelection = true;
    bool _canTrashFiles = true;
    bool _canCreateTextFiles = false;
    bool _canShowQuicklookPreviewPanel = true;
    bool _canArrangeFilesUsingArrangeFilesByPolicy = true;
    bool _canOpenAliasFolderDirectly = false;
    bool _canCreateAliasFiles = false;
    bool _canCompressFiles = true;
    bool _isInViewOnlyMode = false;
    bool _canShareFiles = true;
    bool _canTagFiles = true;
    bool _canDuplicateSelectedFiles = true;
    bool _canRenameFiles = true;
    bool _canCopySelectedItemsToClipboard = true;
    bool _allowFileOperationsOnHiddenItems = false;
    bool _canPasteFilesFromClipboard = true;
    bool _canShowServicesFromContextMenu = true;
    bool _canShowPackageContents = true;
    bool _canOpenDirectoriesInNewTabs = false;
    bool _canOpenDirectoriesInNewWindows = false;
    bool _canShowFilesInFinderFromContextMenu = false;
    bool _showsGoToFolderMenuItemInContextMenu = false;
    bool _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView = true;
    qint64 _includeHiddenFilesPolicy = 0;
    QPointer<QMenu> _contextMenuForViewOnlyMode;
    QString _senderContextToken;
    QPointer<LHBaseDirectoryDisplayViewController> _icon;
    QPointer<LHBaseDirectoryDisplayViewController> _list;
    QPointer<LHBaseDirectoryDisplayViewController> _column;
    QPointer<QObject> _sidebar;
    platform::ObserverToken _hiddenFilesObserver;
    platform::ObserverToken _columnWidthsObserver;
};
