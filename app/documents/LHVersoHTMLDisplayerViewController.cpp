#include "documents/LHVersoHTMLDisplayerViewController.h"

#include "platform/files/FileNames.h"
#include "platform/runtime/CoalescingTrigger.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/thumbnails/ThumbnailLimits.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

LHVersoHTMLDisplayerViewController::PrinterChooser &printerChooser()
{
    static LHVersoHTMLDisplayerViewController::PrinterChooser chooser;
    return chooser;
}

QPrinter *sharedPrinter()
{
    static QPrinter printer;
    return &printer;
}

// Holds back the text layout's own timed steps while the text is laid out in slices.
class LayoutTimerBlocker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
};

// Shorter texts are laid out at once, as the view does on its own.
constexpr int SlicedLayoutMinimumLength = 64 * 1024;
constexpr int SliceCharacters = 4 * 1024;
constexpr qint64 SliceMilliseconds = 6;

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Long texts are parsed in parts on several threads; a part is at least this long. Parts stay
// short: the time to parse one grows with the square of its length once it holds many tables.
constexpr qsizetype MinimumPartLength = 256 * 1024;
// Texts longer than this show their start first, parsed alone, while the whole is parsed.
constexpr qsizetype HeadFirstLength = 1024 * 1024;
constexpr qsizetype HeadLength = 64 * 1024;

bool isHeadingLine(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (hashes == line.size() || line.at(hashes) == u' ');
}

bool isFenceLine(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
}

// Cuts the text before headings that follow a blank line outside code: every part then starts a
// block of its own and parses the same alone. Texts where a part could depend on another (link
// references, raw blocks that may hold blank lines) stay whole.
QStringList splitIntoParts(const QString &markdown)
{
    const qsizetype partLength = MinimumPartLength;
    if (markdown.size() < 2 * MinimumPartLength)
        return {markdown};
    static const QRegularExpression unsplittable(
        QStringLiteral("^ {0,3}\\[[^\\]]+\\]:|<!--|<pre|<script|<style|<textarea"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    if (markdown.contains(unsplittable))
        return {markdown};
    QStringList parts;
    qsizetype partStart = 0;
    qsizetype lineStart = 0;
    bool inFence = false;
    bool previousBlank = false;
    while (lineStart < markdown.size()) {
        qsizetype lineEnd = markdown.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = markdown.size();
        const QStringView line = QStringView(markdown).mid(lineStart, lineEnd - lineStart);
        if (isFenceLine(line)) {
            inFence = !inFence;
        } else if (!inFence && previousBlank && isHeadingLine(line) &&
                   lineStart - partStart >= partLength) {
            parts.append(markdown.mid(partStart, lineStart - partStart));
            partStart = lineStart;
        }
        previousBlank = line.trimmed().isEmpty();
        lineStart = lineEnd + 1;
    }
    parts.append(markdown.mid(partStart));
    return parts;
}

// The start of `markdown`, ended at a blank line outside code once it is HeadLength long.
QString headOf(const QString &markdown)
{
    qsizetype lineStart = 0;
    bool inFence = false;
    bool previousBlank = false;
    while (lineStart < markdown.size()) {
        if (lineStart >= HeadLength && previousBlank && !inFence)
            return markdown.left(lineStart);
        qsizetype lineEnd = markdown.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = markdown.size();
        const QStringView line = QStringView(markdown).mid(lineStart, lineEnd - lineStart);
        if (isFenceLine(line))
            inFence = !inFence;
        previousBlank = line.trimmed().isEmpty();
        lineStart = lineEnd + 1;
        if (lineStart >= 4 * HeadLength)
            break;
    }
    // No such line soon: a cut anywhere, for a start that shows only until the whole does.
    return markdown.left(HeadLength);
}

// A paragraph longer than this is laid out in pieces: the text layout lays out a paragraph whole,
// and one with nowhere to break a line (a minified line, an encoded blob) in time that grows with
// the square of its length.
constexpr int LongParagraphLength = 8 * 1024;
constexpr int PieceLength = 4 * 1024;
// How far back from a piece's end a space is looked for, so that a cut falls between words.
constexpr int WordBreakReach = 256;
// Marks a block that only continues the paragraph before it: a copy joins them again.
constexpr int ContinuationProperty = QTextFormat::UserProperty + 1;

// Where `text` is cut into pieces: after a space near each piece's end, else between two
// characters as the reader sees them.
QList<int> pieceStarts(const QString &text)
{
    QList<int> starts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (text.size() - start > PieceLength) {
        int cut = start + PieceLength;
        const int space =
            int(QStringView(text).mid(cut - WordBreakReach, WordBreakReach).lastIndexOf(u' '));
        if (space >= 0) {
            cut = cut - WordBreakReach + space + 1;
        } else {
            graphemes.setPosition(cut);
            if (!graphemes.isAtBoundary())
                cut = int(graphemes.toPreviousBoundary());
        }
        if (cut <= start)
            break;
        starts.append(cut);
        start = cut;
    }
    return starts;
}

// Cuts every paragraph longer than LongParagraphLength into blocks of about PieceLength, so that
// laying one out costs a slice of time. The pieces follow each other without space between them
// and with the paragraph's indent; a list item's later pieces stay out of the list.
void splitLongParagraphs(QTextDocument *document)
{
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.length() <= LongParagraphLength)
            continue;
        const QList<int> starts = pieceStarts(block.text());
        if (starts.isEmpty())
            continue;
        const QTextBlockFormat whole = block.blockFormat();
        QTextBlockFormat continuation = whole;
        continuation.setProperty(ContinuationProperty, true);
        continuation.setTopMargin(0);
        continuation.setTextIndent(0);
        continuation.clearProperty(QTextFormat::BlockMarker);
        if (const QTextList *list = block.textList()) {
            continuation.setObjectIndex(-1);
            continuation.setIndent(whole.indent() + list->format().indent());
        }
        QTextBlockFormat last = continuation;
        continuation.setBottomMargin(0);
        QTextBlockFormat first = whole;
        first.setBottomMargin(0);
        const int position = block.position();
        const QTextCharFormat blockCharFormat = block.charFormat();
        // From the end, so that the positions still to cut at stay where they were.
        for (qsizetype i = starts.size() - 1; i >= 0; --i) {
            cursor.setPosition(position + starts.at(i));
            cursor.insertBlock(i == starts.size() - 1 ? last : continuation, blockCharFormat);
        }
        cursor.setPosition(position);
        cursor.setBlockFormat(first);
        block = cursor.block();
        for (qsizetype i = 0; i < starts.size(); ++i)
            block = block.next();
    }
}

