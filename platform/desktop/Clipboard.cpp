/*
 * Puts file URLs on the system clipboard in two formats, reads them back from either, and counts
 * changes. writeFileURLs() raises m_writing around its write so that clipboardChanged() skips the
 * signals sent meanwhile, then adds one to the count itself; signals at other times are counted as
 * they come. Reading leaves out URLs that are not local or whose file is gone.
 */
#include "Clipboard.h"

#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/stat.h>

namespace platform {

namespace {

QList<QUrl> urlsFromGnomeCopiedFiles(const QByteArray &data)
{
    // "copy" or "cut", then one URI per line.
    QList<QUrl> urls;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            urls.append(QUrl::fromEncoded(line));
    }
    return urls;
}

bool fileStillExists(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    // A link whose target is gone is still a file that can be pasted.
    struct stat st;
    return ::lstat(encodeFileName(url.toLocalFile()).constData(), &st) == 0;
}

} // namespace

Clipboard::Clipboard(QObject *parent)
    : QObject(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &Clipboard::clipboardChanged);
}

Clipboard *Clipboard::general()
{
    Q_ASSERT_X(isMainThread(), "Clipboard::general", "main thread only");
    static Clipboard *clipboard = new Clipboard(QCoreApplication::instance());
    return clipboard;
}

void Clipboard::clipboardChanged()
{
    if (!m_writing)
        ++m_changeCount;
}

bool Clipboard::writeFileURLs(const QList<QUrl> &urls, FileAction action, Error *error)
{
    if (const Error refused = errorForFilesThatCannotLeave(urls)) {
        setError(error, refused);
        return false;
    }
    // Created only after the refusal check: setMimeData() takes ownership, and nothing else here
    // would free it.
    auto *data = new QMimeData;
    data->setUrls(urls);
    QByteArray copied =
        action == FileAction::Cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    // Full encoding turns a line break inside a name into %0A, which keeps the format at one URI
    // per line.
    for (const QUrl &url : urls)
        copied += '\n' + url.toEncoded(QUrl::FullyEncoded);
    data->setData(QString::fromLatin1(GnomeCopiedFilesMimeType), copied);

    // One write is one change, however many change signals the platform sends for it.
    m_writing = true;
    QGuiApplication::clipboard()->setMimeData(data);
    m_writing = false;
    ++m_changeCount;
    return true;
}

QList<QUrl> Clipboard::fileURLs() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    QList<QUrl> urls = data->hasUrls()
        ? data->urls()
        : urlsFromGnomeCopiedFiles(data->data(QString::fromLatin1(GnomeCopiedFilesMimeType)));
    urls.removeIf([](const QUrl &url) { return !fileStillExists(url); });
    return urls;
}

} // namespace platform
