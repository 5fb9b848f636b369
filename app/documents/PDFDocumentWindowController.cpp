/*
 * Shows a PDF's pages beside a pane of thumbnails that can be hidden, with toolbar items for
 * zooming, paging and rotating. The window is built first; loading it then fills the toolbar,
 * connects the view's signals and binds the document with its render queue to the view. A reload
 * of the document runs the same binding again and returns to the page that was showing. Rotations
 * go to the document, and each leaves an undo step holding the earlier angle. The thumbnail list
 * is made on first use and takes its size from the pane's width.
 */
#include "documents/PDFDocumentWindowController.h"

#include "documents/DocumentStrings.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFRenderQueue.h"
#include "documents/PDFThumbnailView.h"
#include "documents/PDFViewWithTouchBar.h"

#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/runtime/NotificationCenter.h"

#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Where the divider stands when the thumbnails first show.
constexpr int InitialSidebarWidth = 160;

// The thumbnails pane: the splitter gives a pane its size hint when it shows again, so the hint
// is the width the pane should come back at.
class ThumbnailsPane : public QWidget
{
public:
    using QWidget::QWidget;
    // Only the width is replaced; showSidebar sets preferredWidth before it shows the pane, so
    // that the splitter asks for the right value.
    QSize sizeHint() const override { return QSize(preferredWidth, QWidget::sizeHint().height()); }
    int preferredWidth = InitialSidebarWidth;
};

} // namespace

// The record an undo step carries: the page and the angle to put back on it.
std::shared_ptr<PDFPagePageAndRotationInfo>
PDFPagePageAndRotationInfo::pageRotationInfoWithPageAndRotation(int page, qint64 rotation)
{
    auto info = std::make_shared<PDFPagePageAndRotationInfo>();
    info->m_page = page;
    info->m_rotation = rotation;
    return info;
}

PDFDocumentWindowController::PDFDocumentWindowController(QObject *parent)
    : BaseDocumentWindowController(parent)
{ }

// Undo steps hold a bare pointer to this controller, so they must leave the document's undo
// manager before the controller is gone.
PDFDocumentWindowController::~PDFDocumentWindowController()
{
    if (Document *owner = document())
        owner->undoManager()->removeAllActionsWithTarget(this);
}

PDFNSDocument *PDFDocumentWindowController::pdfNSDocument() const
{
    return qobject_cast<PDFNSDocument *>(document());
}

QMainWindow *PDFDocumentWindowController::makeWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("PDFDocumentWindowController"));
    window->setProperty("windowController", QVariant::fromValue<QObject *>(this));

    m_mainSplitView = new QSplitter(Qt::Horizontal, window);
    // Dragging the divider can't squeeze the pane to nothing. It is hidden only through
    // hideSidebar, which keeps its width and lets isSidebarVisible tell the truth.
    m_mainSplitView->setChildrenCollapsible(false);
    m_thumbnailsPane = new ThumbnailsPane(m_mainSplitView);
    m_thumbnailsPane->setMinimumWidth(MinimumSidebarWidth);
    m_thumbnailsPane->setMaximumWidth(MaximumSidebarWidth);
    auto *paneLayout = new QVBoxLayout(m_thumbnailsPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_pdfView = new PDFViewWithTouchBar(m_mainSplitView);
    m_mainSplitView->addWidget(m_thumbnailsPane);
    m_mainSplitView->addWidget(m_pdfView);
    // Widening the window gives the extra space to the pages, and the thumbnails keep their width.
    m_mainSplitView->setStretchFactor(0, 0);
    m_mainSplitView->setStretchFactor(1, 1);
    // Moving the divider resizes the pane, and that event is what gives the thumbnails their new
    // size.
    m_thumbnailsPane->installEventFilter(this);
    window->resize(820, 900);
    return window;
}

