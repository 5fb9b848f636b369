/*
 * Keeps a Markdown file's text together with the format it was read in, so that saving writes it
 * back in that format. The window controller copies each edit in through setMarkdownText, and
 * dataOfType encodes this stored text, never the editor's own. Printing and the end of a typing
 * run are passed on to the window controller, and are skipped when there is none.
 */
#include "documents/MarkdownDocument.h"

#include "documents/DocumentStrings.h"
#include "documents/MarkdownDocumentWindowController.h"

MarkdownDocument::MarkdownDocument(QObject *parent)
    : BaseDocument(parent)
{ }

MarkdownDocument::~MarkdownDocument()
{
    // The window's views go before the document they show.
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    qDeleteAll(controllers);
}

QStringList MarkdownDocument::readableTypes()
{
    return {QString::fromLatin1(MarkdownType), QStringLiteral("text/x-markdown")};
}

bool MarkdownDocument::initWithType(const QString &, platform::Error *)
{
    // Only readFromData clears this flag, typing does not; the window reads it when it loads, to
    // put the focus in the editor.
    m_isBrandNewDocument = true;
    m_format = PlainTextFormat();
    m_format.stringEncoding = StringEncoding::UTF8;
    return true;
}

void MarkdownDocument::makeWindowControllers()
{
    addWindowController(new MarkdownDocumentWindowController(this));
}

MarkdownDocumentWindowController *MarkdownDocument::markdownWindowController() const
{
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    return controllers.isEmpty()
        ? nullptr
        : qobject_cast<MarkdownDocumentWindowController *>(controllers.first());
}

bool MarkdownDocument::readFromData(const QByteArray &data, const QString &, platform::Error *)
{
    // No failure is reported from here: whatever text and format the codec returns are taken, and
    // the error is left untouched.
    const PlainTextReading reading = PlainTextCodec::read(data);
    m_markdownText = reading.text;
    m_format = reading.format;
    m_isBrandNewDocument = false;
    return true;
}

QByteArray MarkdownDocument::dataOfType(const QString &, platform::Error *error) const
{
    // Nothing typed yet is an empty text: it saves as an empty file.
    const std::optional<QByteArray> data = PlainTextCodec::write(
        m_markdownText.isNull() ? QString(QLatin1String("")) : m_markdownText, m_format);
    if (MarkdownDocumentWindowController *controller = markdownWindowController())
        controller->breakUndoCoalescing();
    // An empty text can give an empty array too, so only `error` tells this failure apart.
    if (!data) {
        platform::setError(error,
                           platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4,
                                           documentsText("The document could not be saved.")));
        return {};
    }
    return *data;
}

void MarkdownDocument::printDocument()
{
    if (MarkdownDocumentWindowController *controller = markdownWindowController())
        controller->printHTMLPreview(nullptr);
}
