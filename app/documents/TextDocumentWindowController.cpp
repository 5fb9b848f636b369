/*
 * Drives the window in which a text document is edited, with one live view at a time: a plain view
 * or a rich one, whichever the document's kind calls for. makeWindow builds the fixed parts, and
 * syncInterfaceWithDocument then creates or drops views and attaches the document's text object.
 * It runs again whenever the document signals that its kind or text object changed, so code
 * elsewhere must expect either view pointer to be null. Menu commands and the find bar act through
 * textView and textCursor, which pick the view in use. Undo and redo go straight to the text
 * object.
 */
#include "documents/TextDocumentWindowController.h"

#include "documents/DocumentController.h"
#include "documents/DocumentStrings.h"
#include "documents/RichTextFormatBar.h"
#include "documents/RichTextRuler.h"
#include "documents/TextDocument.h"

#include "shell/QBApplicationMenuBar.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/thumbnails/Jpeg2000Reader.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Copy Style in one text window, Paste Style in another, as with a style clipboard.
std::optional<QTextCharFormat> &copiedCharFormat()
{
    // One value for the whole process, which is what lets a style copied in one window be pasted
    // in another. It stays empty until the first copyFont, and validateMenuItem and pasteFont both
    // test for that.
    static std::optional<QTextCharFormat> format;
    return format;
}

bool settingIsOn(const char *key)
{
    return LHUserDefaults::standardUserDefaults()->boolForKey(QString::fromLatin1(key));
}

// Dropped or pasted images, from image data or from image files.
QList<QImage> imagesIn(const QMimeData *source)
{
    // Gives the decoded pictures in order, or an empty list when there are none. Both the accept
    // test and the insertion of RichTextView rest on this list, so they agree on what counts as a
    // picture.
    QList<QImage> images;
    // Image data wins over URLs: when the source offers both, the files are not opened, so the
    // same picture is not taken twice. This holds even if the image data turns out to be null, and
    // the list is then empty.
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull())
            images.append(image);
        return images;
    }
    for (const QUrl &url : source->urls()) {
        if (!url.isLocalFile())
            continue;
        // The URL came as text from the drag's source: its escapes are the name's bytes.
        QFile file;
        // A file that cannot be opened is passed over, and the remaining URLs are still tried.
        if (!platform::openForReading(file, platform::localPathOfFileURI(url)))
            continue;
        // Qt reads no JPEG 2000: such a picture goes through its own reader, at full size.
        if (platform::Jpeg2000Reader::canRead(file.peek(64))) {
            // The test above only peeked at the first 64 bytes, which leaves the read position at
            // 0, so this reader still sees the file from its start. The same goes for QImageReader
            // below when the test fails.
            const QImage image = platform::Jpeg2000Reader::read(&file, 1 << 30);
            if (!image.isNull())
                images.append(image);
            continue;
        }
        QImageReader reader(&file);
        if (!reader.canRead())
            continue;
        const QImage image = reader.read();
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

// The rich-text view: pictures come in as attachments where the document takes them, and are
// refused everywhere else.
class RichTextView : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

    // Set by syncInterfaceWithDocument on each sync, because a document can change between RTF and
    // RTFD while this view stays in place.
    bool importsGraphics = false;

protected:
    // With importsGraphics off, a source holding pictures is still accepted if it also carries
    // text or HTML, because insertWithoutPictures can take that part. A picture alone is refused.
    // Sources without pictures follow the usual QTextEdit rules.
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        if (!imagesIn(source).isEmpty())
            return importsGraphics || source->hasText() || source->hasHtml();
        return QTextEdit::canInsertFromMimeData(source);
    }

    // Three ways in: without importsGraphics everything goes through insertWithoutPictures, even
    // sources with no picture file, since HTML may embed images of its own. With it, sources
    // without pictures take the stock path, and otherwise only the pictures are inserted and any
    // accompanying text is left out.
    void insertFromMimeData(const QMimeData *source) override
    {
        const QList<QImage> images = imagesIn(source);
        if (!importsGraphics) {
            insertWithoutPictures(source);
            return;
        }
        if (images.isEmpty()) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        QTextCursor cursor = textCursor();
        // The edit block makes all pictures of one drop or paste a single undo step. The first
        // insertion replaces a selection, and the others follow it.
        cursor.beginEditBlock();
        for (const QImage &image : images) {
            // The counter goes up by one per picture and existingImages is counted again each
            // time, including pictures this loop has just inserted. In an empty document, two
            // pictures dropped together get 1 + 0 = 1 and 2 + 1 = 3, so the numbers are not
            // consecutive.
            const QString name =
                QStringLiteral("Attachment %1.png").arg(++m_attachmentNumber + existingImages());
            // The text holds only the name of the picture. The pixels are stored in the document
            // as a resource under that same name, so the URL here and the name in the format must
            // match for the picture to be drawn.
            document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat format;
            format.setName(name);
            format.setWidth(image.width());
            format.setHeight(image.height());
            cursor.insertImage(format);
        }
        cursor.endEditBlock();
    }

