/*
 * Runs a window with the rendered preview above the Markdown source and keeps both in step with
 * the document. Text goes from the document into the editor on load and revert; each edit goes
 * back to the document and asks for a new rendering. The splitter's sizes are the only record of
 * whether the editor is hidden, and the toggle button, undo and redo are worked out from them.
 * makeWindow must run before windowDidLoad, which uses the split view and the two view controllers
 * it creates.
 */
#include "documents/MarkdownDocumentWindowController.h"

#include "documents/DocumentStrings.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/MarkdownDocument.h"

#include "platform/files/Paths.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>

namespace {

// Gives a checkable button both pictures at once: Qt draws the one that fits its checked state, so
// nothing has to swap icons on a toggle.
QIcon bundledIcon(const QString &off, const QString &on)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/%1.svg").arg(off), {}, QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/images/%1.svg").arg(on), {}, QIcon::Normal, QIcon::On);
    return icon;
}

constexpr int RegularIconSize = 24;
constexpr int SmallIconSize = 16;

} // namespace

MarkdownDocumentWindowControllerToolbar::MarkdownDocumentWindowControllerToolbar(QToolBar *toolbar,
                                                                                 QObject *parent)
    : QObject(parent)
    , m_toolbar(toolbar)
{
    // The toolbar's own menu, where a system toolbar would offer its sizes.
    toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (!m_toolbar)
            return;
        // The menu is built anew each time, so its check mark shows the present size mode.
        QMenu *menu = makeContextMenu(m_toolbar);
        // popup() returns while the menu is still open, so the menu has to delete itself once it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_toolbar->mapToGlobal(position));
    });
}

void MarkdownDocumentWindowControllerToolbar::setSizeMode(int sizeMode)
{
    m_sizeMode = sizeMode;
    if (m_toolbar) {
        // Any mode other than SizeModeSmall gives the regular size: 16 by 16 for small, 24 by 24
        // otherwise.
        const int side = sizeMode == SizeModeSmall ? SmallIconSize : RegularIconSize;
        m_toolbar->setIconSize(QSize(side, side));
    }
    if (m_itemSizeDelegate)
        m_itemSizeDelegate->toolbarSizeModeDidChange(this, sizeMode);
}

QMenu *MarkdownDocumentWindowControllerToolbar::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *small = menu->addAction(documentsText("Use Small Size"));
    small->setCheckable(true);
    small->setChecked(m_sizeMode == SizeModeSmall);
    // `checked` is the state after the click: ticking the entry chooses the small size, unticking
    // it goes back to the regular one.
    connect(small, &QAction::triggered, this,
            [this](bool checked) { setSizeMode(checked ? SizeModeSmall : SizeModeRegular); });
    return menu;
}

ToggleMarkdownEditorToolbarItemButton::ToggleMarkdownEditorToolbarItemButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("ToggleMarkdownEditorButton"));
    // Checked stands for a visible editor. Qt flips the state before it emits clicked, so the
    // click handler already reads the state the user wants.
    setCheckable(true);
    setToolTip(documentsText("Show or Hide the Editor"));
    setUseSmallImages(false);
}

void ToggleMarkdownEditorToolbarItemButton::setUseSmallImages(bool useSmallImages)
{
    m_useSmallImages = useSmallImages;
    m_imageName =
        useSmallImages ? QStringLiteral("BottomViewBlackSmall") : QStringLiteral("BottomViewBlack");
    m_alternateImageName =
        useSmallImages ? QStringLiteral("BottomViewBlueSmall") : QStringLiteral("BottomViewBlue");
    setIcon(bundledIcon(m_imageName, m_alternateImageName));
    const int side = useSmallImages ? SmallIconSize : RegularIconSize;
    setIconSize(QSize(side, side));
}

MarkdownDocumentWindowController::MarkdownDocumentWindowController(MarkdownDocument *document,
                                                                   QObject *parent)
    : BaseDocumentWindowController(parent)
{
    setDocument(document);
}

MarkdownDocumentWindowController::~MarkdownDocumentWindowController()
{
    // The views belong to the window, which the base deletes; nothing may call back meanwhile.
    if (m_editorViewController)
        m_editorViewController->setDelegate(nullptr);
}

MarkdownDocument *MarkdownDocumentWindowController::markdownDocument() const
{
    return qobject_cast<MarkdownDocument *>(document());
}

QMainWindow *MarkdownDocumentWindowController::makeWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("MarkdownDocumentWindowController"));
    window->resize(720, 640);
    m_splitView = new QSplitter(Qt::Vertical, window);
    m_splitView->setObjectName(QStringLiteral("MarkdownSplitView"));
    m_splitView->setChildrenCollapsible(false);
    window->setCentralWidget(m_splitView);
    // Both controllers are children of this one, but their views stay without a parent until
    // windowDidLoad puts them in the splitter.
    m_htmlDisplayViewController = new LHVersoHTMLDisplayerViewController(this);
    m_editorViewController = new LHVersoMarkdownEditorViewController(this);
    m_editorViewController->setDelegate(this);
    return window;
}

