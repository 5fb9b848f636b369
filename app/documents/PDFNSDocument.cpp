/*
 * Opens a PDF, remembers which pages were turned, and puts the turns into the bytes on save. The
 * bytes and password accepted by load() feed three readers: the render queue's worker, a
 * QPdfDocument made on demand, and a background read of the stored rotations. Turns are kept as an
 * overlay on those stored rotations, so showing a page never changes the bytes. dataOfType()
 * merges the two into new bytes and leaves them in m_written; once didSave arrives,
 * readWhatWasWritten() makes them the document's own and shrinks the overlay to match.
 */
#include "documents/PDFNSDocument.h"

#include "documents/BaseDocumentWindowController.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentStrings.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFViewWithTouchBar.h"

#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPdfDocument>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const OSStatusErrorDomain = "NSOSStatusErrorDomain";
constexpr qint64 UnreadableDocumentCode = -4;
// The niceness of the thread that reads the pages' rotations: it yields to the renders and the
// main thread, and still gets on while they run.
constexpr int BackgroundNiceness = 10;

// One provider shared by all documents. While it is empty, askForPassword() falls back to its
// dialog.
PDFNSDocument::PasswordProvider &passwordProvider()
{
    static PDFNSDocument::PasswordProvider provider;
    return provider;
}

std::optional<QString> askForPassword(const QString &displayName)
{
    if (passwordProvider())
        return passwordProvider()(displayName);
    bool accepted = false;
    const QString password = QInputDialog::getText(
        nullptr, documentsText("Password"),
        documentsText("The document “%1” is protected with a password. Enter it to open the "
                      "document.")
            .arg(displayName),
        QLineEdit::Password, QString(), &accepted);
    // Cancelling is told apart from accepting an empty password: the first gives nullopt and ends
    // the load, the second is tried like any other.
    if (!accepted)
        return std::nullopt;
    return password;
}

// The first page as a window shows it at first, asked for with the document so it renders
// before the window asks.
PDFRenderQueue::Request firstPageAhead()
{
    PDFRenderQueue::Request first;
    first.page = 0;
    first.scale = qGuiApp->devicePixelRatio();
    // The queue matches the window's later request to this one by key alone, so the key has to
    // come out the same as the view's; a request with another key is rendered as a new one.
    first.key = PDFViewWithTouchBar::keyForPage(0, 0, first.scale);
    return first;
}

platform::Error unreadableError()
{
    return platform::Error(QLatin1String(OSStatusErrorDomain), UnreadableDocumentCode);
}

} // namespace

PDFNSDocument::PDFNSDocument(QObject *parent)
    : BaseDocument(parent)
{
    // Bytes made by dataOfType() are adopted at this signal and not when they are made, so a save
    // that fails leaves the document on the bytes it had.
    connect(this, &Document::didSave, this, &PDFNSDocument::readWhatWasWritten);
}

PDFNSDocument::~PDFNSDocument()
{
    // The reading thread works on its own copies of the bytes and password; the wait keeps it from
    // outliving the document.
    if (m_contents.valid())
        m_contents.wait();
}

QStringList PDFNSDocument::readableTypes()
{
    return DocumentKinds::pdfTypes();
}

void PDFNSDocument::setPasswordProvider(PasswordProvider provider)
{
    passwordProvider() = std::move(provider);
}

int PDFNSDocument::pageCount() const
{
    return m_pageCount;
}

QPdfDocument *PDFNSDocument::pdfDocument() const
{
    // Made when first asked for: opening renders from the worker's document alone.
    if (!m_pdfDocument && !m_data.isEmpty()) {
        auto *document = new QPdfDocument(const_cast<PDFNSDocument *>(this));
        // A child of the document, because QPdfDocument goes on reading from its device after
        // load() and the two must go together.
        auto *buffer = new QBuffer(document);
        buffer->setData(m_data);
        buffer->open(QIODevice::ReadOnly);
        document->setPassword(m_password);
        document->load(buffer);
        m_pdfDocument = document;
    }
    return m_pdfDocument;
}

void PDFNSDocument::startReadingRotations() const
{
    // A valid m_contents means the read was started for the present bytes, finished or not, so
    // repeated calls cost nothing. load() empties it to allow a new read.
    if (m_contents.valid() || m_data.isEmpty())
        return;
    // The async policy is needed: a deferred task would run inside get() on the calling thread and
    // lower that thread's priority instead.
    m_contents = std::async(std::launch::async, [data = m_data, password = m_password] {
                     // Below the renders and the window: this starts as the first page shows,
                     // and is wanted only when a page is turned or the file saved.
                     setpriority(PRIO_PROCESS, gettid(), BackgroundNiceness);
                     return PDFPageRotations::read(data, password);
                 }).share();
}