private:
    // Formatted text keeps its formatting; its pictures stay out.
    void insertWithoutPictures(const QMimeData *source)
    {
        // Without HTML there is no formatting to keep, and the plain text goes in at the cursor in
        // place of any selection. A source with neither inserts nothing.
        if (!source->hasHtml()) {
            if (source->hasText())
                textCursor().insertText(source->text());
            return;
        }
        // The HTML is first laid into a scratch document, so that pictures can be cut out there
        // and the user's text receives one finished fragment.
        QTextDocument incoming;
        incoming.setHtml(source->html());
        QList<int> pictures;
        for (QTextBlock block = incoming.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().isImageFormat()) {
                    // Neighbouring pictures with the same format share one fragment, with one
                    // character for each, so every character position is listed. Prepending puts
                    // the last position first: pictures at 3 and 7 are listed as 7, 3. Removing 7
                    // leaves 3 where it was, while the other order would shift the second picture
                    // to 6.
                    for (int i = 0; i < fragment.length(); ++i)
                        pictures.prepend(fragment.position() + i);
                }
            }
        }
        QTextCursor remover(&incoming);
        for (int position : std::as_const(pictures)) {
            remover.setPosition(position);
            remover.setPosition(position + 1, QTextCursor::KeepAnchor);
            remover.removeSelectedText();
        }
        textCursor().insertFragment(QTextDocumentFragment(&incoming));
    }

    int existingImages() const
    {
        // Counts fragments with an image format, not characters, so equal pictures side by side
        // can count as one.
        int count = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        }
        return count;
    }

    int m_attachmentNumber = 0;
};

} // namespace

// Without a parent the controller becomes a child of the document and is destroyed with it.
TextDocumentWindowController::TextDocumentWindowController(TextDocument *document, QObject *parent)
    : BaseDocumentWindowController(parent ? parent : document)
{
    setDocument(document);
    connect(document, &TextDocument::textStorageReplaced, this,
            &TextDocumentWindowController::syncInterfaceWithDocument);
}

TextDocumentWindowController::~TextDocumentWindowController() = default;

TextDocument *TextDocumentWindowController::textDocument() const
{
    // Null when no document is set or it is of another class, which is why callers test the result
    // before use.
    return qobject_cast<TextDocument *>(document());
}

QPlainTextEdit *TextDocumentWindowController::plainTextView() const
{
    return m_plainTextView;
}

QTextEdit *TextDocumentWindowController::richTextView() const
{
    return m_richTextView;
}

RichTextFormatBar *TextDocumentWindowController::formatBar() const
{
    return m_formatBar;
}

RichTextRuler *TextDocumentWindowController::ruler() const
{
    return m_ruler;
}

