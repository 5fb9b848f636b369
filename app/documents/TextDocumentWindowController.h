// The text editor's window: plain text in a plain-text view, rich text in a rich-text view with a
// format bar and a ruler above it. Both views edit the document's own text object, and undo and
// redo are that text's.
#pragma once

#include "documents/BaseDocumentWindowController.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextCursor>

class QPlainTextEdit;
class QTextCharFormat;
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
    void saveDocumentAs() override;

    // The Format and Find commands of the menu bar, sent by name. Fonts and styles change the
    // selection of rich text (or what is typed next); in plain text, Bigger and Smaller scale
    // the view only.
    Q_INVOKABLE void bold();
    Q_INVOKABLE void italic();
    Q_INVOKABLE void underline();
    Q_INVOKABLE void makeFontBigger();
    Q_INVOKABLE void makeFontSmaller();
    Q_INVOKABLE void copyFont();
    Q_INVOKABLE void pasteFont();
    // Shows the find bar, with the selected text to look for.
    Q_INVOKABLE void find();
    // The next or previous match of the find bar's text, from the selection on, round the end.
    Q_INVOKABLE void findNext();
    Q_INVOKABLE void findPrevious();
    bool validateMenuItem(QAction *item) const override;

protected:
    QMainWindow *makeWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRichText(bool rich);
    void backgroundColorPicked(const QColor &color);
    void makeFindBar();
    void findInText(bool backwards);
    // The insertion point or selection of the view showing the text now.
    QTextCursor textCursor() const;
    void mergeCharFormat(const QTextCharFormat &format);
    void changeFontSize(int points);

    QPointer<QWidget> m_content;
    QVBoxLayout *m_layout = nullptr;
    QPointer<RichTextFormatBar> m_formatBar;
    QPointer<RichTextRuler> m_ruler;
    QPointer<QPlainTextEdit> m_plainTextView;
    QPointer<QTextEdit> m_richTextView;
    QPointer<QWidget> m_findBar;
    QPointer<QLineEdit> m_findField;
};
