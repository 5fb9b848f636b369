// The rendered Markdown preview: a text browser showing a document that is parsed off the main
// thread and handed over whole. The preview shows what others wrote, so it runs nothing, fetches
// nothing from the network, shows only local pictures and hands web links to the user's browser.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QMimeData;
class QPrinter;
class QTextDocument;
class QThread;
struct stat;

namespace platform {
class CoalescingTrigger;
class OperationQueue;
} // namespace platform

// The preview's view: resources come from local files only. Pictures, embedded ones too, are read
// and decoded on a queue of their own, never on the main thread, and only from regular files
// within the thumbnails' limits; until one arrives, and for one that cannot be shown, the document
// gets a stand-in, so that the text layout never reads or decodes one itself.
class LHVersoHTMLDisplayerView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit LHVersoHTMLDisplayerView(QWidget *parent = nullptr);
    ~LHVersoHTMLDisplayerView() override;

    // Relative pictures are looked up in this folder.
    QUrl baseFolderURL() const { return m_baseFolderURL; }
    void setBaseFolderURL(const QUrl &url) { m_baseFolderURL = url; }

    Q_INVOKABLE QVariant loadResource(int type, const QUrl &name) override;

    // A copy gives the text as the file has it, whatever pieces it was laid out in.
    QMimeData *createMimeDataFromSelection() const override;

    // Whether pictures asked for are still being read.
    bool isLoadingPictures() const;

private:
    struct Picture;
    // Which file, and which version of it, a picture was read from.
    struct PictureStamp
    {
        qint64 device = -1, inode = -1, size = -1, modified = -1;
        bool operator==(const PictureStamp &) const = default;
    };
    static PictureStamp stampOf(const struct stat &status);
    // The picture of the file at `path`, or for an embedded one, of the data: URL `path`.
    QVariant pictureAt(const QString &path, const QUrl &name, bool embedded);
    void pictureLoaded(const QString &path, const PictureStamp &stamp, const QImage &image,
                       bool unchanged);
    void relayOutArrivedPictures();

    QUrl m_baseFolderURL;
    // What was read of each picture's file (by its path), and who waits for it.
    QHash<QString, std::shared_ptr<Picture>> m_pictures;
    // The names of pictures that arrived since the text was last laid out again.
    QSet<QUrl> m_arrivedNames;
    // The rendering that asked last, and how many have asked.
    QPointer<QTextDocument> m_picturesDocument;
    quint64 m_pictureGeneration = 0;
    std::unique_ptr<platform::OperationQueue> m_pictureQueue;
    platform::CoalescingTrigger *m_relayOut = nullptr;
};

class LHVersoHTMLDisplayerViewController : public QObject
{
    Q_OBJECT

public:
    // Asks where to print; true to print. The default runs the print dialog.
    using PrinterChooser = std::function<bool(QPrinter *printer, QWidget *parent)>;

    explicit LHVersoHTMLDisplayerViewController(QObject *parent = nullptr);
    ~LHVersoHTMLDisplayerViewController() override;

    // Made with the controller; whoever places it in a window owns it from then on.
    LHVersoHTMLDisplayerView *view() const { return m_view; }

    bool isConvertingMarkdownToHTML() const { return m_converting; }
    // Parses on a worker thread, then shows the result and calls `completion` on the main thread.
    void loadWithMarkdownString(const QString &markdown, bool attemptToKeepScrollPosition,
                                std::function<void()> completion);
    // The Markdown the preview shows now.
    QString displayedMarkdown() const { return m_displayedMarkdown; }

    // Prints the rendered document, after asking where.
    void print(QObject *sender);
    void printWithPrinter(QPrinter *printer) const;
    static void setPrinterChooser(PrinterChooser chooser);

Q_SIGNALS:
    void renderingStarted(const QString &markdown);
    void renderingFinished();

private:
    void showDocument(QTextDocument *document, bool keepScrollPosition);
    void layOutInSlices(QTextDocument *document);
    void scheduleSlice();
    void layOutSlice();
    void stopLayingOut();
    void dispose(QTextDocument *document);

    QPointer<LHVersoHTMLDisplayerView> m_view;
    QThread *m_disposer = nullptr;
    QObject *m_layoutTimerBlocker = nullptr;
    QPointer<QTextDocument> m_layingOut;
    int m_layingOutPosition = 0;
    bool m_sliceScheduled = false;
    bool m_converting = false;
    QString m_displayedMarkdown;
    // Set when the controller goes: the parses it started stop.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