// The plain text of `fragment` with the pieces of each paragraph joined again. A document's plain
// text has one character for each of its positions, so a piece's start names the line break to
// drop.
QString joinedPlainText(const QTextDocumentFragment &fragment)
{
    QTextDocument document;
    QTextCursor(&document).insertFragment(fragment);
    QString text = document.toPlainText();
    for (QTextBlock block = document.lastBlock(); block.isValid() && block.position() > 0;
         block = block.previous()) {
        if (block.blockFormat().boolProperty(ContinuationProperty))
            text.remove(block.position() - 1, 1);
    }
    return text;
}

// The parsed text, owned by the calling thread; null once `cancelled` is set.
QTextDocument *parse(const QString &markdown, const QFont &font, const std::atomic<bool> &cancelled)
{
    const QStringList parts = splitIntoParts(markdown);
    QThread *here = QThread::currentThread();
    // Each part's document is made where it is parsed, then handed to this thread.
    std::vector<std::unique_ptr<QTextDocument>> documents(std::size_t(parts.size()));
    std::atomic<qsizetype> next {0};
    const auto parseParts = [&] {
        for (qsizetype i = next++; i < parts.size() && !cancelled; i = next++) {
            auto document = std::make_unique<QTextDocument>();
            document->setDefaultFont(font);
            document->setMarkdown(parts.at(i), QTextDocument::MarkdownDialectGitHub);
            splitLongParagraphs(document.get());
            document->moveToThread(here);
            documents[std::size_t(i)] = std::move(document);
        }
    };
    std::vector<std::thread> helpers;
    const qsizetype threads = std::min<qsizetype>(parts.size(), QThread::idealThreadCount());
    for (qsizetype i = 1; i < threads; ++i)
        helpers.emplace_back(parseParts);
    parseParts();
    for (std::thread &helper : helpers)
        helper.join();
    if (cancelled)
        return nullptr;
    QTextDocument *whole = documents[0].release();
    QTextCursor cursor(whole);
    for (std::size_t i = 1; i < documents.size(); ++i) {
        if (cancelled) {
            delete whole;
            return nullptr;
        }
        // A fragment's first block takes the format of the block it lands in.
        const QTextBlock first = documents[i]->begin();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(first.blockFormat(), first.charFormat());
        cursor.insertFragment(QTextDocumentFragment(documents[i].get()));
        documents[i].reset();
    }
    return whole;
}