QWidget *TextDocumentWindowController::textView() const
{
    // Asks whether the view would show if m_content did, not whether it is on screen. This gives
    // the right answer before the window is shown, as windowDidLoad needs when it sets the focus.
    // The result can still be null before the first sync has made a view.
    if (m_richTextView && m_richTextView->isVisibleTo(m_content))
        return m_richTextView;
    return m_plainTextView;
}

QMainWindow *TextDocumentWindowController::makeWindow()
{
    // Builds everything except the text view, which needs the document's kind and is added by
    // syncInterfaceWithDocument. As the layout runs from top to bottom and that view comes last,
    // the order is format bar, ruler, find bar, text.
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("TextDocumentWindowController"));
    window->resize(640, 480);
    m_content = new QWidget(window);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_formatBar = new RichTextFormatBar(m_content);
    m_ruler = new RichTextRuler(m_content);
    m_layout->addWidget(m_formatBar);
    m_layout->addWidget(m_ruler);
    // Needs m_content and m_layout, so it cannot move above their creation.
    makeFindBar();
    window->setCentralWidget(m_content);
    connect(m_formatBar, &RichTextFormatBar::backgroundColorPicked, this,
            &TextDocumentWindowController::backgroundColorPicked);
    return window;
}

void TextDocumentWindowController::windowDidLoad()
{
    BaseDocumentWindowController::windowDidLoad();
    // Must come before the lines below: it creates the view that textView returns for the focus,
    // and its call to showRichText settles the format bar before the ruler's setting is applied.
    syncInterfaceWithDocument();
    const TextDocument *text = textDocument();
    if (QWidget *view = textView())
        view->setFocus();
    const bool rich = text && text->isRichText();
    m_ruler->setVisible(rich && settingIsOn(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey));
    if (QToolBar *toolbar = window()->findChild<QToolBar *>(QStringLiteral("DocumentToolbar")))
        toolbar->setVisible(settingIsOn(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));
}

void TextDocumentWindowController::showRichText(bool rich)
{
    // Hides the ruler for plain text but does not show it for rich text: windowDidLoad decides
    // that from the user's setting, and a later sync leaves the ruler as it stands. Usually only
    // one of the two views exists, hence the null tests.
    m_formatBar->setVisible(rich);
    if (!rich)
        m_ruler->setVisible(false);
    if (m_richTextView)
        m_richTextView->setVisible(rich);
    if (m_plainTextView)
        m_plainTextView->setVisible(!rich);
}