// The base class goes first, as the toolbar is looked up by name afterwards and one is added only
// if none is found. The items must exist before the first validation at the end.
void PDFDocumentWindowController::windowDidLoad()
{
    BaseDocumentWindowController::windowDidLoad();
    QMainWindow *shown = window();
    shown->setCentralWidget(m_mainSplitView);

    QToolBar *toolbar = shown->findChild<QToolBar *>(QStringLiteral("DocumentToolbar"));
    if (!toolbar)
        toolbar = shown->addToolBar(documentsText("Toolbar"));
    // The action's type is left open because some items pass a lambda and others a member
    // function; connect takes both with this controller as the receiver.
    const auto addItem = [&](const char *icon, const char *title, auto action) {
        QAction *item =
            toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), documentsText(title));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    toolbar->addSeparator();
    m_thumbnailsToolbarItem = new ToggleToolbarItem(toolbar);
    m_thumbnailsToolbarItem->setText(documentsText("Thumbnails"));
    m_thumbnailsToolbarItem->setActiveImage(QIcon::fromTheme(QStringLiteral("view-sidetree")));
    // Both states use the same picture, so only the pressed look tells them apart.
    m_thumbnailsToolbarItem->setInactiveImage(m_thumbnailsToolbarItem->activeImage());
    // Shown pressed while active; its checked state follows the active state.
    m_thumbnailsToolbarItem->setCheckable(true);
    toolbar->addAction(m_thumbnailsToolbarItem);
    connect(m_thumbnailsToolbarItem, &QAction::triggered, this,
            &PDFDocumentWindowController::thumbnailsToolbarAction);
    m_zoomOutToolbarItem = addItem("zoom-out", "Zoom Out", [this] {
        m_pdfView->zoomOut();
        validatePDFToolbarItems();
    });
    m_zoomInToolbarItem = addItem("zoom-in", "Zoom In", [this] {
        m_pdfView->zoomIn();
        validatePDFToolbarItems();
    });
    m_pageUpToolbarItem = addItem("go-up", "Page Up", &PDFDocumentWindowController::pageUpAction);
    m_pageDownToolbarItem =
        addItem("go-down", "Page Down", &PDFDocumentWindowController::pageDownAction);
    m_rotateToolbarItem =
        addItem("object-rotate-right", "Rotate", &PDFDocumentWindowController::rotateAction);

    // The page and scale also change without the toolbar, by scrolling for instance, so the items
    // follow the view's signals as well.
    connect(m_pdfView, &PDFViewWithTouchBar::currentPageChanged, this,
            &PDFDocumentWindowController::validatePDFToolbarItems);
    connect(m_pdfView, &PDFViewWithTouchBar::scaleFactorChanged, this,
            &PDFDocumentWindowController::validatePDFToolbarItems);
    platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(platform::WindowDidUpdateNotification), shown,
        [this](const platform::Notification &) { validatePDFToolbarItems(); }, this);

    // The pages last, for the same reason as their view's scroll bars: the toolbar is drawn
    // while the first page is still rendering.
    m_mainSplitView->raise();
    bindDocument();
    // The pane and its button are set to hidden together, so the first click on "Thumbnails" shows
    // the pane.
    hideSidebar();
    setThumbnailsItemActive(false);
    m_pdfView->verticalScrollBar()->setValue(0);
    validatePDFToolbarItems();
}

// Runs when the window loads and after each reload. The unique connection matters because
// documentReloaded leads back here through documentWasReverted; a plain one would add another call
// with every reload. Without a PDF document, the view is given null for both document and queue.
void PDFDocumentWindowController::bindDocument()
{
    PDFNSDocument *pdf = pdfNSDocument();
    PDFRenderQueue *queue = pdf ? pdf->renderQueue() : nullptr;
    if (pdf)
        connect(pdf, &PDFNSDocument::documentReloaded, this,
                &PDFDocumentWindowController::documentWasReverted, Qt::UniqueConnection);
    m_pdfView->setDocument(pdf, queue);
    if (m_pdfThumbnailView)
        m_pdfThumbnailView->setPDFView(m_pdfView, queue);
}

// Makes the list on the first call, although it is const, so merely asking for it has a cost. The
// result is null only while there is neither a list nor a pane to put it in.
PDFThumbnailView *PDFDocumentWindowController::pdfThumbnailView() const
{
    return m_pdfThumbnailView || !m_thumbnailsPane
        ? m_pdfThumbnailView.data()
        : const_cast<PDFDocumentWindowController *>(this)->makeThumbnailView();
}