// Pictures are read two at a time, so that one large file does not hold up the small ones.
constexpr int PictureReaders = 2;

// What a picture that cannot be shown looks like: the text layout's own picture for one it
// cannot find, so that a refused file looks like a missing one.
const QImage &missingPicture()
{
    static const QImage image = [] {
        // own path: a built-in resource
        QImage own(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (own.isNull()) {
            own = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            own.fill(Qt::transparent);
        }
        return own;
    }();
    return image;
}

// What stands in while a picture is read. Never null: for a null answer the text layout would
// read the file itself, on the main thread and without any limit.
const QImage &pendingPicture()
{
    static const QImage image = [] {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }();
    return image;
}

bool isReadableRegularFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_size <= platform::thumbnails::MaxFileSize;
}

// The bytes of the regular file at `path`, within the thumbnails' file size limit; nothing for
// a device, a pipe, a folder or a larger file. The type is looked at before the file is opened
// (opening a pipe would wait for a writer), and again on what was opened, in case the name was
// given to another file in between. `status` gets the opened file's.
std::optional<QByteArray> readRegularFile(const QString &path, struct stat *status)
{
    if (::stat(platform::encodeFileName(path).constData(), status) != 0 ||
        !isReadableRegularFile(*status))
        return std::nullopt;
    QFile file;
    if (!platform::openForReading(file, path))
        return std::nullopt;
    if (::fstat(file.handle(), status) != 0 || !isReadableRegularFile(*status))
        return std::nullopt;
    // What the file held when it was opened; a rest written since is not waited for.
    QByteArray data(qsizetype(status->st_size), Qt::Uninitialized);
    const qint64 read = file.read(data.data(), data.size());
    if (read < 0)
        return std::nullopt;
    data.truncate(qsizetype(read));
    return data;
}

bool isEmbedded(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// The bytes an embedded picture's data: URL carries; nothing for one that is not well formed.
std::optional<QByteArray> embeddedBytes(const QByteArray &url)
{
    const qsizetype comma = url.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1));
    if (!url.left(comma).toLower().endsWith(";base64"))
        return payload;
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(payload);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// The picture in `data`; null when it cannot be decoded or its header announces more pixels
// than a thumbnail may have.
QImage decodePicture(QByteArray data)
{
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !platform::thumbnails::pixelCountAllowed(size.width(), size.height()))
        return {};
    return reader.read();
}

} // namespace

struct LHVersoHTMLDisplayerView::Picture
{
    QImage image; // null until first read; missingPicture() when it cannot be shown
    PictureStamp stamp; // of the file the image was read from
    bool loading = false;
    // The document the file was last looked at for: each new rendering looks again, so a
    // picture changed on disk shows, but reads it only when it changed.
    QPointer<QTextDocument> checkedFor;
    quint64 generation = 0;
    // The names under which documents were given a stand-in, to be given the picture.
    QList<std::pair<QPointer<QTextDocument>, QUrl>> waiting;
};