// Starts the read if needed and blocks until it is done. The reference points into the shared
// state, so it must not be kept across load() or readWhatWasWritten(), which replace m_contents.
const PDFPageRotations::Contents &PDFNSDocument::contents() const
{
    static const PDFPageRotations::Contents none;
    startReadingRotations();
    return m_contents.valid() ? m_contents.get() : none;
}

int PDFNSDocument::fileRotationOfPage(int page) const
{
    // A page missing from the list, as when the file's rotations could not be read, counts as 0.
    return contents().rotations.value(page);
}

int PDFNSDocument::rotationOfPage(int page) const
{
    const auto shown = m_shownRotations.constFind(page);
    return shown != m_shownRotations.cend() ? *shown : fileRotationOfPage(page);
}

int PDFNSDocument::rotationDifferenceOfPage(int page) const
{
    if (!m_shownRotations.contains(page))
        return 0;
    // A page stored at 270 and shown at 0 gives 0 - 270 + 360 = 90, one quarter turn beyond the
    // file.
    return PDFPageRotations::normalizedRotation(rotationOfPage(page) - fileRotationOfPage(page) +
                                                360);
}

void PDFNSDocument::setRotationOfPage(int page, int degrees)
{
    if (page < 0 || page >= pageCount())
        return;
    // The entry stays even when the page is back at the file's rotation; the difference then comes
    // out as 0.
    m_shownRotations.insert(page, PDFPageRotations::normalizedRotation(degrees));
    Q_EMIT pageRotationChanged(page);
}

// May block on the background read, and so may autosavesInPlace(), which asks this.
bool PDFNSDocument::isSigned() const
{
    return contents().isSigned;
}

bool PDFNSDocument::load(const QByteArray &data, platform::Error *error)
{
    // The worker's load answers whether this is a PDF, so the bytes are parsed once before the
    // first page renders.
    if (!m_renderQueue)
        m_renderQueue = new PDFRenderQueue(this);
    QString password;
    // Opening a file: the worker has been loading it since before its bytes were read here;
    // from the bytes when the file changed meanwhile.
    const bool fromFile = !m_loadingPath.isEmpty() && m_loadingFrom.size == data.size() &&
        diskStateOfPath(m_loadingPath) == m_loadingFrom;
    // Cleared before anything can fail, so that a later load from bytes alone is not taken for
    // this file.
    m_loadingPath.clear();
    m_loadingFrom = {};
    if (!fromFile) {
        m_renderQueue->setDocumentData(data, password);
        // Must follow setDocumentData(), which empties the queue's requests.
        m_renderQueue->renderAhead(firstPageAhead());
    }
    PDFRenderQueue::LoadResult result = m_renderQueue->waitForLoad();
    // The first try used an empty password. The user is asked once; a second refusal fails the
    // load below.
    if (result.error == QPdfDocument::Error::IncorrectPassword) {
        const std::optional<QString> answer = askForPassword(displayName());
        if (answer) {
            password = *answer;
            m_renderQueue->setDocumentData(data, password);
            m_renderQueue->renderAhead(firstPageAhead());
            result = m_renderQueue->waitForLoad();
        }
    }
    // The error alone is not enough: a load that ran out of time or had an unsound page tree comes
    // back as a default result, with ready unset.
    if (result.error != QPdfDocument::Error::None || !result.ready) {
        // What was shown before stays.
        m_renderQueue->setDocumentData(m_data, m_password);
        platform::setError(error, unreadableError());
        return false;
    }
    if (m_contents.valid())
        m_contents.wait();
    m_contents = {};
    // The QPointer turns null with this, so pdfDocument() builds a new one from the new bytes.
    delete m_pdfDocument.data();
    m_data = data;
    m_password = password;
    m_pageCount = result.pageCount;
    m_firstPageSize = result.firstPageSize;
    m_shownRotations.clear();
    // Bytes made from the former contents must not be adopted by a later didSave.
    m_written.reset();
    return true;
}

