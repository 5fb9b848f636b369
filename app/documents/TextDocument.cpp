/*
 * Holds an editable text that is either plain or rich, and reads and writes it as plain text, RTF
 * or an RTFD package. Each read or save settles the kind through becomeKind, which swaps in a new
 * text object when the layout has to differ, so a pointer to the old text must not be kept across
 * it. Changes made while m_loading is set are not counted as edits. Whatever a reader could not
 * keep is noted in m_loss, and until the user consents or a save succeeds, that note holds back
 * writing over the file.
 */
#include "documents/TextDocument.h"

#include "documents/BaseDocumentWindowController.h"
#include "documents/DocumentController.h"
#include "documents/DocumentStrings.h"
#include "documents/EditorWrapping.h"
#include "documents/PlainTextOf.h"
#include "documents/RichTextSnapshot.h"
#include "documents/TextDocumentWindowController.h"

#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileTypes.h"
#include "platform/text/RichTextPackage.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <cerrno>
#include <cmath>
#include <memory>
#include <utility>

namespace {

using platform::FileTypes;

// The untitled RTFD command names a type the MIME database does not know.
constexpr const char *UntitledRTFDType = "text/rtfd";

bool isRTFDType(const QString &type)
{
    return type == QLatin1String(UntitledRTFDType) ||
        FileTypes::conformsTo(type, QStringLiteral("rtfd"));
}

bool isRTFType(const QString &type)
{
    return FileTypes::conformsTo(type, QStringLiteral("rtf"));
}

// The RTF test keeps a type that conforms to both out of the plain kind.
bool isPlainType(const QString &type)
{
    return FileTypes::conformsTo(type, QStringLiteral("text")) && !isRTFType(type);
}

platform::Error readError()
{
    return platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4,
                           documentsText("The file couldn't be opened."));
}

platform::Error writeError()
{
    return platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4,
                           documentsText("The document could not be saved."));
}

// The names of the pictures in the text, each once, with their images.
QList<std::pair<QString, QVariant>> attachmentsOf(const QTextDocument &document)
{
    QList<std::pair<QString, QVariant>> found;
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (names.contains(name))
                continue;
            names.append(name);
            found.append({name, document.resource(QTextDocument::ImageResource, QUrl(name))});
        }
    }
    return found;
}

// A missing value becomes 0, and halves round away from zero: 72.5 gives 73.
int wholeNumber(const std::optional<double> &value)
{
    return value ? int(std::lround(*value)) : 0;
}

// Rich text kept in a file as RTF, or as an RTFD folder's files.
QByteArray rtfOf(const QTextDocument &document,
                 const platform::RichTextDocumentAttributes &attributes)
{
    return platform::writeRTF(document, nullptr, attributes);
}

// writeRTF fills the list with the pictures it met, and each becomes a file of the package beside
// the text's own file.
FileWrapper rtfdOf(const QTextDocument &document,
                   const platform::RichTextDocumentAttributes &attributes)
{
    QList<platform::RTFDAttachment> attachments;
    FileWrapper wrapper;
    wrapper.files.insert(QString::fromLatin1(platform::RTFDTextFileName),
                         platform::writeRTF(document, &attachments, attributes));
    for (const platform::RTFDAttachment &attachment : std::as_const(attachments))
        wrapper.files.insert(attachment.name, attachment.data);
    return wrapper;
}

// Every change of the mode lays the whole text out again: only a real change.
void setWrapMode(QTextDocument *storage, QTextOption::WrapMode mode)
{
    QTextOption option = storage->defaultTextOption();
    if (option.wrapMode() == mode)
        return;
    option.setWrapMode(mode);
    storage->setDefaultTextOption(option);
}

} // namespace

TextDocument::TextDocument(const QString &type, QObject *parent)
    : BaseDocument(parent)
{
    setTextStorage(new QTextDocument(this));
    becomeKind(type);
}

TextDocument::~TextDocument()
{
    // The windows' views use the text: they go first.
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    qDeleteAll(controllers);
}

QStringList TextDocument::readableTypes()
{
    return {QString::fromLatin1(PlainTextType), QString::fromLatin1(RTFType),
            QStringLiteral("text/rtf"), QString::fromLatin1(RTFDType),
            QString::fromLatin1(UntitledRTFDType)};
}

