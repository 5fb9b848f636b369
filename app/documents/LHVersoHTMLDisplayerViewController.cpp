#include "documents/LHVersoHTMLDisplayerViewController.h"

#include "platform/files/FileNames.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <thread>
#include <vector>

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

// Long texts are parsed in parts on several threads; a part is at least this long.
constexpr qsizetype MinimumPartLength = 256 * 1024;
constexpr int MaximumParts = 4;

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
    const qsizetype partLength = std::max(MinimumPartLength, markdown.size() / MaximumParts + 1);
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

// The parsed text, owned by the calling thread.
QTextDocument *parse(const QString &markdown, const QFont &font)
{
    const QStringList parts = splitIntoParts(markdown);
    QThread *here = QThread::currentThread();
    // Each part's document is made where it is parsed, then handed to this thread.
    std::vector<std::unique_ptr<QTextDocument>> documents(std::size_t(parts.size()));
    const auto parsePart = [&](qsizetype i) {
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(font);
        document->setMarkdown(parts.at(i), QTextDocument::MarkdownDialectGitHub);
        document->moveToThread(here);
        documents[std::size_t(i)] = std::move(document);
    };
    std::vector<std::thread> helpers;
    for (qsizetype i = 1; i < parts.size(); ++i)
        helpers.emplace_back(parsePart, i);
    parsePart(0);
    for (std::thread &helper : helpers)
        helper.join();
    QTextDocument *whole = documents[0].release();
    QTextCursor cursor(whole);
    for (std::size_t i = 1; i < documents.size(); ++i) {
        // A fragment's first block takes the format of the block it lands in.
        const QTextBlock first = documents[i]->begin();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(first.blockFormat(), first.charFormat());
        cursor.insertFragment(QTextDocumentFragment(documents[i].get()));
    }
    return whole;
}

} // namespace

QVariant LHVersoHTMLDisplayerView::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    if (url.isRelative() && m_baseFolderURL.isValid())
        url = m_baseFolderURL.resolved(name);
    if (!url.isLocalFile())
        return {};
    QFile file;
    if (!platform::openForReading(file, url.toLocalFile()))
        return {};
    const QByteArray data = file.readAll();
    if (type == QTextDocument::ImageResource) {
        QImage image;
        if (!image.loadFromData(data))
            return {};
        return image;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return {};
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
    QThreadPool::globalInstance()->start([=, completion = std::move(completion)]() mutable {
        // Parsed where no resource can be asked for: pictures load when the view lays out.
        QTextDocument *document = parse(markdown, font);
        document->moveToThread(mainThread);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, document, markdown, attemptToKeepScrollPosition,
             completion = std::move(completion)] {
                if (!self || !self->m_view) {
                    delete document;
                    return;
                }
                LHVersoHTMLDisplayerView *view = self->m_view;
                QScrollBar *bar = view->verticalScrollBar();
                const int position = bar->value();
                const bool atEnd = position > 0 && position == bar->maximum();
                // The view's first document is its own and goes with the swap; later ones are
                // ours.
                QPointer<QTextDocument> previous = view->document();
                const bool previousIsOurs = previous && previous->parent() == view;
                // The view answers resource requests through its document's parent.
                document->setParent(view);
                view->setDocument(document);
                self->layOutInSlices(document);
                if (previous && previousIsOurs)
                    self->dispose(previous);
                if (attemptToKeepScrollPosition)
                    bar->setValue(atEnd ? bar->maximum() : position);
                self->m_displayedMarkdown = markdown;
                self->m_converting = false;
                Q_EMIT self->renderingFinished();
                if (completion)
                    completion();
            },
            Qt::QueuedConnection);
    });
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
