// The rendered Markdown preview: a text browser showing a document that is parsed off the main
// thread and handed over whole. The preview shows what others wrote, so it runs nothing, fetches
// nothing from the network, shows only local pictures and hands web links to the user's browser.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QPrinter;
class QTextDocument;
class QThread;

// The preview's view: resources come from local files only.
class LHVersoHTMLDisplayerView : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;

    // Relative pictures are looked up in this folder.
    QUrl baseFolderURL() const { return m_baseFolderURL; }
    void setBaseFolderURL(const QUrl &url) { m_baseFolderURL = url; }

    Q_INVOKABLE QVariant loadResource(int type, const QUrl &name) override;

private:
    QUrl m_baseFolderURL;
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
};