// The flag belongs to this one text object and is shared by its two connections. The exchange
// clears it, so one report is swallowed per layout change and the next one counts again. A change
// of format alone counts as an edit too: Qt reports bolding five characters as five removed and
// five added.
void TextDocument::setTextStorage(QTextDocument *storage)
{
    m_textStorage = storage;
    // A text object reports its whole text as inserted when it gets a layout, as it does when a
    // view first shows it: that report, which follows the layout's change at once, is no edit.
    auto layoutChanged = std::make_shared<bool>(false);
    connect(storage, &QTextDocument::documentLayoutChanged, this,
            [layoutChanged] { *layoutChanged = true; });
    connect(storage, &QTextDocument::contentsChange, this,
            [this, layoutChanged](int, int removed, int added) {
                if (std::exchange(*layoutChanged, false))
                    return;
                if (!m_loading && (removed > 0 || added > 0))
                    updateChangeCount(ChangeDone);
            });
}

// Sets the document type and the rich flag from the type, then makes the text object fit them. A
// type that is none of the three kinds is handled as plain text with an empty document type. When
// the object is replaced, just the characters cross over, so formats are lost: reading must call
// this before it fills the text, and saving after it has written it.
void TextDocument::becomeKind(const QString &type)
{
    const bool wasRich = m_isRichText;
    if (isRTFDType(type)) {
        m_documentType = QString::fromLatin1(RTFDTextDocumentType);
        m_isRichText = true;
    } else if (isRTFType(type)) {
        m_documentType = QString::fromLatin1(RTFTextDocumentType);
        m_isRichText = true;
    } else if (isPlainType(type)) {
        m_documentType = QString::fromLatin1(PlainTextDocumentType);
        m_isRichText = false;
    } else {
        m_documentType.clear();
        m_isRichText = false;
    }
    const bool plainLayout =
        qobject_cast<QPlainTextDocumentLayout *>(m_textStorage->documentLayout()) != nullptr;
    // RTF to RTFD stays rich, so the text object and its formatting survive. Plain to plain keeps
    // the object only if it already has the plain layout, which the one made in the constructor
    // lacks.
    if (m_isRichText == wasRich && (m_isRichText || plainLayout) && m_textStorage->documentLayout())
        return;
    // The plain editor and the rich one lay text out differently: a new text object, with the
    // text carried over.
    auto *storage = new QTextDocument(this);
    if (!m_isRichText)
        storage->setDocumentLayout(new QPlainTextDocumentLayout(storage));
    // Stays set through textStorageReplaced, so changes the views make to the text as they switch
    // over do not mark the document as changed. The rollback restores the earlier value, which
    // lets such guards nest.
    const QScopedValueRollback loading(m_loading, true);
    const QString text = plainText();
    // The plain view wraps as its text object says, so that a very long line wraps anywhere.
    if (!m_isRichText)
        setWrapMode(storage, editorWrapModeForText(text));
    if (!m_textStorage->isEmpty()) {
        storage->setPlainText(text);
    } else if (m_isRichText) {
        // Empty rich text types in a font of its own, not the desktop's, which no file names.
        QTextCharFormat format;
        format.setFontFamilies({QString::fromLatin1(NewRichTextFontFamily)});
        format.setFontPointSize(NewRichTextPointSize);
        // With undo off, the starting font is not a step the user could undo.
        storage->setUndoRedoEnabled(false);
        QTextCursor(storage).setBlockCharFormat(format);
        storage->setUndoRedoEnabled(true);
    }
    storage->setModified(false);
    // m_textStorage must point at the new text before the signal goes out, since receivers may ask
    // the document for its text.
    QTextDocument *previous = m_textStorage;
    setTextStorage(storage);
    Q_EMIT textStorageReplaced();
    // Gone only now that the window shows the new one.
    delete previous;
}

QString TextDocument::plainText() const
{
    // The object replacement character stands for a picture.
    return plainTextOf(*m_textStorage);
}

