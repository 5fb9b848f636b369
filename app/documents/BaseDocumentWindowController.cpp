/*
 * Joins one document to its main window, which the first call of window() builds with a toolbar,
 * the menu bar if there is a main menu, and this object as event filter and next responder.
 * Commands from either bar arrive here and go on to the document if it is still there. Closing can
 * start at the window or at the document, and m_closing lets both ways meet without doing the work
 * twice. Showing and closing windows also moves the program-wide activation policy, through
 * delayed steps that check the state again when they run.
 */
#include "documents/BaseDocumentWindowController.h"

#include "documents/ActivationPolicy.h"
#include "documents/BaseDocument.h"
#include "documents/DeferredSteps.h"
#include "documents/Document.h"
#include "documents/DocumentController.h"

#include "shell/ApplicationQueries.h"
#include "shell/QBApplicationMenuBar.h"

#include "documents/DocumentStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QIcon>
#include <QPageSetupDialog>
#include <QToolBar>

BaseDocumentWindowController::BaseDocumentWindowController(QObject *parent)
    : QObject(parent)
{ }

BaseDocumentWindowController::~BaseDocumentWindowController()
{
    // The filter comes off first, since deleting the window can still send it events while this
    // object is already partly destroyed.
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

void BaseDocumentWindowController::setDocument(Document *document)
{
    if (m_document == document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (document) {
        connect(document, &Document::fileURLChanged, this,
                &BaseDocumentWindowController::synchronizeWindowTitleWithDocumentName);
        connect(document->undoManager(), &platform::UndoManager::checkpoint, this,
                [] { platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate(); });
    }
    // Without a window there is nothing to title yet; window() sets the title when it builds one.
    if (m_window)
        synchronizeWindowTitleWithDocumentName();
}

QMainWindow *BaseDocumentWindowController::makeWindow()
{
    return new QMainWindow;
}

QMainWindow *BaseDocumentWindowController::window()
{
    if (m_window)
        return m_window;
    // Stored before the set-up below, so that code called from it, such as a windowDidLoad
    // override, gets this window from window() instead of building a second one.
    m_window = makeWindow();
    m_window->installEventFilter(this);
    // The menu bar's commands that no widget of the window answers come here.
    platform::ResponderChain::setNextResponder(m_window, this);
    if (QBApplicationMenuBar *menu = QBApplicationMenuBar::mainMenu())
        menu->installMenuBarInWindow(m_window);

    QToolBar *toolbar = m_window->addToolBar(documentsText("Toolbar"));
    toolbar->setObjectName(QStringLiteral("DocumentToolbar"));
    toolbar->setMovable(false);
    const auto addItem = [&](const char *icon, const char *title,
                             void (BaseDocumentWindowController::*action)()) {
        QAction *item =
            toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), documentsText(title));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    m_documentVersionsToolbarItem =
        addItem("document-open-recent", "Versions",
                &BaseDocumentWindowController::showDocumentVersionsActon);
    m_undoToolbarItem = addItem("edit-undo", "Undo", &BaseDocumentWindowController::undoAction);
    m_redoToolbarItem = addItem("edit-redo", "Redo", &BaseDocumentWindowController::redoAction);
    m_duplicateDocumentToolbarItem =
        addItem("edit-copy", "Duplicate", &BaseDocumentWindowController::duplicateDocumentAction);

    platform::WindowUpdateNotifier::instance();
    platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(platform::WindowDidUpdateNotification), m_window.data(),
        [this](const platform::Notification &) { validateToolbarItems(); }, this);

    // Runs once the toolbar is in place, and before the first title and validation, which
    // therefore see what an override set up.
    windowDidLoad();
    synchronizeWindowTitleWithDocumentName();
    validateToolbarItems();
    return m_window;
}

void BaseDocumentWindowController::windowDidLoad() { }

void BaseDocumentWindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!m_window)
        return;
    // A file named a[*] gives the title a[*][*][*]: Qt shows the first pair as a plain [*] and
    // puts the edited mark at the last one.
    QString name = m_document ? m_document->displayName() : QString();
    // "[*]" in a name would be taken for the edited mark's place.
    name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    m_window->setWindowTitle(name + QLatin1String("[*]"));
    m_window->setWindowModified(m_document && m_document->isDocumentEdited());
}

// If the program is already regular, the window just comes up. Otherwise the policy switches
// first, and the window is raised and activated by a step 500 ms later. A refused switch still
// shows the window, but without that step.
void BaseDocumentWindowController::showWindow()
{
    QMainWindow *shown = window();
    ActivationPolicy &policy = ActivationPolicy::shared();
    if (policy.activationPolicy() == ActivationPolicy::Regular) {
        shown->show();
        shown->raise();
        return;
    }
    const bool accepted = policy.setActivationPolicy(ActivationPolicy::Regular);
    shown->show();
    if (!accepted)
        return;
    // There is no shared menu bar to hand over here; the window becomes key once the desktop
    // has taken it in. A window closed meanwhile stays closed.
    QPointer<BaseDocumentWindowController> self(this);
    DeferredSteps::runAfter(KeyWindowDelay, [self] {
        // The step may run after the controller or its window has gone, or while the window is
        // closing, so each is tested here.
        if (self && self->m_window && self->m_window->isVisible() && !self->m_closing)
            self->makeWindowKeyAndOrderFront();
    });
}

void BaseDocumentWindowController::makeWindowKeyAndOrderFront()
{
    m_window->raise();
    m_window->activateWindow();
}

void BaseDocumentWindowController::windowWillClose()
{
    // Captures nothing of this object, which may be deleted within the 1000 ms. Open windows are
    // looked for when the step runs, not now, so a document opened in between keeps the program
    // regular.
    DeferredSteps::runAfter(ReturnToAccessoryDelay, [] {
        ActivationPolicy &policy = ActivationPolicy::shared();
        if (policy.activationPolicy() != ActivationPolicy::Accessory &&
            !doesApplicationHaveDocumentWindowControllerOpen())
            policy.setActivationPolicy(ActivationPolicy::Accessory);
    });
}

// Reached in two ways. When the document closes by itself, the window is hidden and the policy
// step started here. When the window's close event came first, eventFilter has started that step
// and set m_closing, so only the deletion is left.
void BaseDocumentWindowController::closeWindowForDocumentClose()
{
    if (!m_window)
        return;
    if (!m_closing) {
        m_closing = true;
        windowWillClose();
        m_window->hide();
    }
    // Not deleted at once, as the window's own close event may still be on the stack.
    m_window->deleteLater();
}

bool BaseDocumentWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        relayoutInterface();
    } else if (event->type() == QEvent::Close && !m_closing) {
        // Returning true keeps the event from the window, and ignore() tells Qt that the close was
        // refused, so the window stays open.
        if (m_document && !m_document->canClose()) {
            event->ignore();
            return true;
        }
        // Set before close(), which can come back to this object through
        // closeWindowForDocumentClose.
        m_closing = true;
        windowWillClose();
        if (m_document)
            m_document->close();
    }
    return QObject::eventFilter(watched, event);
}

void BaseDocumentWindowController::showDocumentVersionsActon()
{
    if (m_document)
        m_document->browseDocumentVersions();
}

void BaseDocumentWindowController::undoAction()
{
    if (m_document)
        m_document->undoManager()->undo();
    // Checked at once, so the buttons do not wait for the next window update.
    validateToolbarItems();
}

void BaseDocumentWindowController::redoAction()
{
    if (m_document)
        m_document->undoManager()->redo();
    validateToolbarItems();
}

void BaseDocumentWindowController::duplicateDocumentAction()
{
    if (m_document)
        m_document->duplicateDocument();
}