LHVersoHTMLDisplayerView::PictureStamp LHVersoHTMLDisplayerView::stampOf(const struct stat &status)
{
    return {qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

LHVersoHTMLDisplayerView::LHVersoHTMLDisplayerView(QWidget *parent)
    : QTextBrowser(parent)
    , m_pictureQueue(std::make_unique<platform::OperationQueue>(
          QStringLiteral("MarkdownPreviewPictures"), PictureReaders))
    , m_relayOut(new platform::CoalescingTrigger([this] { relayOutArrivedPictures(); }, this))
{ }

LHVersoHTMLDisplayerView::~LHVersoHTMLDisplayerView()
{
    // A read under way finishes while the view is still whole; its answer is then dropped.
    m_pictureQueue.reset();
}

QVariant LHVersoHTMLDisplayerView::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    if (url.isRelative() && m_baseFolderURL.isValid())
        url = m_baseFolderURL.resolved(name);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty() && url.path().startsWith(u'/'))
        path = url.path(QUrl::FullyDecoded); // an absolute path in a document with no folder yet
    if (type == QTextDocument::ImageResource) {
        // Decoded like a file's picture: a large one would otherwise be decoded by the text
        // layout, on the main thread and without any limit.
        if (isEmbedded(name))
            return pictureAt(QString::fromLatin1(name.toEncoded()), name, true);
        if (!path.isEmpty())
            return pictureAt(path, name, false);
        // A relative picture with no folder to look in: never looked for where the program
        // happens to run.
        if (url.scheme().isEmpty())
            return missingPicture();
        return {};
    }
    if (type == QTextDocument::StyleSheetResource && !path.isEmpty()) {
        struct stat status;
        if (const std::optional<QByteArray> data = readRegularFile(path, &status))
            return QString::fromUtf8(*data);
    }
    return {};
}

QMimeData *LHVersoHTMLDisplayerView::createMimeDataFromSelection() const
{
    const QTextDocumentFragment fragment = textCursor().selection();
    auto *data = new QMimeData;
    data->setHtml(fragment.toHtml());
    data->setText(joinedPlainText(fragment));
    return data;
}

bool LHVersoHTMLDisplayerView::isLoadingPictures() const
{
    return std::any_of(m_pictures.cbegin(), m_pictures.cend(),
                       [](const std::shared_ptr<Picture> &picture) { return picture->loading; }) ||
        m_relayOut->isPending();
}

QVariant LHVersoHTMLDisplayerView::pictureAt(const QString &path, const QUrl &name, bool embedded)
{
    QTextDocument *asking = document();
    if (asking != m_picturesDocument) {
        // A new rendering: pictures that neither it nor the one before asked for are forgotten.
        m_picturesDocument = asking;
        const quint64 generation = ++m_pictureGeneration;
        m_pictures.removeIf([generation](const auto &item) {
            return !item.value()->loading && item.value()->generation + 1 < generation;
        });
    }
    std::shared_ptr<Picture> &entry = m_pictures[path];
    if (!entry)
        entry = std::make_shared<Picture>();
    const std::shared_ptr<Picture> picture = entry;
    picture->generation = m_pictureGeneration;
    // What an embedded picture shows never changes once it is decoded.
    if (picture->checkedFor != asking && !(embedded && !picture->image.isNull())) {
        picture->checkedFor = asking;
        if (!picture->loading) {
            picture->loading = true;
            const PictureStamp known = picture->image.isNull() ? PictureStamp() : picture->stamp;
            m_pictureQueue->addOperation([this, path, known, embedded] {
                struct stat status;
                std::optional<QByteArray> data;
                PictureStamp stamp;
                bool unchanged = false;
                if (embedded) {
                    data = embeddedBytes(path.toLatin1());
                } else if (::stat(platform::encodeFileName(path).constData(), &status) == 0 &&
                           known != PictureStamp() && stampOf(status) == known) {
                    unchanged = true;
                } else if ((data = readRegularFile(path, &status))) {
                    stamp = stampOf(status);
                }
                QImage image = data ? decodePicture(std::move(*data)) : QImage();
                platform::mainQueue().async(this, [this, path, stamp, image, unchanged] {
                    pictureLoaded(path, stamp, image, unchanged);
                });
            });
        }
    }
    const QImage &given = picture->image.isNull() ? pendingPicture() : picture->image;
    if (picture->loading)
        picture->waiting.append({asking, name});
    return given;
}

