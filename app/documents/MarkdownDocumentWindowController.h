// The Markdown window: the rendered preview above the source editor in a split view whose editor
// pane can be hidden from the toolbar. Typing renders again without waiting for a rendering, and a
// burst of typing during one rendering gives one more rendering, of the text of that moment.
#pragma once

#include "documents/BaseDocumentWindowController.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/LHVersoMarkdownEditorViewController.h"

#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

class MarkdownDocument;
class MarkdownDocumentWindowControllerToolbar;
class QMenu;

class MarkdownDocumentWindowControllerToolbarSizeDelegate
{
public:
    virtual ~MarkdownDocumentWindowControllerToolbarSizeDelegate() = default;
    virtual void toolbarSizeModeDidChange(MarkdownDocumentWindowControllerToolbar *toolbar,
                                          int newSizeMode)
    {
        Q_UNUSED(toolbar)
        Q_UNUSED(newSizeMode)
    }
};

// The window's toolbar: its size mode, chosen from its context menu.
class MarkdownDocumentWindowControllerToolbar : public QObject
{
    Q_OBJECT

public:
    enum SizeMode { SizeModeDefault = 0, SizeModeRegular = 1, SizeModeSmall = 2 };

    explicit MarkdownDocumentWindowControllerToolbar(QToolBar *toolbar, QObject *parent = nullptr);

    QToolBar *toolbar() const { return m_toolbar; }
    int sizeMode() const { return m_sizeMode; }
    void setSizeMode(int sizeMode);
    MarkdownDocumentWindowControllerToolbarSizeDelegate *itemSizeDelegate() const
    {
        return m_itemSizeDelegate;
    }
    void setItemSizeDelegate(MarkdownDocumentWindowControllerToolbarSizeDelegate *delegate)
    {
        m_itemSizeDelegate = delegate;
    }
    // The toolbar's context menu, with "Use Small Size".
    QMenu *makeContextMenu(QWidget *parent);

private:
    QPointer<QToolBar> m_toolbar;
    int m_sizeMode = SizeModeDefault;
    MarkdownDocumentWindowControllerToolbarSizeDelegate *m_itemSizeDelegate = nullptr;
};

// The toolbar button that shows (on) or hides (off) the editor.
class ToggleMarkdownEditorToolbarItemButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToggleMarkdownEditorToolbarItemButton(QWidget *parent = nullptr);

    bool useSmallImages() const { return m_useSmallImages; }
    void setUseSmallImages(bool useSmallImages);
    // The bundled images shown off and on.
    QString imageName() const { return m_imageName; }
    QString alternateImageName() const { return m_alternateImageName; }

private:
    bool m_useSmallImages = false;
    QString m_imageName;
    QString m_alternateImageName;
};

class MarkdownDocumentWindowController : public BaseDocumentWindowController,
                                         public LHVersoMarkdownEditorViewControllerDelegate,
                                         public MarkdownDocumentWindowControllerToolbarSizeDelegate
{
    Q_OBJECT

public:
    explicit MarkdownDocumentWindowController(MarkdownDocument *document,
                                              QObject *parent = nullptr);
    ~MarkdownDocumentWindowController() override;

    MarkdownDocument *markdownDocument() const;
    QSplitter *splitView() const { return m_splitView; }
    LHVersoHTMLDisplayerViewController *htmlDisplayViewController() const
    {
        return m_htmlDisplayViewController;
    }
    LHVersoMarkdownEditorViewController *editorViewController() const
    {
        return m_editorViewController;
    }
    ToggleMarkdownEditorToolbarItemButton *toggleEditorToolbarItemButton() const
    {
        return m_toggleEditorToolbarItemButton;
    }
    MarkdownDocumentWindowControllerToolbar *toolbar() const { return m_toolbar; }

    bool isCurrentMarkdownLoadDirty() const { return m_isCurrentMarkdownLoadDirty; }
    bool isEditorPaneHidden() const;

    void windowDidLoad() override;
    void syncInterfaceWithDocument();
    void documentWasReverted() override;
    void relayoutInterface() override;

    void versoMarkdownEditorViewControllerTextDidChange(
        LHVersoMarkdownEditorViewController *editor) override;
    void toolbarSizeModeDidChange(MarkdownDocumentWindowControllerToolbar *toolbar,
                                  int newSizeMode) override;

    void toggleEditorButtonAction(ToggleMarkdownEditorToolbarItemButton *sender);
    void splitViewDidResizeSubviews();

    void undoAction() override;
    void redoAction() override;
    bool validateToolbarItem(QAction *item) const override;

    void printHTMLPreview(QObject *sender);
    void breakUndoCoalescing();

protected:
    QMainWindow *makeWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void doConvertMarkdownStringToHTML();
    void updateToggleEditorButtonState();
    // Puts divider 0 at `position`, counted from the top.
    void setDividerPosition(int position);

    QPointer<QSplitter> m_splitView;
    QPointer<LHVersoHTMLDisplayerViewController> m_htmlDisplayViewController;
    QPointer<LHVersoMarkdownEditorViewController> m_editorViewController;
    QPointer<ToggleMarkdownEditorToolbarItemButton> m_toggleEditorToolbarItemButton;
    QPointer<MarkdownDocumentWindowControllerToolbar> m_toolbar;
    bool m_isCurrentMarkdownLoadDirty = false;
    double m_rememberedDividerPosition = 0;
};