void MarkdownDocumentWindowController::windowDidLoad()
{
    BaseDocumentWindowController::windowDidLoad();
    QMainWindow *shown = window();

    // makeWindow adds no toolbar, so it is looked up by name. Without one there is no toggle
    // button and no size menu, and the methods that use the button check for null.
    if (auto *bar = shown->findChild<QToolBar *>(QStringLiteral("DocumentToolbar"))) {
        m_toolbar = new MarkdownDocumentWindowControllerToolbar(bar, this);
        m_toolbar->setItemSizeDelegate(this);
        bar->addSeparator();
        m_toggleEditorToolbarItemButton = new ToggleMarkdownEditorToolbarItemButton(bar);
        bar->addWidget(m_toggleEditorToolbarItemButton);
        // clicked comes from the user only, while toggled would also fire on setChecked.
        // updateToggleEditorButtonState calls setChecked after each move of the divider, so with
        // toggled that update would move the divider again.
        connect(m_toggleEditorToolbarItemButton, &QToolButton::clicked, this,
                [this] { toggleEditorButtonAction(m_toggleEditorToolbarItemButton); });
    }

    // Pictures next to the file show in the preview.
    if (MarkdownDocument *markdown = markdownDocument(); markdown && markdown->fileURL().isValid())
        m_htmlDisplayViewController->view()->setBaseFolderURL(
            platform::parentFolderURL(markdown->fileURL()));
    // Saving under another name can move the document to another folder, and relative pictures
    // must then be looked up there. A URL that is not a local file leaves the old folder in place.
    connect(markdownDocument(), &Document::fileURLChanged, this,
            [this](const QUrl &, const QUrl &url) {
                if (m_htmlDisplayViewController && url.isLocalFile())
                    m_htmlDisplayViewController->view()->setBaseFolderURL(
                        platform::parentFolderURL(url));
            });

    // The order fixes the indexes used throughout: pane 0 is the preview, pane 1 the editor.
    // Adding the views also makes the splitter their parent, and so their owner.
    m_splitView->addWidget(m_htmlDisplayViewController->view());
    m_splitView->addWidget(m_editorViewController->view());
    // Only the editor may collapse.
    m_splitView->setCollapsible(0, false);
    m_splitView->setCollapsible(1, true);
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 1);
    m_splitView->installEventFilter(this);
    connect(m_splitView, &QSplitter::splitterMoved, this,
            &MarkdownDocumentWindowController::splitViewDidResizeSubviews);

    // The text must be in the editor before the conversion, which reads the editor and not the
    // document. Setting it does not call the delegate, so the first rendering has to be asked for
    // here.
    syncInterfaceWithDocument();
    doConvertMarkdownStringToHTML();
    updateToggleEditorButtonState();
    // A new document has nothing to preview yet: what the user types goes into the editor.
    if (MarkdownDocument *markdown = markdownDocument();
        markdown && markdown->isBrandNewDocument() && !isEditorPaneHidden())
        m_editorViewController->view()->setFocus();
}

void MarkdownDocumentWindowController::syncInterfaceWithDocument()
{
    MarkdownDocument *markdown = markdownDocument();
    // A null text means a new document nothing was typed into, and the editor is left alone. An
    // empty text that is not null does replace what the editor holds.
    if (markdown && !markdown->markdownText().isNull() && m_editorViewController)
        m_editorViewController->setString(markdown->markdownText());
}

void MarkdownDocumentWindowController::documentWasReverted()
{
    // The editor takes the text without calling the delegate, so a revert does not count as an
    // edit, and the preview must be refreshed explicitly.
    syncInterfaceWithDocument();
    doConvertMarkdownStringToHTML();
}

void MarkdownDocumentWindowController::relayoutInterface()
{
    // The split view is the window's central widget: the window's layout sizes it.
    updateToggleEditorButtonState();
}

void MarkdownDocumentWindowController::versoMarkdownEditorViewControllerTextDidChange(
    LHVersoMarkdownEditorViewController *editor)
{
    doConvertMarkdownStringToHTML();
    if (MarkdownDocument *markdown = markdownDocument()) {
        markdown->setMarkdownText(editor->string());
        markdown->updateChangeCount(Document::ChangeDone);
    }
    validateToolbarItems();
}

void MarkdownDocumentWindowController::doConvertMarkdownStringToHTML()
{
    if (!m_htmlDisplayViewController || !m_editorViewController)
        return;
    // One rendering runs at a time, and edits made meanwhile are folded into one more. If "a" is
    // being rendered while "b" and "c" are typed, both only set the flag, and the completion then
    // renders "abc" once.
    if (m_htmlDisplayViewController->isConvertingMarkdownToHTML()) {
        m_isCurrentMarkdownLoadDirty = true;
        return;
    }
    // The completion runs later, when this controller may be gone; the QPointer is null by then,
    // and the callback does nothing.
    QPointer<MarkdownDocumentWindowController> self(this);
    m_htmlDisplayViewController->loadWithMarkdownString(
        m_editorViewController->string(), true, [self] {
            if (self && self->m_isCurrentMarkdownLoadDirty) {
                // Cleared before the next rendering starts, so that an edit made during that one
                // can set it again.
                self->m_isCurrentMarkdownLoadDirty = false;
                self->doConvertMarkdownStringToHTML();
            }
        });
}

