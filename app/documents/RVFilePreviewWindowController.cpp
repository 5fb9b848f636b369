/*
 * Runs a preview window for one file. The window and its pane are built on the first call to
 * window(), which showing and raising both go through. From then on an event filter watches for
 * the close and reports it to the delegate, while the pane's open requests go to a rule shared by
 * all controllers.
 */
#include "documents/RVFilePreviewWindowController.h"

#include "platform/files/Paths.h"

#include <QCloseEvent>
#include <QPalette>
#include <QVBoxLayout>

namespace {
// Created on first use, so the rule can be set or read at any point of start-up.
RVFilePreviewWindowController::OpenRule &openRule()
{
    static RVFilePreviewWindowController::OpenRule rule;
    return rule;
}
} // namespace

RVFilePreviewWindowController::RVFilePreviewWindowController(const QUrl &fileURL, QObject *parent)
    : QObject(parent)
    , m_fileURL(fileURL)
{ }

RVFilePreviewWindowController::~RVFilePreviewWindowController()
{
    // The window has no parent widget to delete it, so the controller does. The filter comes off
    // first, so that no event reaches a controller being destroyed.
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

void RVFilePreviewWindowController::setOpenRule(OpenRule rule)
{
    openRule() = std::move(rule);
}

QWidget *RVFilePreviewWindowController::window()
{
    if (m_window)
        return m_window;
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("RVFilePreviewWindowController"));
    m_window->resize(360, 480);
    m_previewViewController = new LHFilePreviewViewController(this);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_previewViewController->view());
    m_window->installEventFilter(this);
    windowDidLoad();
    return m_window;
}

void RVFilePreviewWindowController::windowDidLoad()
{
    m_window->setWindowTitle(platform::lastPathComponent(m_fileURL.toLocalFile()));
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_previewViewController->setDelegate(this);
    m_previewViewController->setRepresentedObject(m_fileURL);
}

void RVFilePreviewWindowController::showWindow()
{
    window()->show();
}

void RVFilePreviewWindowController::orderFront()
{
    window()->raise();
    window()->activateWindow();
}

void RVFilePreviewWindowController::filePreviewViewControllerRequestedOpenFileForURL(
    LHFilePreviewViewController *, const QUrl &url)
{
    // Calls a copy, so the rule may be replaced while it runs.
    if (const OpenRule rule = openRule())
        rule({url});
}

bool RVFilePreviewWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && event->isAccepted())
        windowWillClose();
    // The base result is false, so the window still handles the close itself.
    return QObject::eventFilter(watched, event);
}

void RVFilePreviewWindowController::windowWillClose()
{
    if (m_didFinish)
        return;
    // Set before the delegate is told, so a second close, even one made during that call, is not
    // reported again.
    m_didFinish = true;
    if (m_delegate)
        m_delegate->filePreviewWindowControllerDidFinish(this);
}