void TextDocument::setPlainText(const QString &text)
{
    // Text set from code counts as loading; a caller that means it as an edit has to update the
    // change count itself.
    const QScopedValueRollback loading(m_loading, true);
    if (m_isRichText) {
        m_textStorage->setPlainText(text);
        return;
    }
    // A change of mode lays out the text held now: the cheap mode goes in before the text, the
    // usual one after it, so that a very long line is never laid out word by word.
    const QTextOption::WrapMode wrap = editorWrapModeForText(text);
    // With WrapAnywhere the second call finds the mode in place and does nothing. For any other
    // mode this one is skipped, and a change waits until the old text, which may hold a very long
    // line, is gone.
    if (wrap == QTextOption::WrapAnywhere)
        setWrapMode(m_textStorage, wrap);
    m_textStorage->setPlainText(text);
    setWrapMode(m_textStorage, wrap);
}

// Returns a copy that the caller owns and may change without touching the window's text. Pictures
// are looked up through the live text and added to the copy by name, so it has them without asking
// the original.
std::unique_ptr<QTextDocument> TextDocument::attributedText() const
{
    std::unique_ptr<QTextDocument> copy(m_textStorage->clone());
    copy->setParent(nullptr);
    for (const auto &[name, image] : attachmentsOf(*m_textStorage))
        copy->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return copy;
}

QColor TextDocument::backgroundColor() const
{
    const std::lock_guard lock(m_backgroundColorLock);
    return m_backgroundColor;
}

// Setting the colour the document already has is no edit. The inner scope releases the lock before
// updateChangeCount, so code reached from there can call backgroundColor without meeting a lock
// still held here.
void TextDocument::setBackgroundColor(const QColor &color)
{
    {
        const std::lock_guard lock(m_backgroundColorLock);
        if (m_backgroundColor == color)
            return;
        m_backgroundColor = color;
        if (color.isValid())
            m_richTextDocumentAttributes.backgroundColor = color;
    }
    if (!m_loading)
        updateChangeCount(ChangeDone);
}

bool TextDocument::initWithType(const QString &type, platform::Error *)
{
    becomeKind(type);
    return true;
}

void TextDocument::makeWindowControllers()
{
    addWindowController(new TextDocumentWindowController(this));
}

// Null while the document has no window, or when its first controller is of another class; callers
// have to test for it.
TextDocumentWindowController *TextDocument::textWindowController() const
{
    const auto controllers = windowControllers();
    return controllers.isEmpty()
        ? nullptr
        : qobject_cast<TextDocumentWindowController *>(controllers.first());
}

bool TextDocument::readFromURL(const QUrl &url, const QString &type, platform::Error *error)
{
    const QString path = url.toLocalFile();
    // RTFD is tested first and rules RTF out, so a package that would pass both tests is read as a
    // package. The file itself can decide as well as the type: an RTF file handed over with
    // another type is still passed on as RTFType, because readFromData goes by the type alone.
    const bool rtfd = isRTFDType(type) || isRTFDFile(url);
    const bool rtf = !rtfd && (isRTFType(type) || isRTFFile(url));
    if (!rtfd && !rtf && !isPlainTextFile(url) && !isPlainType(type))
        return false;
    if (!rtfd)
        return Document::readFromURL(url, rtf ? QString::fromLatin1(RTFType) : type, error);

    m_isBrandNewDocument = false;
    // Must come before the read, which fills m_textStorage: this call may replace that object, and
    // a later one would carry over bare characters.
    becomeKind(QString::fromLatin1(RTFDType));
    const QScopedValueRollback loading(m_loading, true);
    const platform::RichTextReadResult result = platform::readRTFD(path, m_textStorage);
    if (!result.ok) {
        platform::setError(error, readError());
        return false;
    }
    // Entries a and b become "a, b", the wording the consent alert shows. An empty string means
    // nothing was dropped, and mayWriteOverFile then lets saves through unasked.
    m_loss = result.dropped.join(QLatin1String(", "));
    m_richTextDocumentAttributes = result.attributes;
    applyDocumentAttributes();
    m_textStorage->setModified(false);
    return true;
}

