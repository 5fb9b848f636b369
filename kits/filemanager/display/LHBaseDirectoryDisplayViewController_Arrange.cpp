// The display controller's control of the shared preview panel and its arrange-by actions.
#include "LHBaseDirectoryDisplayViewController.h"

#include "LHArrangeFilesByMenu.h"

#include "platform/desktop/ResponderChain.h"

#include <QAction>
#include <QMenu>

namespace {

struct BaseDisplayPolicyAction
{
    qint64 policy;
    const char *action;
};

constexpr BaseDisplayPolicyAction BaseDisplayArrangeActions[] = {
    {0, "arrangeFilesByNoPolicy:"},
    {1, "arrangeFilesByName:"},
    {2, "arrangeFilesByModifiedDate:"},
    {3, "arrangeFilesByCreatedDate:"},
    {4, "arrangeFilesByLastOpenedDate:"},
    {5, "arrangeFilesByFileKind:"},
    {6, "arrangeFilesBySize:"},
    {7, "arrangeFilesByDateAdded:"},
    {21, "arrangeFilesByNameDescending:"},
    {22, "arrangeFilesByModifiedDateDescending:"},
    {23, "arrangeFilesByCreatedDateDescending:"},
    {24, "arrangeFilesByLastOpenedDateDescending:"},
    {25, "arrangeFilesByFileKindDescending:"},
    {26, "arrangeFilesBySizeDescending:"},
    {27, "arrangeFilesByDateAddedDescending:"},
};

// The arrange-by menu that holds the item `sender`, when it is such an item.
LHArrangeFilesByMenu *arrangeMenuOfSender(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item)
        return nullptr;
    for (QObject *holder : item->associatedObjects())
        if (auto *menu = qobject_cast<LHArrangeFilesByMenu *>(holder))
            return menu;
    return qobject_cast<LHArrangeFilesByMenu *>(item->parent());
}

} // namespace

// ---- Preview panel ------------------------------------------------------------------------------

bool LHBaseDirectoryDisplayViewController::acceptsPreviewPanelControl(platform::PreviewPanel *)
{
    return _canShowQuicklookPreviewPanel;
}

void LHBaseDirectoryDisplayViewController::beginPreviewPanelControl(platform::PreviewPanel *panel)
{
    if (!panel)
        return;
    panel->setDataSource(this);
    panel->setDelegate(this);
}

void LHBaseDirectoryDisplayViewController::endPreviewPanelControl(platform::PreviewPanel *panel)
{
    if (!panel)
        return;
    if (panel->dataSource() == static_cast<platform::PreviewPanelDataSource *>(this))
        panel->setDataSource(nullptr);
    if (panel->delegate() == static_cast<platform::PreviewPanelDelegate *>(this))
        panel->setDelegate(nullptr);
}

qint64
LHBaseDirectoryDisplayViewController::numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *)
{
    return 0;
}

platform::PreviewItemPtr
LHBaseDirectoryDisplayViewController::previewPanelPreviewItemAtIndex(platform::PreviewPanel *,
                                                                     qint64)
{
    return nullptr;
}

bool LHBaseDirectoryDisplayViewController::previewPanelHandleEvent(platform::PreviewPanel *,
                                                                   QEvent *)
{
    return false;
}

// ---- Arrange-by -------------------------------------------------------------------------------

QString LHBaseDirectoryDisplayViewController::arrangeActionForPolicy(qint64 policy)
{
    for (const BaseDisplayPolicyAction &entry : BaseDisplayArrangeActions)
        if (entry.policy == policy)
            return QString::fromLatin1(entry.action);
    return {};
}

void LHBaseDirectoryDisplayViewController::arrangeFilesByPolicy(qint64 policy)
{
    const QString action = arrangeActionForPolicy(policy);
    if (action.isEmpty())
        return;
    // Sent by name, so that a subclass's own version of the action runs.
    QMetaObject::invokeMethod(this,
                              platform::ResponderChain::methodNameForAction(action).constData(),
                              Qt::DirectConnection, Q_ARG(QObject *, nullptr));
}

void LHBaseDirectoryDisplayViewController::arrangeFilesWithPolicy(qint64 policy, QObject *sender)
{
    if (LHArrangeFilesByMenu *menu = arrangeMenuOfSender(sender))
        menu->setArrangeFilesPolicy(policy);
    if (_fileTree)
        _fileTree->setArrangeFilesPolicy(policy);
}

void LHBaseDirectoryDisplayViewController::arrangeFilesByNoPolicy(QObject *sender)
{
    arrangeFilesWithPolicy(0, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByName(QObject *sender)
{
    arrangeFilesWithPolicy(1, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByModifiedDate(QObject *sender)
{
    arrangeFilesWithPolicy(2, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByCreatedDate(QObject *sender)
{
    arrangeFilesWithPolicy(3, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByLastOpenedDate(QObject *sender)
{
    arrangeFilesWithPolicy(4, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByFileKind(QObject *sender)
{
    arrangeFilesWithPolicy(5, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesBySize(QObject *sender)
{
    arrangeFilesWithPolicy(6, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByDateAdded(QObject *sender)
{
    arrangeFilesWithPolicy(7, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByNameDescending(QObject *sender)
{
    arrangeFilesWithPolicy(21, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByModifiedDateDescending(QObject *sender)
{
    arrangeFilesWithPolicy(22, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByCreatedDateDescending(QObject *sender)
{
    arrangeFilesWithPolicy(23, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByLastOpenedDateDescending(QObject *sender)
{
    arrangeFilesWithPolicy(24, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByFileKindDescending(QObject *sender)
{
    arrangeFilesWithPolicy(25, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesBySizeDescending(QObject *sender)
{
    arrangeFilesWithPolicy(26, sender);
}
void LHBaseDirectoryDisplayViewController::arrangeFilesByDateAddedDescending(QObject *sender)
{
    arrangeFilesWithPolicy(27, sender);
}

bool LHBaseDirectoryDisplayViewController::canChangeArrangeFilesPolicyInCurrentState() const
{
    if (_fileTree &&
        (_fileTree->isProcessing() || _fileTree->isBatchLoading() ||
         _fileTree->hasColumnItemCurrentlyBatchLoading()))
        return false;
    if (inEditingSession())
        return false;
    return _canArrangeFilesUsingArrangeFilesByPolicy;
}

std::optional<bool>
LHBaseDirectoryDisplayViewController::shouldDisplayArrangeFilesBySubmenu(LHFileMenu *menu)
{
    return shouldDisplayArrangeFilesBySubmenu(static_cast<QMenu *>(menu));
}

bool LHBaseDirectoryDisplayViewController::shouldDisplayArrangeFilesBySubmenu(QMenu *menu)
{
    if (_fileTree &&
        (_fileTree->isProcessing() || _fileTree->isBatchLoading() ||
         _fileTree->hasColumnItemCurrentlyBatchLoading()))
        return false;
    if (inEditingSession())
        return false;
    LHArrangeFilesByMenu *arrangeMenu = nullptr;
    if (auto *fileMenu = qobject_cast<LHFileMenu *>(menu))
        arrangeMenu = fileMenu->arrangeFilesBySubmenu();
    else
        arrangeMenu = qobject_cast<LHArrangeFilesByMenu *>(menu);
    if (arrangeMenu && _fileTree)
        arrangeMenu->setArrangeFilesPolicy(_fileTree->arrangeFilesPolicy());
    return _canArrangeFilesUsingArrangeFilesByPolicy;
}