void TextDocumentWindowController::syncInterfaceWithDocument()
{
    // Safe to repeat: it reuses a view that already fits and only refreshes its settings. It does
    // nothing until makeWindow has created m_content, so a signal from the document before then
    // has no effect here.
    TextDocument *text = textDocument();
    if (!text || !m_content)
        return;
    QTextDocument *storage = text->textStorage();
    // The unique connection keeps repeated syncs on the same text object from calling
    // validateToolbarItems several times for one change.
    const auto watchUndo = [this](QTextDocument *document) {
        connect(document, &QTextDocument::undoAvailable, this,
                &TextDocumentWindowController::validateToolbarItems, Qt::UniqueConnection);
        connect(document, &QTextDocument::redoAvailable, this,
                &TextDocumentWindowController::validateToolbarItems, Qt::UniqueConnection);
    };
    // A view of the other kind shows the text object the document let go.
    if (text->isRichText())
        delete m_plainTextView.data();
    else
        delete m_richTextView.data();
    // The deletion above has already set the other QPointer to null, and the tests of
    // m_richTextView and m_plainTextView throughout this class depend on that. Hiding the old view
    // instead would leave it attached to a text object it should no longer edit.
    if (text->isRichText()) {
        if (!m_richTextView) {
            auto *view = new RichTextView(m_content);
            view->setObjectName(QStringLiteral("richTextView"));
            m_layout->addWidget(view, 1);
            m_richTextView = view;
        }
        // Setting a text object resets the view's cursor. Skipping it when the object is the same
        // keeps the user's place through a sync that changes only the kind or the colour.
        if (m_richTextView->document() != storage) {
            m_richTextView->setDocument(storage);
            // The view would go on typing in the format of the text it showed before: it types
            // in that of the text it shows now.
            m_richTextView->setTextCursor(QTextCursor(storage));
        }
        m_richTextView->setAcceptRichText(true);
        // The cast holds because this function alone assigns m_richTextView, and always a
        // RichTextView. Of the rich kinds only RTFD takes pictures, so for RTF this turns them
        // away.
        static_cast<RichTextView *>(m_richTextView.data())->importsGraphics =
            text->documentType() == QLatin1String(RTFDTextDocumentType);
        const QColor background =
            text->backgroundColor().isValid() ? text->backgroundColor() : QColor(Qt::white);
        QPalette palette = m_richTextView->viewport()->palette();
        palette.setColor(QPalette::Base, background);
        m_richTextView->viewport()->setPalette(palette);
        m_richTextView->setReadOnly(false);
        m_formatBar->setTextEdit(m_richTextView);
        m_formatBar->setBackgroundColorChangesAllowed(true);
        m_ruler->setTextEdit(m_richTextView);
    } else {
        if (!m_plainTextView) {
            m_plainTextView = new QPlainTextEdit(m_content);
            m_plainTextView->setObjectName(QStringLiteral("plainTextView"));
            m_layout->addWidget(m_plainTextView, 1);
        }
        // The view would put its own wrap mode on the text object it is given: it takes the
        // object's, which is cheap for a very long line. Set first, it is not laid out twice.
        m_plainTextView->setWordWrapMode(storage->defaultTextOption().wrapMode());
        if (m_plainTextView->document() != storage)
            m_plainTextView->setDocument(storage);
        // Plain text has no formats to edit, so the bar and the ruler are detached from any view
        // before showRichText hides them.
        m_formatBar->setTextEdit(nullptr);
        m_formatBar->setBackgroundColorChangesAllowed(false);
        m_ruler->setTextEdit(nullptr);
    }
    watchUndo(storage);
    showRichText(text->isRichText());
    validateToolbarItems();
}

void TextDocumentWindowController::backgroundColorPicked(const QColor &color)
{
    // Colours the view at once and then gives the colour to the document, from which the next sync
    // reads it back. Without a rich view the pick is ignored, so plain text gets no background.
    TextDocument *text = textDocument();
    if (!text || !m_richTextView)
        return;
    QPalette palette = m_richTextView->viewport()->palette();
    palette.setColor(QPalette::Base, color);
    m_richTextView->viewport()->setPalette(palette);
    text->setBackgroundColor(color);
}

void TextDocumentWindowController::undoAction()
{
    // Works on the text object instead of the view, so one call serves both kinds. The toolbar is
    // validated afterwards because the step may have been the last one available.
    if (TextDocument *text = textDocument())
        text->textStorage()->undo();
    validateToolbarItems();
}

void TextDocumentWindowController::redoAction()
{
    if (TextDocument *text = textDocument())
        text->textStorage()->redo();
    validateToolbarItems();
}

bool TextDocumentWindowController::validateToolbarItem(QAction *item) const
{
    // Only undo and redo are judged here, by the text object's own history. A missing document
    // disables both, and other items go to the base class.
    const TextDocument *text = textDocument();
    if (item == undoToolbarItem())
        return text && text->textStorage()->isUndoAvailable();
    if (item == redoToolbarItem())
        return text && text->textStorage()->isRedoAvailable();
    return BaseDocumentWindowController::validateToolbarItem(item);
}