// Chooses the reader by type alone. Bytes given as RTFD are read as plain RTF, since dataOfType
// writes a package's text that way when asked for a single block of data.
bool TextDocument::readFromData(const QByteArray &data, const QString &type, platform::Error *error)
{
    m_isBrandNewDocument = false;
    if (isRTFType(type) || isRTFDType(type)) {
        becomeKind(isRTFDType(type) ? QString::fromLatin1(RTFDType) : QString::fromLatin1(RTFType));
        const QScopedValueRollback loading(m_loading, true);
        const platform::RichTextReadResult result = platform::readRTF(data, m_textStorage);
        if (!result.ok) {
            platform::setError(error, readError());
            return false;
        }
        m_loss = result.dropped.join(QLatin1String(", "));
        m_richTextDocumentAttributes = result.attributes;
        applyDocumentAttributes();
        m_textStorage->setModified(false);
        return true;
    }
    // Comes before setPlainText, which goes by m_isRichText to decide whether to set the wrap
    // mode.
    becomeKind(QString::fromLatin1(PlainTextType));
    PlainTextReading reading = PlainTextCodec::read(data);
    // Kept so that dataOfType writes the text back in the format it was read in.
    m_plainTextFormat = reading.format;
    m_stringEncodingKnown = true;
    m_loss = reading.loss;
    setPlainText(reading.text);
    m_textStorage->setModified(false);
    return true;
}

// Copies what the file said about margins, colour, paper and view into the document's own fields,
// with defaults where it said nothing, so values from an earlier read do not linger. The read-only
// flag is the exception: without a word from the file it keeps its value. The colour is set
// directly, under its lock, because it comes from the file and is no edit.
void TextDocument::applyDocumentAttributes()
{
    const platform::RichTextDocumentAttributes &attributes = m_richTextDocumentAttributes;
    m_richTextTopMargin = wholeNumber(attributes.topMargin);
    m_richTextBottomMargin = wholeNumber(attributes.bottomMargin);
    m_richTextLeftMargin = wholeNumber(attributes.leftMargin);
    m_richTextRightMargin = wholeNumber(attributes.rightMargin);
    {
        const std::lock_guard lock(m_backgroundColorLock);
        m_backgroundColor = attributes.backgroundColor.value_or(QColor());
    }
    m_paperSize = attributes.paperSize.value_or(QSizeF());
    const int zoom = attributes.viewZoom.value_or(0);
    // A zoom of 0 counts as not given: both 0 and a missing value show at 100, while 150 stays
    // 150.
    m_viewZoom = zoom == 0 ? 100.0 : double(zoom);
    const QSizeF size = attributes.viewSize.value_or(QSizeF());
    // A size with either side at zero or below is empty, so 600 by 0 falls back to 480 by 400 just
    // as a missing one does.
    m_viewSize = size.isEmpty() ? QSizeF(480, 400) : size;
    if (attributes.readOnly)
        m_isReadOnly = *attributes.readOnly;
}

bool TextDocument::isPackageType(const QString &type) const
{
    return isRTFDType(type);
}

QByteArray TextDocument::dataOfType(const QString &type, platform::Error *error) const
{
    // Whatever the type, the text is the one in the window now. A package's text comes as RTF
    // with its pictures inside (a duplicate reads it back).
    if (isRTFType(type) || isRTFDType(type))
        return rtfOf(*m_textStorage, m_richTextDocumentAttributes);
    // The codec can refuse the text for the remembered format; the caller then gets the error and
    // an empty array.
    const std::optional<QByteArray> data = PlainTextCodec::write(plainText(), m_plainTextFormat);
    if (!data) {
        platform::setError(error, writeError());
        return {};
    }
    return *data;
}

// Only a package has a wrapper. Any other type is refused with an error, and its contents come
// from dataOfType.
std::optional<FileWrapper> TextDocument::fileWrapperOfType(const QString &type,
                                                           platform::Error *error) const
{
    if (!isRTFDType(type)) {
        platform::setError(error, writeError());
        return std::nullopt;
    }
    return rtfdOf(*m_textStorage, m_richTextDocumentAttributes);
}