void LHVersoHTMLDisplayerView::pictureLoaded(const QString &path, const PictureStamp &stamp,
                                             const QImage &image, bool unchanged)
{
    const auto it = m_pictures.constFind(path);
    if (it == m_pictures.cend())
        return;
    const std::shared_ptr<Picture> picture = *it;
    picture->loading = false;
    const QImage before = picture->image;
    if (!unchanged || picture->image.isNull()) {
        picture->stamp = stamp;
        picture->image = image.isNull() ? missingPicture() : image;
    }
    const auto waiting = std::exchange(picture->waiting, {});
    if (!before.isNull() && picture->image.cacheKey() == before.cacheKey())
        return; // what the documents were given is still right
    for (const auto &[document, name] : waiting) {
        if (!document || document != this->document())
            continue;
        document->addResource(QTextDocument::ImageResource, name, picture->image);
        m_arrivedNames.insert(name);
    }
    if (!m_arrivedNames.isEmpty())
        m_relayOut->trigger();
}

void LHVersoHTMLDisplayerView::relayOutArrivedPictures()
{
    const QSet<QUrl> names = std::exchange(m_arrivedNames, {});
    QTextDocument *shown = document();
    if (!shown || names.isEmpty())
        return;
    // Only the paragraphs that show an arrived picture are laid out again.
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() &&
                names.contains(shown->baseUrl().resolved(QUrl(format.toImageFormat().name())))) {
                shown->markContentsDirty(block.position(), block.length());
                break;
            }
        }
    }
}

LHVersoHTMLDisplayerViewController::LHVersoHTMLDisplayerViewController(QObject *parent)
    : QObject(parent)
    , m_view(new LHVersoHTMLDisplayerView)
    , m_layoutTimerBlocker(new LayoutTimerBlocker(this))
{
    m_view->setObjectName(QStringLiteral("MarkdownPreview"));
    m_view->setFrameShape(QFrame::NoFrame);
    // Links are never followed inside the preview; web links go to the user's browser.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    connect(m_view, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebLink(url))
            QDesktopServices::openUrl(url);
    });
}

LHVersoHTMLDisplayerViewController::~LHVersoHTMLDisplayerViewController()
{
    // A parse still under way stops at its next part.
    *m_cancelled = true;
    stopLayingOut();
    if (m_disposer) {
        // Documents handed over for freeing are gone once the thread has finished.
        m_disposer->quit();
        m_disposer->wait();
        delete m_disposer;
    }
    if (m_view && !m_view->parent())
        delete m_view;
}

void LHVersoHTMLDisplayerViewController::loadWithMarkdownString(const QString &markdown,
                                                                bool attemptToKeepScrollPosition,
                                                                std::function<void()> completion)
{
    m_converting = true;
    Q_EMIT renderingStarted(markdown);
    const QFont font = m_view ? m_view->font() : QFont();
    QThread *mainThread = QCoreApplication::instance()->thread();
    QPointer<LHVersoHTMLDisplayerViewController> self(this);
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    QThreadPool::globalInstance()->start([=, completion = std::move(completion)]() mutable {
        // Parsed where no resource can be asked for: pictures load when the view lays out.
        bool headShown = false;
        if (markdown.size() > HeadFirstLength) {
            // A long text takes a while to parse whole; its start shows meanwhile.
            QTextDocument *head = parse(headOf(markdown), font, *cancelled);
            if (!head)
                return;
            head->moveToThread(mainThread);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, head, attemptToKeepScrollPosition] {
                    if (!self || !self->m_view)
                        delete head;
                    else
                        self->showDocument(head, attemptToKeepScrollPosition);
                },
                Qt::QueuedConnection);
            headShown = true;
        }
        QTextDocument *document = parse(markdown, font, *cancelled);
        if (!document)
            return;
        document->moveToThread(mainThread);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, document, markdown, attemptToKeepScrollPosition, headShown,
             completion = std::move(completion)] {
                if (!self || !self->m_view) {
                    delete document;
                    return;
                }
                // The whole goes on from its start where the reader is.
                self->showDocument(document, attemptToKeepScrollPosition || headShown);
                self->m_displayedMarkdown = markdown;
                self->m_converting = false;
                Q_EMIT self->renderingFinished();
                if (completion)
                    completion();
            },
            Qt::QueuedConnection);
    });
}