PDFThumbnailView *PDFDocumentWindowController::makeThumbnailView()
{
    // Not made with the window: the thumbnails start hidden, and making the list and its model
    // would hold back the first page.
    m_pdfThumbnailView = new PDFThumbnailView(m_thumbnailsPane);
    m_thumbnailsPane->layout()->addWidget(m_pdfThumbnailView);
    // The pane may have been resized before this list existed; the side worked out then is applied
    // now.
    if (m_thumbnailSide > 0)
        m_pdfThumbnailView->setThumbnailSize(QSize(m_thumbnailSide, m_thumbnailSide));
    PDFNSDocument *pdf = pdfNSDocument();
    m_pdfThumbnailView->setPDFView(m_pdfView, pdf ? pdf->renderQueue() : nullptr);
    return m_pdfThumbnailView;
}

// The current page is read before the document is bound again and restored after the new layout,
// so a reload doesn't lose the reader's place. Does nothing until the window's view exists.
void PDFDocumentWindowController::documentWasReverted()
{
    if (!m_pdfView)
        return;
    const int current = m_pdfView->currentPage();
    bindDocument();
    m_pdfView->layoutDocumentView();
    m_pdfView->goToPage(current);
    validatePDFToolbarItems();
}

// The view decides for zooming and paging, for instance no "Page Up" where there is no previous
// page. Other items, and these four too while there is no view, are left to the base class.
bool PDFDocumentWindowController::validateToolbarItem(QAction *item) const
{
    if (m_pdfView) {
        if (item == m_zoomInToolbarItem)
            return m_pdfView->canZoomIn();
        if (item == m_zoomOutToolbarItem)
            return m_pdfView->canZoomOut();
        if (item == m_pageUpToolbarItem)
            return m_pdfView->canGoToPreviousPage();
        if (item == m_pageDownToolbarItem)
            return m_pdfView->canGoToNextPage();
    }
    return BaseDocumentWindowController::validateToolbarItem(item);
}

// Enables the four view items here, skipping any not yet made, then has the base class check its
// own. The toolbar actions call it after changing the view, so the items are right at once.
void PDFDocumentWindowController::validatePDFToolbarItems()
{
    for (QAction *item : {m_zoomInToolbarItem.data(), m_zoomOutToolbarItem.data(),
                          m_pageUpToolbarItem.data(), m_pageDownToolbarItem.data()}) {
        if (item)
            item->setEnabled(validateToolbarItem(item));
    }
    validateToolbarItems();
}

void PDFDocumentWindowController::pageUpAction()
{
    m_pdfView->goToPreviousPage();
    validatePDFToolbarItems();
}

void PDFDocumentWindowController::pageDownAction()
{
    m_pdfView->goToNextPage();
    validatePDFToolbarItems();
}

void PDFDocumentWindowController::rotateAction()
{
    PDFNSDocument *pdf = pdfNSDocument();
    if (!pdf || pdf->pageCount() == 0)
        return;
    const int page = m_pdfView->currentPage();
    // Read before the change, since this is the angle the undo step has to restore. A page at 90
    // goes to 180 and one at 270 goes to 0, so the value stays below 360.
    const int rotation = pdf->rotationOfPage(page);
    // A quarter turn clockwise; the stored value was brought into 0…270 when read.
    pdf->setRotationOfPage(page, rotation == 270 ? 0 : rotation + 90);
    m_pdfView->layoutDocumentView();
    registerRotationUndo(page, rotation);
    pdf->updateChangeCount(Document::ChangeDone);
    validatePDFToolbarItems();
}

// Swaps the recorded angle with the current one and registers a step for the swap back, so the
// same code undoes and redoes. After a turn from 90 to 180 the step holds 90; running it sets 90
// and registers 180, which a further run puts back.
void PDFDocumentWindowController::handlePageRotationUndo(
    const std::shared_ptr<PDFPagePageAndRotationInfo> &info)
{
    PDFNSDocument *pdf = pdfNSDocument();
    if (!pdf || !info)
        return;
    const int current = pdf->rotationOfPage(info->page());
    pdf->setRotationOfPage(info->page(), int(info->rotation()));
    m_pdfView->layoutDocumentView();
    registerRotationUndo(info->page(), current);
}

void PDFDocumentWindowController::registerRotationUndo(int page, qint64 rotation)
{
    Document *owner = document();
    if (!owner)
        return;
    // The controller lives as long as its document; the step only points at it.
    std::shared_ptr<QObject> target(this, [](QObject *) {});
    // The shared pointer's empty deleter keeps the undo manager from destroying the controller.
    // The cast in the handler holds because the target registered is always this object.
    owner->undoManager()->registerUndoWithTarget(
        target,
        [](QObject *object, const QVariant &record) {
            static_cast<PDFDocumentWindowController *>(object)->handlePageRotationUndo(
                record.value<std::shared_ptr<PDFPagePageAndRotationInfo>>());
        },
        QVariant::fromValue(
            PDFPagePageAndRotationInfo::pageRotationInfoWithPageAndRotation(page, rotation)));
}

