// The back and forward history of one browser pane: a chain of visited folders that stays usable
// while folders in it are renamed, moved, deleted or unmounted. The current entry watches its two
// neighbours and relocates or drops them; the pane calls the recovery operations when its own
// root or current folder goes away.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class LHDirectoryNavigationStackItem;

// Implemented by the stack for the entries it makes.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryNavigationStackItemDelegate
{
public:
    using ItemPtr = std::shared_ptr<LHDirectoryNavigationStackItem>;

    virtual ~LHDirectoryNavigationStackItemDelegate();

    virtual void navigationStackItemChildItemWasMovedOrDeleted(LHDirectoryNavigationStackItem *item,
                                                               const ItemPtr &replacement) = 0;
    virtual ItemPtr
    replacementParentForNavigationStackItemWithLostParent(LHDirectoryNavigationStackItem *item) = 0;
    virtual void
    navigationStackItemParentItemWasMovedOrDeleted(LHDirectoryNavigationStackItem *item,
                                                   const ItemPtr &replacement) = 0;
};

// One visited folder (or alias of a folder). An entry owns the entries after it and refers
// weakly to the one before it, so the root entry owns the whole chain. Main thread only.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryNavigationStackItem
    : public std::enable_shared_from_this<LHDirectoryNavigationStackItem>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHDirectoryNavigationStackItem>;
    using Watcher = LHURLWatcherOneRenameOrRemoveEventOnly;

    static Ptr initNavigationStackItemForURL(const QUrl &url,
                                             LHDirectoryNavigationStackItemDelegate *delegate,
                                             const QUrl &rootItemURL);
    LHDirectoryNavigationStackItem(ConstructionTag, const QUrl &url,
                                   LHDirectoryNavigationStackItemDelegate *delegate,
                                   const QUrl &rootItemURL);
    ~LHDirectoryNavigationStackItem();

    LHDirectoryNavigationStackItem(const LHDirectoryNavigationStackItem &) = delete;
    LHDirectoryNavigationStackItem &operator=(const LHDirectoryNavigationStackItem &) = delete;

    void makeCurrent();
    void makeCurrentWithParentItemChildItem(const Ptr &parentItem, const Ptr &childItem);
    void resignCurrent();
    void resignCurrentWithParentItemChildItem(const Ptr &parentItem, const Ptr &childItem);

    // Whether the entry can still be shown; an alias whose target vanished is resolved again.
    bool doesExistAtPath();
    bool isPackage();
    // Same fileURL and same destinationURLLocation (folder URLs compared with a trailing slash).
    bool isEqual(const LHDirectoryNavigationStackItem *other) const;

    // Recovery.
    void stealRootItemURLReference(const QUrl &url);
    QUrl URLByResolvingFileReferenceURLOrNil() const;
    bool recoverItemWithUpdatedFilePathURL(const QUrl &url);

    QString description() const;

    const Watcher::Ptr &childWatch() const { return _childWatch; }
    const Watcher::Ptr &parentWatch() const { return _parentWatch; }
    bool isAlias() const { return _isAlias; }
    bool isCurrent() const { return _isCurrent; }
    Ptr parentItem() const { return _parentItem.lock(); }
    void setParentItem(const Ptr &item) { _parentItem = item; }
    Ptr childItem() const { return _childItem; }
    void setChildItem(const Ptr &item) { _childItem = item; }
    QUrl fileURL() const { return _fileURL; }
    QUrl destinationURLLocation() const { return _destinationURLLocation; }
    LHDirectoryNavigationStackItemDelegate *delegate() const;
    LHFileReference fileReferenceURL() const { return _fileReferenceURL; }
    QUrl rootURLInStack() const { return _rootURLInStack; }
    std::optional<bool> isPackageBoolWrapper() const { return _isPackageBoolWrapper; }

