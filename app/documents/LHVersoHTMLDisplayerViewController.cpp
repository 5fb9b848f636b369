#include "documents/LHVersoHTMLDisplayerViewController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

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

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QVariant LHVersoHTMLDisplayerView::loadResource(int type, const QUrl &name)
{
    QUrl url = name;
    if (url.isRelative() && m_baseFolderURL.isValid())
        url = m_baseFolderURL.resolved(name);
    if (!url.isLocalFile())
        return {};
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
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
        auto *document = new QTextDocument;
        document->setDefaultFont(font);
        document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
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
                if (previous && previousIsOurs)
                    delete previous;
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