bool MarkdownDocumentWindowController::isEditorPaneHidden() const
{
    if (!m_splitView || m_splitView->count() < 2)
        return false;
    // Before the first layout every pane is empty; the editor counts as shown then.
    const QList<int> sizes = m_splitView->sizes();
    // Sizes of {600, 0} mean hidden, {300, 300} and {0, 0} mean shown.
    return sizes.value(1) == 0 && sizes.value(0) > 0;
}

void MarkdownDocumentWindowController::setDividerPosition(int position)
{
    const QList<int> sizes = m_splitView->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    // Keeps both sizes from going negative: with panes of {400, 200}, a position of 700 becomes
    // 600 and gives {600, 0}, which hides the editor.
    position = std::clamp(position, 0, total);
    m_splitView->setSizes({position, total - position});
    // QSplitter emits splitterMoved when its handle is moved, not for setSizes, so the button and
    // toolbar are brought up to date by hand.
    splitViewDidResizeSubviews();
}

void MarkdownDocumentWindowController::toggleEditorButtonAction(
    ToggleMarkdownEditorToolbarItemButton *sender)
{
    if (!sender || !m_splitView)
        return;
    const int total = m_splitView->sizes().value(0) + m_splitView->sizes().value(1);
    // Showing the editor returns to the remembered divider. From {350, 250}, hiding stores 350 and
    // sets {600, 0}, and showing sets {350, 250} again. With nothing remembered, as when the
    // editor was first collapsed by dragging, the space is halved: 300 each.
    if (sender->isChecked()) {
        setDividerPosition(m_rememberedDividerPosition > 0 ? int(m_rememberedDividerPosition)
                                                           : total / 2);
    } else {
        // Must be read before the divider moves, as afterwards pane 0 takes up the whole height.
        m_rememberedDividerPosition = m_splitView->sizes().value(0);
        setDividerPosition(total);
    }
}

bool MarkdownDocumentWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the splitter does, so the pane sizes are still the old ones.
    // The queued call runs after the splitter has laid itself out.
    if (watched == m_splitView && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this,
                                  &MarkdownDocumentWindowController::splitViewDidResizeSubviews,
                                  Qt::QueuedConnection);
    return BaseDocumentWindowController::eventFilter(watched, event);
}

void MarkdownDocumentWindowController::splitViewDidResizeSubviews()
{
    // The panes' views fill their panes by the splitter's own layout.
    updateToggleEditorButtonState();
    // Undo and redo are available only while the editor shows, so collapsing or opening its pane
    // changes them too.
    validateToolbarItems();
}

void MarkdownDocumentWindowController::updateToggleEditorButtonState()
{
    if (m_toggleEditorToolbarItemButton)
        m_toggleEditorToolbarItemButton->setChecked(!isEditorPaneHidden());
}

void MarkdownDocumentWindowController::undoAction()
{
    // While the editor is hidden the text cannot be changed out of the user's sight. Otherwise the
    // undo reaches the document and the preview as any edit does, through the editor's change
    // callback.
    if (m_editorViewController && !isEditorPaneHidden())
        m_editorViewController->undo();
    validateToolbarItems();
}

void MarkdownDocumentWindowController::redoAction()
{
    if (m_editorViewController && !isEditorPaneHidden())
        m_editorViewController->redo();
    validateToolbarItems();
}

bool MarkdownDocumentWindowController::validateToolbarItem(QAction *item) const
{
    // The null check keeps a null item from matching an undo button that does not exist. The
    // conditions mirror those of undoAction and redoAction, so an enabled button has a step to
    // take; items other than these two stay enabled.
    if (item && item == undoToolbarItem())
        return m_editorViewController && m_editorViewController->editorCanUndo() &&
            !isEditorPaneHidden();
    if (item && item == redoToolbarItem())
        return m_editorViewController && m_editorViewController->editorCanRedo() &&
            !isEditorPaneHidden();
    return true;
}

void MarkdownDocumentWindowController::printHTMLPreview(QObject *)
{
    if (m_htmlDisplayViewController)
        m_htmlDisplayViewController->print(nullptr);
}

void MarkdownDocumentWindowController::breakUndoCoalescing()
{
    // The document calls this whenever it produces its data for saving, so typing after a save
    // starts a new undo step.
    if (m_editorViewController)
        m_editorViewController->breakUndoCoalescing();
}

void MarkdownDocumentWindowController::toolbarSizeModeDidChange(
    MarkdownDocumentWindowControllerToolbar *, int newSizeMode)
{
    // The button sets an icon size of its own and so does not follow the toolbar's; it has to be
    // told, and changes its pictures as well.
    if (m_toggleEditorToolbarItemButton)
        m_toggleEditorToolbarItemButton->setUseSmallImages(
            newSizeMode == MarkdownDocumentWindowControllerToolbar::SizeModeSmall);
}