// Returns closures that write the contents later, or an empty result when there is nothing to
// defer: for plain text, and for rich text the snapshot turns down. At most one of the two members
// is set, the wrapper for a package and the data for RTF.
Document::DeferredContents TextDocument::deferredContentsOfType(const QString &type) const
{
    if (TextDocumentWindowController *controller = textWindowController())
        controller->breakUndoCoalescing();
    DeferredContents contents;
    const bool rtfd = isRTFDType(type);
    if (!rtfd && !isRTFType(type))
        return contents;
    // Rich text takes long to write out: a quick copy is written on the save queue. Text the copy
    // cannot carry is written here instead.
    std::optional<RichTextSnapshot> taken = RichTextSnapshot::take(*m_textStorage);
    if (!taken)
        return contents;
    // Copies of the closure share this one snapshot. The closures hold it and the attributes by
    // value and not the document, so edits made after this point do not reach the save.
    auto snapshot = std::make_shared<const RichTextSnapshot>(std::move(*taken));
    const platform::RichTextDocumentAttributes attributes = m_richTextDocumentAttributes;
    if (rtfd) {
        contents.wrapper = [snapshot, attributes] {
            return std::optional<FileWrapper>(rtfdOf(*snapshot->makeDocument(), attributes));
        };
    } else {
        contents.data = [snapshot, attributes] {
            return rtfOf(*snapshot->makeDocument(), attributes);
        };
    }
    return contents;
}

// Save As on rich text does not offer plain text, and with pictures it offers the package alone.
// The window is asked about pictures if there is one, otherwise the text is searched. Other
// operations, and plain documents, get all three types.
QStringList TextDocument::writableTypesForSaveOperation(SaveOperation operation) const
{
    if (operation == SaveAsOperation && m_isRichText) {
        const TextDocumentWindowController *controller = textWindowController();
        const bool hasAttachments = controller ? controller->hasTextAttachments()
                                               : !attachmentsOf(*m_textStorage).isEmpty();
        if (hasAttachments)
            return {QString::fromLatin1(RTFDType)};
        return {QString::fromLatin1(RTFDType), QString::fromLatin1(RTFType)};
    }
    return {QString::fromLatin1(PlainTextType), QString::fromLatin1(RTFType),
            QString::fromLatin1(RTFDType)};
}

// Writes the text as the given type and, once that has worked, makes the document one of that type
// at that place. A package is built and put in place here, while single files go through the base
// class. The kind changes after the writing because becomeKind may throw the formatting away.
bool TextDocument::saveToURLOfType(const QUrl &url, const QString &type, platform::Error *error)
{
    if (TextDocumentWindowController *controller = textWindowController())
        controller->breakUndoCoalescing();
    const QString path = url.toLocalFile();
    if (isRTFDType(type)) {
        QList<platform::RTFDAttachment> attachments;
        const QByteArray rtf =
            platform::writeRTF(*m_textStorage, &attachments, m_richTextDocumentAttributes);
        // Written whole beside the file first: what stands at `path` goes only once the new
        // package is there to take its place.
        const platform::Error failed = placePackage(path, [&](const QString &newPath) {
            const int err = platform::writeRTFDWithRTF(rtf, attachments, newPath);
            // EEXIST concerns the new package's temporary path, so the error names that one; any
            // other code, such as ENOSPC, names the path the user chose.
            return err == 0 ? platform::Error()
                            : platform::FileOps::errorForErrno(err, err == EEXIST ? newPath : path,
                                                               platform::FileOps::Access::Write);
        });
        if (failed) {
            platform::setError(error, failed);
            return false;
        }
        // Reached only after the package is in place, so a failed save leaves the document's URL,
        // type and kind as they were.
        setFileURL(url);
        setFileType(QString::fromLatin1(RTFDType));
        becomeKind(type);
        noteFileRead();
        updateChangeCount(ChangeCleared);
    } else {
        // The base class's saveToURL takes no type, so the new one is set on the document
        // beforehand and put back if the save fails.
        const QString previousType = fileType();
        setFileType(isRTFType(type) ? QString::fromLatin1(RTFType)
                                    : QString::fromLatin1(PlainTextType));
        // A new plain file is UTF-8 unless the text came with its own encoding.
        if (!Document::saveToURL(url, error)) {
            setFileType(previousType);
            return false;
        }
        becomeKind(type);
    }
    m_isBrandNewDocument = false;
    // Goes by the kind becomeKind has just set, so it has to follow both branches.
    m_stringEncodingKnown = !m_isRichText;
    // The file now holds what the editor holds, so there is nothing left to lose and earlier
    // consent is used up.
    m_loss.clear();
    m_consent = Consent::Undecided;
    return true;
}