void LHVersoHTMLDisplayerViewController::showDocument(QTextDocument *document,
                                                      bool keepScrollPosition)
{
    LHVersoHTMLDisplayerView *view = m_view;
    QScrollBar *bar = view->verticalScrollBar();
    const int position = bar->value();
    const bool atEnd = position > 0 && position == bar->maximum();
    // The view's first document is its own and goes with the swap; later ones are ours.
    QPointer<QTextDocument> previous = view->document();
    const bool previousIsOurs = previous && previous->parent() == view;
    // The view answers resource requests through its document's parent.
    document->setParent(view);
    view->setDocument(document);
    layOutInSlices(document);
    if (previous && previousIsOurs)
        dispose(previous);
    if (keepScrollPosition)
        bar->setValue(atEnd ? bar->maximum() : position);
}

void LHVersoHTMLDisplayerViewController::layOutInSlices(QTextDocument *document)
{
    stopLayingOut();
    if (document->characterCount() < SlicedLayoutMinimumLength)
        return;
    // The text layout would otherwise finish on its own in ever larger steps, the last ones long
    // enough to stall typing; it goes in short slices instead, between which events run.
    m_layingOut = document;
    m_layingOutPosition = 0;
    document->documentLayout()->installEventFilter(m_layoutTimerBlocker);
    scheduleSlice();
}

void LHVersoHTMLDisplayerViewController::scheduleSlice()
{
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_sliceScheduled = false;
        layOutSlice();
    });
}

void LHVersoHTMLDisplayerViewController::layOutSlice()
{
    QTextDocument *document = m_layingOut;
    if (!document || !m_view || m_view->document() != document) {
        stopLayingOut();
        return;
    }
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QElapsedTimer slice;
    slice.start();
    const int length = document->characterCount();
    while (m_layingOutPosition < length && slice.elapsed() < SliceMilliseconds) {
        // Asking for a block's place lays the text out up to that block.
        const QTextBlock block =
            document->findBlock(std::min(m_layingOutPosition + SliceCharacters, length - 1));
        layout->blockBoundingRect(block);
        m_layingOutPosition = block.position() + block.length();
    }
    if (m_layingOutPosition < length) {
        scheduleSlice();
        return;
    }
    stopLayingOut();
    // The size report was held back with the layout's own timers; the scroll bars follow it.
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void LHVersoHTMLDisplayerViewController::stopLayingOut()
{
    if (m_layingOut)
        m_layingOut->documentLayout()->removeEventFilter(m_layoutTimerBlocker);
    m_layingOut = nullptr;
}

void LHVersoHTMLDisplayerViewController::dispose(QTextDocument *document)
{
    // Freeing a large document takes long enough to stall typing: it is freed on a thread of
    // its own, which nothing else touches it from.
    if (!m_disposer) {
        m_disposer = new QThread;
        m_disposer->setObjectName(QStringLiteral("MarkdownPreviewDisposer"));
        m_disposer->start(QThread::LowPriority);
    }
    document->setParent(nullptr);
    document->moveToThread(m_disposer);
    document->deleteLater();
}

void LHVersoHTMLDisplayerViewController::print(QObject *)
{
    QPrinter *printer = sharedPrinter();
    const PrinterChooser &chooser = printerChooser();
    bool accepted = false;
    if (chooser) {
        accepted = chooser(printer, m_view);
    } else {
        QPrintDialog dialog(printer, m_view);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        printWithPrinter(printer);
}

void LHVersoHTMLDisplayerViewController::printWithPrinter(QPrinter *printer) const
{
    if (m_view && printer)
        m_view->document()->print(printer);
}

void LHVersoHTMLDisplayerViewController::setPrinterChooser(PrinterChooser chooser)
{
    printerChooser() = std::move(chooser);
}
