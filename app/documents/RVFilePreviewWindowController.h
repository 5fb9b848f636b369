// The stand-alone preview window for a file without a built-in document: a plain white window
// holding the preview pane. Its Open button hands the file to the open rule; its closing tells
// the delegate. Not a document window: it leaves the activation policy alone.
#pragma once

#include "shell/AppPartners.h"

#include "filemanager/display/LHFilePreviewViewController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class RVFilePreviewWindowController : public QObject,
                                      public PreviewWindowController,
                                      public LHFilePreviewViewControllerDelegate
{
    Q_OBJECT

public:
    // The open rule: opens each URL in its preferred application or built-in document.
    using OpenRule = std::function<void(const QList<QUrl> &urls)>;

    explicit RVFilePreviewWindowController(const QUrl &fileURL, QObject *parent = nullptr);
    ~RVFilePreviewWindowController() override;

    QUrl fileURL() const override { return m_fileURL; }
    PreviewWindowControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PreviewWindowControllerDelegate *delegate) { m_delegate = delegate; }
    LHFilePreviewViewController *previewViewController() const { return m_previewViewController; }

    QWidget *window();
    void showWindow() override;
    void orderFront() override;

    void filePreviewViewControllerRequestedOpenFileForURL(LHFilePreviewViewController *controller,
                                                          const QUrl &url) override;

    // Installed by the open rule.
    static void setOpenRule(OpenRule rule);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void windowWillClose();

    QUrl m_fileURL;
    PreviewWindowControllerDelegate *m_delegate = nullptr;
    QPointer<LHFilePreviewViewController> m_previewViewController;
    QPointer<QWidget> m_window;
    bool m_didFinish = false;
};