bool TextDocument::saveToURL(const QUrl &url, platform::Error *error)
{
    return saveToURLOfType(url, fileType(), error);
}

bool TextDocument::revertToContentsOfURL(const QUrl &url, const QString &type,
                                         platform::Error *error)
{
    // Consent was given for the contents being dropped. The file is read again, and what that
    // reading loses needs an answer of its own.
    m_consent = Consent::Undecided;
    return BaseDocument::revertToContentsOfURL(url, type, error);
}

// Says whether the file may be written now. If nothing was lost or the user has agreed, it may.
// With canAskLater a sheet is put up and the answer is no for the moment; consent given there
// schedules an autosave. Without it the alert runs modally and its answer is returned. While a
// question is open, both ways answer no and do not put up a second alert.
bool TextDocument::mayWriteOverFile(bool canAskLater)
{
    if (m_loss.isEmpty() || m_consent == Consent::Overwrite)
        return true;
    if (canAskLater) {
        askForOverwriteConsent();
        return false;
    }
    if (m_consent == Consent::Asking)
        return false;
    m_consent = Consent::Asking;
    platform::Alert alert = consentAlert();
    return answerConsent(alert.runModal());
}

bool TextDocument::mayWriteOverFileWithoutAsking() const
{
    return m_loss.isEmpty() || m_consent == Consent::Overwrite;
}

// UTF-8 is used whatever m_plainTextFormat says, because it can hold every Unicode character while
// the document's own format may refuse some. Rich text gives an empty array.
QByteArray TextDocument::dataForCopyWhenUnwritable() const
{
    return m_isRichText ? QByteArray() : plainText().toUtf8();
}

platform::Alert TextDocument::consentAlert() const
{
    platform::Alert alert;
    alert.setMessageText(documentsText("Saving “%1” over its file would lose some of its contents.")
                             .arg(displayName()));
    alert.setInformativeText(
        documentsText("The editor cannot keep the file's %1. Overwrite the file, or save the "
                      "document as a copy and leave the file as it is.")
            .arg(m_loss));
    // The order of the buttons is part of the contract with answerConsent, which takes the first
    // as Overwrite and the second as Save a Copy.
    alert.addButtonWithTitle(documentsText("Overwrite"));
    alert.addButtonWithTitle(documentsText("Save a Copy…"));
    return alert;
}

void TextDocument::askForOverwriteConsent()
{
    if (m_consent == Consent::Asking)
        return;
    m_consent = Consent::Asking;
    platform::Alert alert = consentAlert();
    // The document may be gone by the time the sheet is answered; the guarded pointer is then null
    // and the answer is dropped.
    QPointer<TextDocument> self(this);
    alert.beginSheetModalForWindow(windowForSheet(), [self](int response) {
        if (self && self->answerConsent(response))
            self->scheduleAutosave();
    });
}

// Returns true for Overwrite alone, as that is the one answer that lets the original file be
// written. After a copy is saved the result is still false: the document has moved to the copy's
// URL, and the original stays as it was.
bool TextDocument::answerConsent(int response)
{
    if (response == platform::Alert::FirstButtonReturn) {
        m_consent = Consent::Overwrite;
        return true;
    }
    // Ends the Asking state before the save location is chosen. If it stayed, mayWriteOverFile
    // would go on refusing without asking again. Closing the alert or choosing no location
    // therefore leaves the question open for the next save.
    m_consent = Consent::Undecided;
    if (response != platform::Alert::SecondButtonReturn)
        return false;
    DocumentController *controller = documentController();
    const QUrl copy = controller ? controller->saveLocationForDocument(this) : QUrl();
    if (copy.isEmpty())
        return false;
    platform::Error error;
    // On success this clears m_loss, so later saves to the copy go ahead unasked. On failure
    // m_loss stays, and the next save over the file asks again.
    if (!saveToURLOfType(copy, fileType(), &error)) {
        platform::beep();
        platform::Alert::presentError(error, windowForSheet());
    }
    return false;
}
