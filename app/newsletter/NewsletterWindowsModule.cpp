// The module's entry point: the newsletter kit's window controller, seen by the program through
// its own newsletter interface.
#include "shell/NewsletterWindows.h"

#include "newsletter/LHSubscribeToNewsletterWindowController.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/private/qopenglcontext_p.h>

#include <type_traits>

namespace {

QOpenGLContext *sharedContext = nullptr;

void deleteSharedContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

// Qt WebEngine draws through an OpenGL context shared with the program's windows, and fails
// without one. Qt makes it at start only when asked before the application exists, which would
// set up OpenGL in every start: it is made here, when the first newsletter window is, as Qt
// WebEngine would have made it, and goes before the toolkit does.
void makeSharedOpenGLContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        return;
    }
    sharedContext = context;
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteSharedContext);
}

class QBNewsletterWindowController final : public NewsletterWindowController,
                                           public LHSubscribeToNewsletterWindowControllerDelegate
{
public:
    QBNewsletterWindowController(const QStringList &appIdentifiersToExclude,
                                 NewsletterWindowControllerDelegate *delegate)
        : m_controller(appIdentifiersToExclude)
        , m_delegate(delegate)
    {
        m_controller.setDelegate(this);
    }

    ~QBNewsletterWindowController() override { m_controller.setDelegate(nullptr); }

    void showWindow() override { m_controller.showWindow(); }

    void subscribeToNewsletterWindowControllerWillClose(
        LHSubscribeToNewsletterWindowController *) override
    {
        if (m_delegate)
            m_delegate->subscribeToNewsletterWindowControllerWillClose(this);
    }

    void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        LHSubscribeToNewsletterWindowController *) override
    {
        if (m_delegate)
            m_delegate->subscribeToNewsletterWindowControllerDidFailToConnectToServer(this);
    }

private:
    LHSubscribeToNewsletterWindowController m_controller;
    NewsletterWindowControllerDelegate *m_delegate;
};

} // namespace

extern "C" Q_DECL_EXPORT NewsletterWindowController *
quillbox_make_newsletter_window_controller(const QStringList &appIdentifiersToExclude,
                                           NewsletterWindowControllerDelegate *delegate)
{
    makeSharedOpenGLContext();
    return new QBNewsletterWindowController(appIdentifiersToExclude, delegate);
}

// Checked where both sides are compiled: the program calls the entry point through this type.
static_assert(std::is_same_v<decltype(&quillbox_make_newsletter_window_controller),
                             NewsletterWindows::MakeFunction>);