void PDFDocumentWindowController::printPDF()
{
    if (m_pdfView)
        m_pdfView->print();
}

// Flips the item's state first and lets the pane follow, whereas toggleSidebarVisibility starts
// from the pane and sets the item afterwards.
void PDFDocumentWindowController::thumbnailsToolbarAction()
{
    setThumbnailsItemActive(!m_thumbnailsToolbarItem->activeState());
    if (m_thumbnailsToolbarItem->activeState())
        showSidebar();
    else
        hideSidebar();
}

// Keeps the item's two states equal. setChecked doesn't emit triggered, so this can't set off
// thumbnailsToolbarAction again.
void PDFDocumentWindowController::setThumbnailsItemActive(bool active)
{
    m_thumbnailsToolbarItem->setActiveState(active);
    m_thumbnailsToolbarItem->setChecked(active);
}

void PDFDocumentWindowController::toggleSidebarVisibility()
{
    const bool wasHidden = !isSidebarVisible();
    if (wasHidden)
        showSidebar();
    else
        hideSidebar();
    setThumbnailsItemActive(wasHidden);
}

// Asks whether the pane itself was hidden. isVisible() would also say no while the whole window is
// off the screen, and a toggle would then go the wrong way.
bool PDFDocumentWindowController::isSidebarVisible() const
{
    return m_thumbnailsPane && !m_thumbnailsPane->isHidden();
}

// The width is taken only while the pane is really on the screen, so a second call, or one before
// the window shows, doesn't replace the remembered value.
void PDFDocumentWindowController::hideSidebar()
{
    // Shown again at the width it had.
    if (m_thumbnailsPane->isVisible())
        m_sidebarWidth = m_thumbnailsPane->width();
    m_thumbnailsPane->hide();
}

// The preferred width is set and the list made before the pane appears, so it comes up filled and
// at its width. The sizes are then set outright: with 820 across and a handle of 5, a sidebar of
// 160 leaves 655 for the pages. In a very narrow window the pages get 0 and not a negative size.
void PDFDocumentWindowController::showSidebar()
{
    const int sidebar = m_sidebarWidth > 0 ? m_sidebarWidth : InitialSidebarWidth;
    // Valid because makeWindow creates the pane as a ThumbnailsPane.
    static_cast<ThumbnailsPane *>(m_thumbnailsPane.data())->preferredWidth = sidebar;
    PDFThumbnailView *thumbnails = pdfThumbnailView();
    m_thumbnailsPane->show();
    const int total = m_mainSplitView->width() - m_mainSplitView->handleWidth();
    m_mainSplitView->setSizes({sidebar, std::max(0, total - sidebar)});
    // The current entry may have changed while the list was hidden, so it is brought into view.
    thumbnails->scrollTo(thumbnails->currentIndex());
}

// Thumbnails are square, with a side that is a fixed fraction of the pane's width, rounded down to
// whole pixels.
void PDFDocumentWindowController::splitViewDidResizeSubviews()
{
    const int width = m_thumbnailsPane->width();
    // Kept for a thumbnail view made later.
    m_thumbnailSide = int(ThumbnailSideFraction * width);
    if (m_pdfThumbnailView)
        m_pdfThumbnailView->setThumbnailSize(QSize(m_thumbnailSide, m_thumbnailSide));
}

// Only notes the pane's resizing; the event still goes on to the base class, whose answer decides
// whether it is stopped.
bool PDFDocumentWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_thumbnailsPane && event->type() == QEvent::Resize)
        splitViewDidResizeSubviews();
    return BaseDocumentWindowController::eventFilter(watched, event);
}

// Needs no validation of its own, since the view's scaleFactorChanged signal already updates the
// toolbar.
void PDFDocumentWindowController::zoomIn()
{
    if (m_pdfView)
        m_pdfView->zoomIn();
}

void PDFDocumentWindowController::zoomOut()
{
    if (m_pdfView)
        m_pdfView->zoomOut();
}