bool TextDocumentWindowController::hasTextAttachments() const
{
    // Looks for pictures in the text itself, whatever the document type, and stops at the first
    // one found.
    const TextDocument *text = textDocument();
    if (!text)
        return false;
    const QTextDocument *storage = text->textStorage();
    for (QTextBlock block = storage->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

void TextDocumentWindowController::breakUndoCoalescing()
{
    // The text joins typing into the last undo step only while it counts as modified.
    if (TextDocument *text = textDocument())
        text->textStorage()->setModified(false);
}

void TextDocumentWindowController::saveDocumentAs()
{
    TextDocument *text = textDocument();
    if (!text)
        return;
    // types and filters are built in step, so a position in one is the same position in the other.
    // The choice made in the dialog is turned back into a type that way further down.
    const QStringList types = text->writableTypesForSaveOperation(TextDocument::SaveAsOperation);
    const QMimeDatabase db;
    QStringList filters;
    for (const QString &type : types) {
        // The RTFD suffix is given here, while the other types ask the MIME database for theirs.
        QString suffix = type == QLatin1String(RTFDType)
            ? QStringLiteral("rtfd")
            : db.mimeTypeForName(type).preferredSuffix();
        const QString name = type == QLatin1String(RTFDType)
            ? documentsText("Rich Text with Attachments (RTFD)")
            : (type == QLatin1String(RTFType) ? documentsText("Rich Text (RTF)")
                                              : documentsText("Plain Text"));
        filters.append(QStringLiteral("%1 (*.%2)").arg(name, suffix));
    }
    QString chosenFilter;
    // The dialog starts beside the document's file, with its name proposed.
    const QString proposed =
        text->fileURL().isEmpty() ? text->displayName() : text->fileURL().toLocalFile();
    QString path = QFileDialog::getSaveFileName(window(), documentsText("Save As"), proposed,
                                                filters.join(QLatin1String(";;")), &chosenFilter);
    // An empty path means the dialog was cancelled, and nothing is saved or reported.
    if (path.isEmpty())
        return;
    // A filter that is not in the list gives -1, which is raised to 0, so the first writable type
    // is used. With RTF and RTFD offered in that order, choosing the RTFD filter gives index 1 and
    // saves as RTFD.
    const qsizetype index = std::max<qsizetype>(0, filters.indexOf(chosenFilter));
    platform::Error error;
    if (!text->saveToURLOfType(QUrl::fromLocalFile(path), types.value(index), &error)) {
        platform::beep();
        platform::Alert::presentError(error, window());
    }
}

void TextDocumentWindowController::makeFindBar()
{
    auto *bar = new QWidget(m_content);
    bar->setObjectName(QStringLiteral("findBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(documentsText("Find"));
    m_findField->setClearButtonEnabled(true);
    // Buttons appear in the order of these calls. The helper refers to local variables and must
    // not outlive this function, but the slots it connects capture only the controller.
    const auto addButton = [&](const QString &title, auto slot) {
        auto *button = new QToolButton(bar);
        button->setText(title);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, slot);
        layout->addWidget(button);
    };
    layout->addWidget(m_findField, 1);
    addButton(documentsText("Previous"), &TextDocumentWindowController::findPrevious);
    addButton(documentsText("Next"), &TextDocumentWindowController::findNext);
    addButton(documentsText("Done"), [this] {
        m_findBar->hide();
        if (QWidget *view = textView())
            view->setFocus();
    });
    // Return finds the next match, Shift+Return the previous one, Escape closes the bar.
    connect(m_findField, &QLineEdit::returnPressed, this,
            [this] { findInText(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    // Lets eventFilter see the field's keys before the field does, which is how Escape closes the
    // bar.
    m_findField->installEventFilter(this);
    bar->hide();
    m_layout->addWidget(bar);
    m_findBar = bar;
}

bool TextDocumentWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes Escape, so the field does not handle it too. The focus goes back to
    // the text, since the field that had it is now hidden. Every other event goes on to the base
    // class.
    if (watched == m_findField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_findBar->hide();
        if (QWidget *view = textView())
            view->setFocus();
        return true;
    }
    return BaseDocumentWindowController::eventFilter(watched, event);
}

void TextDocumentWindowController::find()
{
    if (!m_findBar)
        return;
    // selectedText marks paragraph breaks with U+2029, not with a newline, hence the separator
    // tested below. If the selection is empty or spans paragraphs, the field keeps the last
    // searched text, and selectAll lets typing replace it.
    const QString selected = textCursor().selectedText();
    // A selection of more than one paragraph is no word to look for.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_findField->setText(selected);
    m_findBar->show();
    m_findField->setFocus();
    m_findField->selectAll();
}

void TextDocumentWindowController::findNext()
{
    findInText(false);
}

void TextDocumentWindowController::findPrevious()
{
    findInText(true);
}

void TextDocumentWindowController::findInText(bool backwards)
{
    // With nothing to look for, the command opens the find bar instead of failing, so Find Next
    // works as Find the first time.
    if (!m_findField || m_findField->text().isEmpty()) {
        find();
        return;
    }
    const QString wanted = m_findField->text();
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument *storage = textDocument() ? textDocument()->textStorage() : nullptr;
    if (!storage || !textView())
        return;
    // The search starts at the selection's end going forwards and at its start going backwards, so
    // a match already selected is not found again. In "cat cat" with 0 to 3 selected, Next finds 4
    // to 7. The next search from 7 finds nothing and wraps round to 0 to 3. Letter case is
    // ignored, as no flag asks for it.
    QTextCursor match = storage->find(wanted, textCursor(), flags);
    if (match.isNull()) {
        // Round the end: from the other end of the text.
        QTextCursor edge(storage);
        edge.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        match = storage->find(wanted, edge, flags);
    }
    // Reached only when the whole text has no match. A single match that is already selected is
    // found again after wrapping, without a beep.
    if (match.isNull()) {
        platform::beep();
        return;
    }
    // Selecting the match both shows it and sets the starting point of the next search. When the
    // rich view is not the current one, the plain view exists, because textView was not null
    // above.
    if (textView() == m_richTextView)
        m_richTextView->setTextCursor(match);
    else
        m_plainTextView->setTextCursor(match);
}

QTextCursor TextDocumentWindowController::textCursor() const
{
    // The second test matters before any view exists: textView and m_richTextView are then both
    // null and compare equal. The null cursor returned at the end has no selected text, so find
    // can use it as it is.
    if (textView() == m_richTextView && m_richTextView)
        return m_richTextView->textCursor();
    return m_plainTextView ? m_plainTextView->textCursor() : QTextCursor();
}

void TextDocumentWindowController::mergeCharFormat(const QTextCharFormat &format)
{
    // Merging changes only the properties set in the given format, so bold leaves colour and size
    // alone. It applies to the selection, or to the text typed next if there is none.
    if (m_richTextView && m_richTextView->isVisibleTo(m_content))
        m_richTextView->mergeCurrentCharFormat(format);
}

void TextDocumentWindowController::bold()
{
    if (!m_richTextView)
        return;
    QTextCharFormat format;
    // The state at the cursor decides for the whole selection, so mixed text ends up uniform. Any
    // weight above Normal counts as bold: DemiBold goes to Normal, while Light goes to Bold.
    format.setFontWeight(m_richTextView->currentCharFormat().fontWeight() > QFont::Normal
                             ? QFont::Normal
                             : QFont::Bold);
    mergeCharFormat(format);
}

void TextDocumentWindowController::italic()
{
    if (!m_richTextView)
        return;
    QTextCharFormat format;
    format.setFontItalic(!m_richTextView->currentCharFormat().fontItalic());
    mergeCharFormat(format);
}

void TextDocumentWindowController::underline()
{
    if (!m_richTextView)
        return;
    QTextCharFormat format;
    format.setFontUnderline(!m_richTextView->currentCharFormat().fontUnderline());
    mergeCharFormat(format);
}

void TextDocumentWindowController::makeFontBigger()
{
    changeFontSize(1);
}

void TextDocumentWindowController::makeFontSmaller()
{
    changeFontSize(-1);
}

void TextDocumentWindowController::changeFontSize(int points)
{
    if (m_plainTextView && textView() == m_plainTextView) {
        // Plain text has no sizes of its own to write: the view alone grows or shrinks.
        if (points > 0)
            m_plainTextView->zoomIn(points);
        else
            m_plainTextView->zoomOut(-points);
        return;
    }
    if (!m_richTextView)
        return;
    QTextDocument *storage = m_richTextView->document();
    const qreal defaultSize = storage->defaultFont().pointSizeF();
    // A format without a size of its own reports 0 and is taken to have the document's default
    // size. The result does not go below 1: 12 points and a step of 1 give 13, while 1 point and a
    // step of -1 would give 0 and stays at 1.
    const auto changed = [&](const QTextCharFormat &format) {
        const qreal size = format.fontPointSize() > 0 ? format.fontPointSize() : defaultSize;
        QTextCharFormat change;
        change.setFontPointSize(std::max<qreal>(1, size + points));
        return change;
    };
    QTextCursor cursor = m_richTextView->textCursor();
    // With no selection only the format for the text typed next changes, and existing text keeps
    // its size.
    if (!cursor.hasSelection()) {
        m_richTextView->mergeCurrentCharFormat(changed(m_richTextView->currentCharFormat()));
        return;
    }
    // Each run keeps its size relative to the others: the runs are listed first, since changing
    // one may join or split those after it.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // A stretch of the selection with one format, from its first position up to but not including
    // to, and the new size worked out for it.
    struct Run
    {
        int from;
        int to;
        QTextCharFormat change;
    };
    QList<Run> runs;
    for (QTextBlock block = storage->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection. With 3 to 10 selected, a fragment covering 0 to
            // 5 gives 3 to 5, and the next, covering 5 to 15, gives 5 to 10. Fragments wholly
            // outside come out with from not below to and are dropped.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                runs.append({from, to, changed(fragment.charFormat())});
        }
    }
    // Groups the changes into one undo step, though each is made through a cursor of its own.
    // Changing formats moves no characters, so the positions listed earlier stay valid throughout.
    cursor.beginEditBlock();
    for (const Run &run : std::as_const(runs)) {
        QTextCursor part(storage);
        part.setPosition(run.from);
        part.setPosition(run.to, QTextCursor::KeepAnchor);
        part.mergeCharFormat(run.change);
    }
    cursor.endEditBlock();
}

void TextDocumentWindowController::copyFont()
{
    // Takes the format at the cursor and replaces what was copied before. Without a rich view the
    // earlier copy is kept.
    if (m_richTextView)
        copiedCharFormat() = m_richTextView->currentCharFormat();
}

void TextDocumentWindowController::pasteFont()
{
    if (copiedCharFormat())
        mergeCharFormat(*copiedCharFormat());
}

bool TextDocumentWindowController::validateMenuItem(QAction *item) const
{
    // Commands are told apart by the action name on the menu item, which ends in a colon. The
    // styles need the rich view, and pasteFont also needs something copied. makeFontBigger and
    // makeFontSmaller work in plain text too and are left to the base class along with the rest.
    const QString action = QBApplicationMenuBar::actionOfItem(item);
    const bool rich = m_richTextView && m_richTextView->isVisibleTo(m_content);
    if (action == QLatin1String("bold:") || action == QLatin1String("italic:") ||
        action == QLatin1String("underline:") || action == QLatin1String("copyFont:"))
        return rich;
    if (action == QLatin1String("pasteFont:"))
        return rich && copiedCharFormat().has_value();
    return BaseDocumentWindowController::validateMenuItem(item);
}
