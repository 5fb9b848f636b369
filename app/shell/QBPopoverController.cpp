/*
 * Builds the popover's content and keeps popover and content in step until this object goes. The
 * constructor sets preferences, loads the content view, hands it over and then subscribes to
 * dark-mode, sidebar-height and editing changes; the destructor undoes the links that are still
 * its own. Afterwards control arrives from three sides: notifications and signals, the popover's
 * delegate calls, and requests from the services, which are passed on to the content. Both
 * partners are held by QPointer, so each use checks that they still exist.
 */
#include "shell/QBPopoverController.h"

#include "shell/PopoverAnchor.h"
#include "shell/SizeStrings.h"
#include "shell/StandInPopoverController.h"

#include "documents/settings/RVSettingsWindowController.h"
#include "tabs/QBFileManagerViewController.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include <QWidget>

QBPopoverController::QBPopoverController(RVPopover *popover, QObject *parent)
    : QObject(parent)
    , m_popover(popover)
{
    popover->setDelegate(this);
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Set before the content is made, because loading its view below already starts restoring
    // tabs.
    LHFileManagerViewController::setKeepFoldersOnTopWhenSortingByName(
        defaults->boolForKey(QStringLiteral("KeepFoldersOnTopWhenSortingByName")));
    const bool darkMode = defaults->boolForKey(DarkModeEnabledKey);
    popover->setDarkModeEnabled(darkMode);

    auto *content = new QBFileManagerViewController(this);
    // The view loads here: the tabs' layout and toolbar are built and restoring starts.
    QWidget *view = content->view();
    // The saved size is applied before the popover receives the view; without a usable one the
    // view keeps the size it was built with.
    if (const std::optional<QSizeF> size = savedContentSize())
        view->resize(size->toSize());
    popover->setContentViewController(view);
    content->setDarkModeEnabled(darkMode);

    m_darkModeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr,
        [this](const platform::Notification &) { darkModePreferenceChangedNotification(); }, this);
    // Assigned only now: a call that reaches this object while the view loads still finds null and
    // gets the empty answer, such as no undo manager or an empty URL.
    m_popoverContentViewController = content;
    connect(content, &QBFileManagerViewController::inEditingSessionChanged, this,
            &QBPopoverController::inEditingSessionChanged);
    LHSidebarFileManagerViewController *sidebar = content->sidebarViewController();
    m_sidebarHeightObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString(LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification), sidebar,
        [this](const platform::Notification &note) {
            sidebarFileManagerViewControllerHeightOfAllRowsChangedNotification(note);
        },
        this);
    // The observer above hears only of later changes, so the height the rows have by now is passed
    // on by hand.
    if (sidebar) {
        popover->setSidebarViewController(sidebar->view());
        popover->setPreferredSidebarViewControllerHeight(sidebar->heightOfAllRows());
    }
}

// The content is a child of this object and is deleted by the QObject destructor, after this body
// has run. So everything the popover holds of it has to be taken back here, while the content can
// still be asked for its views.
QBPopoverController::~QBPopoverController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_darkModeObserver);
    platform::NotificationCenter::defaultCenter().removeObserver(m_sidebarHeightObserver);
    if (!m_popover)
        return;
    // Each link is cut only if it is still this object's own; a delegate or view that someone else
    // has set meanwhile stays in place.
    if (m_popover->delegate() == this)
        m_popover->setDelegate(nullptr);
    // Handed back, so that the content's views go with their controllers.
    if (m_popoverContentViewController &&
        m_popover->contentViewController() == m_popoverContentViewController->viewIfLoaded())
        m_popover->setContentViewController(nullptr);
    LHSidebarFileManagerViewController *sidebar = m_popoverContentViewController
        ? m_popoverContentViewController->sidebarViewController()
        : nullptr;
    if (sidebar && m_popover->sidebarViewController() == sidebar->view())
        m_popover->setSidebarViewController(nullptr);
}

std::optional<QSizeF> QBPopoverController::savedContentSize()
{
    const std::optional<QString> saved =
        LHUserDefaults::standardUserDefaults()->stringForKey(SavedSizeForContentViewControllerKey);
    if (!saved)
        return std::nullopt;
    const QSizeF size = sizeFromString(*saved);
    // One side that is too small rejects the whole size. Were the minimum 300 by 200, a saved 500
    // by 150 would give nullopt, while exactly 300 by 200 would be kept.
    const QSizeF minimum = RVPopover::defaultMinPopoverSize();
    if (minimum.width() > size.width() || minimum.height() > size.height())
        return std::nullopt;
    return size;
}

LHFileManagementUndoManager *QBPopoverController::undoManager() const
{
    return m_popoverContentViewController ? m_popoverContentViewController->undoManager() : nullptr;
}

void QBPopoverController::darkModePreferenceChangedNotification()
{
    // Read from the settings controller, whereas the constructor reads the stored default; popover
    // and content get the same value, so they can't differ.
    const bool enabled =
        RVSettingsWindowController::sharedSettingsWindowController()->darkModeEnabled();
    if (m_popover)
        m_popover->setDarkModeEnabled(enabled);
    if (m_popoverContentViewController)
        m_popoverContentViewController->setDarkModeEnabled(enabled);
}

