#include "shell/ApplicationTerminator.h"

#include "shell/AppPartners.h"
#include "shell/BaseAppDelegate.h"

#include "filemanager/model/LHUserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSessionManager>

Q_LOGGING_CATEGORY(lcQuit, "quillbox.quit", QtInfoMsg)

ApplicationTerminator::ApplicationTerminator(BaseAppDelegate *delegate,
                                             DocumentQuitReview *documents, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_documents(documents)
    , m_exit([](int code) { QCoreApplication::exit(code); })
{ }

bool ApplicationTerminator::terminate(QObject *)
{
    if (m_terminated)
        return true;
    if (m_inProgress)
        return false;
    m_inProgress = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset {m_inProgress};

    if (m_documents && !m_documents->reviewUnsavedDocumentsForQuit()) {
        qCInfo(lcQuit, "Quitting was cancelled.");
        return false;
    }
    if (m_delegate &&
        m_delegate->applicationShouldTerminate() == ApplicationTerminateReply::TerminateCancel) {
        qCInfo(lcQuit, "Quitting was cancelled.");
        return false;
    }
    if (!LHUserDefaults::standardUserDefaults()->synchronize())
        qCWarning(lcQuit, "The settings could not be saved before quitting.");
    m_terminated = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    Q_EMIT willTerminate();
    m_exit(0);
    return true;
}

void ApplicationTerminator::followSessionManager(QGuiApplication *application)
{
    // The manager is valid only during the emission: handled at once, on this thread.
    connect(
        application, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) { commitData(manager); }, Qt::DirectConnection);
}

void ApplicationTerminator::commitData(QSessionManager &manager)
{
    if (!terminate(nullptr))
        manager.cancel();
}

void ApplicationTerminator::setExitFunctionForTesting(std::function<void(int)> exitFunction)
{
    m_exit = std::move(exitFunction);
}
