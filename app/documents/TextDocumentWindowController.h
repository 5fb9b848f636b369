// The text editor's window: plain text in a plain-text view, rich text in a rich-text view with a
// format bar and a ruler above it. Both views edit the document's own text object, and undo and
// redo are that text's.
#pragma once

#include "documents/BaseDocumentWindowController.h"

#include <QPointer>

class QPlainTextEdit;
class QTextEdit;
class QWidget;
class QVBoxLayout;
class RichTextFormatBar;
class RichTextRuler;
class TextDocument;

class TextDocumentWindowController : public BaseDocumentWindowController
{
    Q_OBJECT

public:
    explicit TextDocumentWindowController(TextDocument *document, QObject *parent = nullptr);
    ~TextDocumentWindowController() override;

    TextDocument *textDocument() const;
    // The view showing the text now: a QPlainTextEdit or a QTextEdit.
    QWidget *textView() const;
    QPlainTextEdit *plainTextView() const;
    QTextEdit *richTextView() const;
    RichTextFormatBar *formatBar() const;
    RichTextRuler *ruler() const;

    void windowDidLoad() override;
    void syncInterfaceWithDocument();
    void documentWasReverted() override { syncInterfaceWithDocument(); }

    void undoAction() override;
    void redoAction() override;
    bool validateToolbarItem(QAction *item) const override;

    bool hasTextAttachments() const;
    // Ends the current run of typing, so that the next undo step starts fresh.
    void breakUndoCoalescing();
    // Asks where and as which of the document's writable types to save, then saves.
    void saveDocumentAs();

protected:
    QMainWindow *makeWindow() override;

private:
    void showRichText(bool rich);
    void backgroundColorPicked(const QColor &color);

    QPointer<QWidget> m_content;
    QVBoxLayout *m_layout = nullptr;
    QPointer<RichTextFormatBar> m_formatBar;
    QPointer<RichTextRuler> m_ruler;
    QPointer<QPlainTextEdit> m_plainTextView;
    QPointer<QTextEdit> m_richTextView;
};