private:
    void stopChildWatch();
    void stopParentWatch();
    void refreshChildWatch();
    void refreshParentWatch();
    void childWatchReported(const QUrl &newURLOrNil);
    void dropForwardHistory();
    void locateMovedChildItem(const QUrl &reportedURL);
    void locateMovedParentItem();

    Watcher::Ptr _childWatch;
    Watcher::Ptr _parentWatch;
    bool _isAlias = false;
    bool _isCurrent = false;
    std::weak_ptr<LHDirectoryNavigationStackItem> _parentItem;
    Ptr _childItem;
    QUrl _fileURL;
    QUrl _destinationURLLocation;
    LHDirectoryNavigationStackItemDelegate *_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    LHFileReference _fileReferenceURL;
    QUrl _rootURLInStack;
    std::optional<bool> _isPackageBoolWrapper;
    // Tells a report of a watch already replaced from one of the watch in force.
    quint64 m_childWatchGeneration = 0;
    quint64 m_parentWatchGeneration = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryNavigationStack
    : public QObject,
      public LHDirectoryNavigationStackItemDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool canNavigateBackward READ canNavigateBackward WRITE setCanNavigateBackward NOTIFY
                   canNavigateBackwardChanged)
    Q_PROPERTY(bool canNavigateForward READ canNavigateForward WRITE setCanNavigateForward NOTIFY
                   canNavigateForwardChanged)

public:
    using ItemPtr = LHDirectoryNavigationStackItem::Ptr;

    enum NavigationStackOperation {
        NavigationStackOperationBackward = 1,
        NavigationStackOperationForward = 2,
        NavigationStackOperationNewDirectory = 3,
    };

    // The variable whose presence marks a confined process.
    static constexpr const char *SandboxedEnvironmentKey =
        "_LHFileManagerApplicationKitSandboxedEnvironment";

    explicit LHDirectoryNavigationStack(const QUrl &rootURL, QObject *parent = nullptr);
    ~LHDirectoryNavigationStack() override;

    void clearNavigationStackAndSetNewRoot(const QUrl &url);
    // Pushes a folder (packages included) or an alias of one; anything else is refused.
    bool changeCurrentDirectory(const QUrl &url);
    bool goBackward();
    bool goForward();
    bool changeCurrentDirectoryWithNavigationItemNavigationStackOperation(
        const ItemPtr &item, NavigationStackOperation operation);

    QUrl directoryOfColumnZeroInColumnView() const { return _directoryOfColumnZeroInColumnView; }
    // Empty means the root folder.
    void setDirectoryOfColumnZeroInColumnView(const QUrl &url);

    ItemPtr currentDirectoryItem() const { return _currentDirectoryItem; }
    ItemPtr rootDirectoryItem() const { return _rootDirectoryItem; }
    ItemPtr currentDirectoryItemForColumnZeroInColumnView() const
    {
        return _currentDirectoryItemForColumnZeroInColumnView;
    }

    QUrl currentDirectoryURL() const;
    QUrl rootURL() const;
    bool isCurrentAlias() const;
    QUrl URLForCurrentAliasUnresolvedOrNil() const;
    bool hasAliasOnStack() const;
    bool isGoBackURLPackage() const;
    bool isGoForwardURLPackage() const;

    bool shouldAttemptToHandleCurrentDirectoryError() const;
    QUrl handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible();
    QUrl handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    bool handleRootDirectoryErrorByMakingCurrentDirectoryNewRootIfPossible();

    // Stops every watch; the owner calls it before letting the stack go.
    void prepareForDeallocation();

    bool canNavigateBackward() const { return _canNavigateBackward; }
    void setCanNavigateBackward(bool value);
    bool canNavigateForward() const { return _canNavigateForward; }
    void setCanNavigateForward(bool value);

    void navigationStackItemChildItemWasMovedOrDeleted(LHDirectoryNavigationStackItem *item,
                                                       const ItemPtr &replacement) override;
    ItemPtr replacementParentForNavigationStackItemWithLostParent(
        LHDirectoryNavigationStackItem *item) override;
    void navigationStackItemParentItemWasMovedOrDeleted(LHDirectoryNavigationStackItem *item,
                                                        const ItemPtr &replacement) override;

Q_SIGNALS:
    void canNavigateBackwardChanged(bool canNavigateBackward);
    void canNavigateForwardChanged(bool canNavigateForward);

private:
    void updateNavigationFlags();
    // Where the current entry is now: below a root that moved, the same place below the root's
    // new path when the item there is still the same one, else wherever its reference leads.
    QUrl currentEntryPlaceNow() const;

    bool _canNavigateBackward = false;
    bool _canNavigateForward = false;
    QUrl _directoryOfColumnZeroInColumnView;
    ItemPtr _currentDirectoryItem;
    ItemPtr _rootDirectoryItem;
    ItemPtr _currentDirectoryItemForColumnZeroInColumnView;
    // The root's last move, old path and new: entries below it moved along.
    QString m_movedRootFrom;
    QString m_movedRootTo;
};