bool PDFNSDocument::readFromURL(const QUrl &url, const QString &type, platform::Error *error)
{
    const QString path = platform::cleanAbsolutePath(url.toLocalFile());
    struct stat st
    { };
    // The file is read twice at once, by the worker and here, which suits a regular file; a pipe
    // would split its bytes between the two.
    if (::stat(platform::encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return BaseDocument::readFromURL(url, type, error);
    if (!m_renderQueue)
        m_renderQueue = new PDFRenderQueue(this);
    // The worker loads and renders the first page straight from the file while its bytes are
    // read here, as the document keeps them for saving.
    m_renderQueue->setDocumentFile(path, {});
    m_renderQueue->renderAhead(firstPageAhead());
    m_loadingPath = path;
    m_loadingFrom = diskStateOfPath(path);
    const bool read = BaseDocument::readFromURL(url, type, error);
    // load() has cleared these if it was reached; this covers a read that failed before it.
    m_loadingPath.clear();
    m_loadingFrom = {};
    return read;
}

bool PDFNSDocument::readFromData(const QByteArray &data, const QString &, platform::Error *error)
{
    return load(data, error);
}

// Writes from the bytes last loaded or saved, with a rotation for each page, turned or not. Waits
// for the file's rotations when a page has no turn of its own.
QByteArray PDFNSDocument::dataOfType(const QString &, platform::Error *error) const
{
    QList<int> rotations;
    for (int page = 0; page < pageCount(); ++page)
        rotations.append(rotationOfPage(page));
    QByteArray written;
    if (!PDFPageRotations::write(m_data, m_password, rotations, &written, nullptr)) {
        platform::setError(error, unreadableError());
        return {};
    }
    m_written = Written {written, rotations};
    return written;
}

void PDFNSDocument::renderFrom(const QByteArray &data)
{
    if (!m_renderQueue)
        m_renderQueue = new PDFRenderQueue(this);
    m_renderQueue->setDocumentData(data, m_password);
}

void PDFNSDocument::readWhatWasWritten()
{
    if (!m_written)
        return;
    const Written written = std::move(*m_written);
    m_written.reset();
    // Asked while m_contents still describes the old bytes; the answer is carried over because the
    // rewrite keeps the signature fields and their values.
    const bool wasSigned = isSigned();
    const QHash<int, int> shown = m_shownRotations;
    const QString password = m_password;
    auto *document = new QPdfDocument(this);
    auto *buffer = new QBuffer(document);
    buffer->setData(written.data);
    buffer->open(QIODevice::ReadOnly);
    document->setPassword(password);
    document->load(buffer);
    // If the written bytes do not open, the old document, bytes and turns stay as they were.
    if (document->status() != QPdfDocument::Status::Ready) {
        delete document;
        return;
    }
    delete m_pdfDocument.data();
    m_pdfDocument = document;
    m_data = written.data;
    m_pageCount = document->pageCount();
    m_firstPageSize = m_pageCount > 0 ? document->pagePointSize(0) : QSizeF();
    renderFrom(written.data);
    // The rotations just written are known, so an already fulfilled promise stands in for another
    // background read.
    std::promise<PDFPageRotations::Contents> now;
    PDFPageRotations::Contents contents;
    contents.ok = true;
    contents.isSigned = wasSigned;
    contents.rotations = written.rotations;
    now.set_value(contents);
    m_contents = now.get_future().share();
    // What is shown stays; a page differs from the file only where it turned since.
    m_shownRotations.clear();
    // With 90 written, a page still shown at 90 loses its entry, while one turned to 180 during
    // the save keeps its 180.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (it.value() != written.rotations.value(it.key()))
            m_shownRotations.insert(it.key(), it.value());
    }
    // Sent last, when bytes, page count and rotations agree again.
    Q_EMIT documentReloaded();
}

void PDFNSDocument::printDocument()
{
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    // Without a window value(0) is null, the cast gives null too, and nothing is printed.
    if (auto *controller = qobject_cast<PDFDocumentWindowController *>(controllers.value(0)))
        controller->printPDF();
}

bool PDFNSDocument::validateMenuItem(QAction *menuItem) const
{
    // An item without data reads as 0, which is not the tag, and goes on to the base class.
    if (menuItem && menuItem->data().toInt() == UnavailableMenuItemTag)
        return false;
    return BaseDocument::validateMenuItem(menuItem);
}

void PDFNSDocument::makeWindowControllers()
{
    addWindowController(new PDFDocumentWindowController(this));
}