void QBPopoverController::sidebarFileManagerViewControllerHeightOfAllRowsChangedNotification(
    const platform::Notification &note)
{
    LHSidebarFileManagerViewController *sidebar = m_popoverContentViewController
        ? m_popoverContentViewController->sidebarViewController()
        : nullptr;
    // Compared by sender, so that another sidebar's rows never set this drawer's height.
    if (!sidebar || note.object != sidebar || !m_popover)
        return;
    m_popover->setPreferredSidebarViewControllerHeight(sidebar->heightOfAllRows());
}

void QBPopoverController::inEditingSessionChanged()
{
    if (!m_popover || !m_popoverContentViewController)
        return;
    const bool editing = m_popoverContentViewController->inEditingSession();
    // The two switches are opposites: during an edit resizing is off and ending the edit on loss
    // of key status is on; afterwards both flip back.
    m_popover->setResizingEnabled(!editing);
    m_popover->setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(editing);
}

ApplicationTerminateReply QBPopoverController::applicationShouldTerminate()
{
    // False asks for a save that is finished on return, since the process may end right after the
    // answer; popoverDidClose() passes true, as the program runs on.
    if (m_popoverContentViewController)
        m_popoverContentViewController->updateTabInformationInBackground(false);
    return ApplicationTerminateReply::TerminateNow;
}

bool QBPopoverController::popoverShouldClose(RVPopover *popover)
{
    // An open sheet keeps the popover from closing.
    return !popover || popover->sheets().isEmpty();
}

QRectF QBPopoverController::popoverWillPositionSheetUsingRect(RVPopover *popover, QWidget *,
                                                              const QRectF &rect)
{
    QBFileManagerViewController *content = m_popoverContentViewController;
    QWidget *view = content ? content->viewIfLoaded() : nullptr;
    QWidget *window = popover ? popover->windowWidget() : nullptr;
    if (!view || !window)
        return rect;
    QRectF placed = rect;
    // Only the top edge moves; left edge and size stay as proposed. With the view 40 below the
    // window's top and an origin of 30.6, cut to 30, the sheet's top lands at 70.
    placed.moveTop(view->mapTo(window, QPoint(0, int(content->yOriginForSheets()))).y());
    return placed;
}

PopoverUndoManager *QBPopoverController::popoverWillReturnUndoManager(RVPopover *)
{
    // Lends this object rather than the tab's manager: undo calls then look up the selected tab
    // each time. Null while there is no manager to forward to.
    return undoManager() ? this : nullptr;
}

void QBPopoverController::popoverDidClose(RVPopover *)
{
    if (m_popoverContentViewController)
        m_popoverContentViewController->updateTabInformationInBackground(true);
}

// The selected tab's undo manager at the moment of asking, so that a switch moves Undo along.
bool QBPopoverController::canUndo() const
{
    LHFileManagementUndoManager *manager = undoManager();
    return manager && manager->canUndo();
}

bool QBPopoverController::canRedo() const
{
    LHFileManagementUndoManager *manager = undoManager();
    return manager && manager->canRedo();
}

void QBPopoverController::undo()
{
    if (LHFileManagementUndoManager *manager = undoManager())
        manager->undo();
}

void QBPopoverController::redo()
{
    if (LHFileManagementUndoManager *manager = undoManager())
        manager->redo();
}

PopoverUndoRefusal QBPopoverController::refusal(bool redo) const
{
    LHFileManagementUndoManager *manager = undoManager();
    // Without a manager there is nothing to refuse, so the result is empty.
    if (!manager)
        return {};
    const LHFileManagementUndoManager::Refusal refused = manager->refusal(redo);
    return {refused.message, refused.reason};
}

// ---- Services ----------------------------------------------------------------------------------

QUrl QBPopoverController::currentDirectoryURL() const
{
    return m_popoverContentViewController ? m_popoverContentViewController->currentDirectoryURL()
                                          : QUrl();
}

QUrl QBPopoverController::defaultRootDirectoryURLForNewTabs() const
{
    // A static call, so it answers even when the content is gone.
    return QBFileManagerViewController::defaultRootDirectoryURLForNewTabs();
}

bool QBPopoverController::inEditingSession() const
{
    return m_popoverContentViewController && m_popoverContentViewController->inEditingSession();
}

bool QBPopoverController::isPopoverShown() const
{
    return m_popover && m_popover->isShown();
}

void QBPopoverController::showPopover()
{
    if (!m_popover)
        return;
    // The program is not activated: the popover opens where its anchor is.
    QRectF bounds;
    // Only the anchor's size is used, with the origin at zero: an anchor of 24 by 22 at (900, 0)
    // gives (0, 0, 24, 22). With no anchor or no rectangle, the bounds stay empty.
    if (PopoverAnchor *anchor = m_popover->anchorToViewDuringResize())
        if (const std::optional<QRectF> rect = anchor->anchorRectOnScreen())
            bounds = QRectF(QPointF(), rect->size());
    m_popover->showRelativeToRectOfAnchorView(bounds, 1);
}

void QBPopoverController::performMakeNewTabServiceWithDirectories(const QList<QUrl> &directories,
                                                                  bool selectLast)
{
    // Without content the request is dropped, and the caller isn't told.
    if (m_popoverContentViewController)
        m_popoverContentViewController->performMakeNewTabServiceWithDirectoriesSelectLast(
            directories, selectLast);
}

void QBPopoverController::performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls)
{
    if (m_popoverContentViewController)
        m_popoverContentViewController->performShowInQuillboxPlusServiceWithURLs(urls);
}
