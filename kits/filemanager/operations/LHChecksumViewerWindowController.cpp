/*
 * Builds the checksum window on demand and keeps a row controller for each given file. The first
 * call to window() creates the rows window, starts watching its events and runs windowDidLoad(),
 * which either leaves a "no files" label showing or adds the rows, each starting its work as it
 * goes in. The row controllers and the window's height callback share _viewControllers, so a row
 * joins that list before the height is updated. A close event on the window comes back through
 * eventFilter() and is passed to the delegate.
 */
#include "LHChecksumViewerWindowController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/operations/LHChecksumViewerViewController.h"
#include "filemanager/operations/LHProgressRowsWindow.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

LHChecksumViewerWindowControllerDelegate::~LHChecksumViewerWindowControllerDelegate() = default;

// The set is flattened once because a QSet has no defined order: row indexes stay stable for this
// controller's life, but which file comes first is arbitrary.
LHChecksumViewerWindowController::LHChecksumViewerWindowController(const QSet<QUrl> &fileURLs,
                                                                   QObject *parent)
    : QObject(parent)
    , _fileURLs(fileURLs)
    , _orderedFileURLs(fileURLs.values())
{ }

LHChecksumViewerWindowController::~LHChecksumViewerWindowController()
{
    // The window goes first, while this controller can still hear its events.
    if (m_rowsWindow) {
        // With the filter off, nothing the window does while it is deleted can reach
        // windowWillClose(), so the delegate is not called from this destructor.
        m_rowsWindow->window()->removeEventFilter(this);
        delete m_rowsWindow;
        m_rowsWindow = nullptr;
    }
}

QWidget *LHChecksumViewerWindowController::window()
{
    if (!m_rowsWindow) {
        LHProgressRowsWindow::Layout layout;
        layout.width = LHChecksumViewerViewController::preferredViewControllerSize().width();
        layout.bottomPadding = 0;
        layout.closesWhenEmpty = false;
        // The callback reads the list whenever it is called, so rows appended later are counted
        // without further notice.
        m_rowsWindow = new LHProgressRowsWindow(
            LHFMAK_LocalizedString(QStringLiteral("Checksum")),
            LHChecksumViewerViewController::preferredViewControllerSize().height(),
            [this] { return int(_viewControllers.size()); }, layout, this);
        m_rowsWindow->window()->installEventFilter(this);
        // m_rowsWindow must be set by now, as windowDidLoad() and the row methods use it
        // unchecked.
        windowDidLoad();
    }
    return m_rowsWindow->window();
}

void LHChecksumViewerWindowController::showWindow()
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

QScrollArea *LHChecksumViewerWindowController::tableView() const
{
    // Asking for the table does not create the window; before the first window() call the answer
    // is null.
    return m_rowsWindow ? m_rowsWindow->scrollArea() : nullptr;
}

QList<LHChecksumViewerViewController *> LHChecksumViewerWindowController::viewControllers() const
{
    QList<LHChecksumViewerViewController *> rows;
    // Rows destroyed elsewhere leave null entries, which are skipped here, so an index into the
    // result need not match the file's index.
    for (const auto &row : _viewControllers) {
        if (row)
            rows.append(row);
    }
    return rows;
}

void LHChecksumViewerWindowController::windowDidLoad()
{
    QScrollArea *table = m_rowsWindow->scrollArea();
    table->viewport()->setAutoFillBackground(false);
    table->widget()->setAutoFillBackground(false);
    _viewControllers.clear();

    _noFilesSpecifiedLabel = new QLabel(
        LHFMAK_LocalizedString(QStringLiteral("No Files Specified")), m_rowsWindow->window());
    _noFilesSpecifiedLabel->setAlignment(Qt::AlignCenter);
    // The label joins the layout in both cases and is hidden when there are rows to show.
    m_rowsWindow->window()->layout()->addWidget(_noFilesSpecifiedLabel);

    if (_orderedFileURLs.isEmpty()) {
        table->hide();
        updateWindowHeight();
        return;
    }
    _noFilesSpecifiedLabel->hide();
    for (int row = 0; row < _orderedFileURLs.size(); ++row)
        tableViewViewForRow(row);
    // The rows were added as one batch: one new height for all of them.
    tableViewDidAddRowView(int(_orderedFileURLs.size()) - 1);
}

LHChecksumViewerViewController *LHChecksumViewerWindowController::tableViewViewForRow(int row)
{
    // Every call makes a new controller, even for a row that already has one; `row` must be a
    // valid index into _orderedFileURLs.
    auto *controller = new LHChecksumViewerViewController(_orderedFileURLs.at(row), this);
    _viewControllers.append(controller);
    m_rowsWindow->addRowView(controller->view());
    // A row's work starts when it is inserted.
    controller->viewWillAppear();
    return controller;
}

void LHChecksumViewerWindowController::tableViewDidAddRowView(int)
{
    updateWindowHeight();
}

void LHChecksumViewerWindowController::tableViewDidRemoveRowView(int)
{
    updateWindowHeight();
}

void LHChecksumViewerWindowController::updateWindowHeight()
{
    m_rowsWindow->updateWindowHeight();
}

void LHChecksumViewerWindowController::windowWillClose()
{
    if (LHChecksumViewerWindowControllerDelegate *delegate = _delegate.get())
        delegate->checksumViewerWindowControllerDidClose(this);
}

bool LHChecksumViewerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class returns false, so the window still handles its
    // own close.
    if (m_rowsWindow && watched == m_rowsWindow->window() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}
