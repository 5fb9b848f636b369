// The column view's lowest layer: the browser it shows and the rule for which items an action
// applies to when rows can be selected in several columns and a row may be right-clicked in
// another column than the selected one. It also answers the file menu's questions from those
// items. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"

#include <QPointer>

class LHFileSystemBrowserView;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBaseColumnViewControllerReturnItemsToPerformActionsOn
    : public LHBaseDirectoryDisplayViewController
{
    Q_OBJECT

public:
    explicit LHBaseColumnViewControllerReturnItemsToPerformActionsOn(QObject *parent = nullptr);
    // Leaves the browser without a delegate, so that it asks nothing of a tree that outlives us.
    ~LHBaseColumnViewControllerReturnItemsToPerformActionsOn() override;

    // The column browser this controller serves; set before the view loads.
    LHFileSystemBrowserView *browser() const { return m_browser; }
    void setBrowser(LHFileSystemBrowserView *browser) { m_browser = browser; }

    // The rows of the selected column, or the one right-clicked row (in any column up to the
    // last); empty when neither names a row that is there.
    LHFileURLImageBrowserItemArray itemsToPerformMenuActionsForCurrentState() const;

    QWidget *mainControlView() const override;
    bool hasSelectedItems() const override;
    quint64 numberOfSelectedItems() const override;

    // ---- file menu ----
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *menu) override;
    std::optional<bool> shouldDisplayFileMenu(LHFileMenu *menu) override;
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu) override;
    std::optional<QStringList> preselectedFinderTagTypesForFinderTagMenuItem(LHFileMenu *) override;
    std::optional<bool> shouldUpdateMenuItemTitleForActionType(qint64 type,
                                                               const QString &currentTitle,
                                                               LHFileMenu *menu) override;
    QString updateMenuItemTitleForActionType(qint64 type, LHFileMenu *menu) override;

private:
    QPointer<LHFileSystemBrowserView> m_browser;
};
