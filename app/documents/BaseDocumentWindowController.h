// The common base of the document windows: a main window with a toolbar of versions, undo, redo
// and duplicate, kept up to date at each window update. Showing the first document window turns
// the program into a regular application; the last one closing turns it back into an accessory
// a second later.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <chrono>

class Document;

class BaseDocumentWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds KeyWindowDelay {500};
    static constexpr std::chrono::milliseconds ReturnToAccessoryDelay {1000};

    explicit BaseDocumentWindowController(QObject *parent = nullptr);
    ~BaseDocumentWindowController() override;

    Document *document() const { return m_document; }
    void setDocument(Document *document);

    // Made on first use.
    QMainWindow *window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    QAction *documentVersionsToolbarItem() const { return m_documentVersionsToolbarItem; }
    QAction *undoToolbarItem() const { return m_undoToolbarItem; }
    QAction *redoToolbarItem() const { return m_redoToolbarItem; }
    QAction *duplicateDocumentToolbarItem() const { return m_duplicateDocumentToolbarItem; }

    // The activation switch, then the window.
    virtual void showWindow();
    virtual void windowDidLoad();
    // The delayed step after the switch to regular: the window becomes key and comes to front.
    virtual void makeWindowKeyAndOrderFront();
    virtual void relayoutInterface() { }
    virtual void documentWasReverted() { }
    void synchronizeWindowTitleWithDocumentName();

    void showDocumentVersionsActon();
    virtual void undoAction();
    virtual void redoAction();
    void duplicateDocumentAction();
    virtual bool validateToolbarItem(QAction *item) const;
    void validateToolbarItems();

    // The document closes: the window goes without asking.
    void closeWindowForDocumentClose();

    // The commands of the window's menu bar, sent by name: the controller follows its window
    // among the objects that answer them.
    Q_INVOKABLE void saveDocument();
    // Asks where, then writes the document there and names it after that file.
    Q_INVOKABLE virtual void saveDocumentAs();
    Q_INVOKABLE void duplicateDocument() { duplicateDocumentAction(); }
    // Asks where, then moves the file there (never over another file).
    Q_INVOKABLE void moveDocument();
    // Asks first: the changes not yet written are lost.
    Q_INVOKABLE void revertDocumentToSaved();
    Q_INVOKABLE void runPageLayout();
    Q_INVOKABLE void printDocument();
    Q_INVOKABLE void undo() { undoAction(); }
    Q_INVOKABLE void redo() { redoAction(); }
    // Whether the command `item` sends can run now; the item's data is its tag.
    Q_INVOKABLE virtual bool validateMenuItem(QAction *item) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Builds the window's contents; the base makes an empty main window with the toolbar.
    virtual QMainWindow *makeWindow();

private:
    void windowWillClose();

    QPointer<Document> m_document;
    QPointer<QMainWindow> m_window;
    QPointer<QAction> m_documentVersionsToolbarItem;
    QPointer<QAction> m_undoToolbarItem;
    QPointer<QAction> m_redoToolbarItem;
    QPointer<QAction> m_duplicateDocumentToolbarItem;
    bool m_closing = false;
};