bool BaseDocumentWindowController::validateToolbarItem(QAction *item) const
{
    if (item == m_undoToolbarItem)
        return m_document && m_document->undoManager()->canUndo();
    if (item == m_redoToolbarItem)
        return m_document && m_document->undoManager()->canRedo();
    return true;
}

void BaseDocumentWindowController::validateToolbarItems()
{
    for (QAction *item : {m_documentVersionsToolbarItem.data(), m_undoToolbarItem.data(),
                          m_redoToolbarItem.data(), m_duplicateDocumentToolbarItem.data()}) {
        if (item)
            item->setEnabled(validateToolbarItem(item));
    }
}

void BaseDocumentWindowController::saveDocument()
{
    if (m_document)
        m_document->saveDocument();
}

void BaseDocumentWindowController::saveDocumentAs()
{
    if (m_document)
        m_document->saveToLocationChosenByUser();
}

void BaseDocumentWindowController::moveDocument()
{
    if (!m_document || m_document->fileURL().isEmpty())
        return;
    const QString path = QFileDialog::getSaveFileName(
        m_window, documentsText("Move To"), m_document->fileURL().toLocalFile(), QString(), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // An empty path is a cancelled dialog, and the document's own file is no move at all.
    if (path.isEmpty() || QUrl::fromLocalFile(path) == m_document->fileURL())
        return;
    platform::Error error;
    if (!m_document->moveToURL(QUrl::fromLocalFile(path), &error)) {
        platform::beep();
        platform::Alert::presentError(error, m_window);
    }
}

void BaseDocumentWindowController::revertDocumentToSaved()
{
    if (!m_document || m_document->fileURL().isEmpty() || !m_document->isDocumentEdited())
        return;
    platform::Alert alert;
    alert.setMessageText(documentsText("Do you want to revert “%1” to the version on disk?")
                             .arg(m_document->displayName()));
    alert.setInformativeText(documentsText("Your changes not yet saved will be lost."));
    alert.addButtonWithTitle(documentsText("Revert"));
    alert.addButtonWithTitle(documentsText("Cancel"));
    int response = 0;
    {
        // Autosave waits for the answer: a Revert finds the file as it was.
        const Document::QuestionScope asking(m_document);
        response = alert.runModal();
    }
    // The document is tested again because the modal alert runs an event loop in which it can go
    // away.
    if (response != platform::Alert::FirstButtonReturn || !m_document)
        return;
    platform::Error error;
    // Passing the document's own URL makes Document clear the change count; another URL would
    // count the contents read as a new change.
    if (!m_document->revertToContentsOfURL(m_document->fileURL(), m_document->fileType(), &error)) {
        platform::beep();
        platform::Alert::presentError(error, m_window);
    }
}

void BaseDocumentWindowController::runPageLayout()
{
    // The printer that the documents print with, so that the pages set up here are the ones used.
    QPageSetupDialog dialog(BaseDocument::sharedPrinter(), m_window);
    dialog.exec();
}

void BaseDocumentWindowController::printDocument()
{
    if (auto *document = qobject_cast<BaseDocument *>(m_document.data()))
        document->printDocument();
}

bool BaseDocumentWindowController::validateMenuItem(QAction *item) const
{
    if (!item || !m_document)
        return false;
    // Revert and move need a file that is still there, undo and redo share the toolbar's test, and
    // the remaining commands are left to the document, which knows the printing ones by tag.
    const QString action = QBApplicationMenuBar::actionOfItem(item);
    const bool titled = !m_document->fileURL().isEmpty() && !m_document->isFileRemoved();
    if (action == QLatin1String("revertDocumentToSaved:"))
        return titled && m_document->isDocumentEdited();
    if (action == QLatin1String("moveDocument:"))
        return titled;
    if (action == QLatin1String("undo:"))
        return validateToolbarItem(m_undoToolbarItem);
    if (action == QLatin1String("redo:"))
        return validateToolbarItem(m_redoToolbarItem);
    if (auto *document = qobject_cast<const BaseDocument *>(m_document.data()))
        return document->validateMenuItem(item);
    return true;
}
