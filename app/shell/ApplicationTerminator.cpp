/*
 * Takes requests to quit from several sources through one sequence in quit(), whose steps are
 * ordered so that those that can still cancel come before the cleanup. Each entry point only
 * decides whether the user may be asked. Two flags guard the sequence: m_inProgress drops a
 * request that comes during another, and m_terminated marks the point of no return. The
 * lost-display path shares m_terminated but saves without a chance to cancel.
 */
#include "shell/ApplicationTerminator.h"

#include "shell/AppPartners.h"
#include "shell/BaseAppDelegate.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"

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

void ApplicationTerminator::keepEverythingForLostDisplay()
{
    // Only m_terminated is tested, so a quit that is waiting for an answer does not hold this
    // saving back.
    if (m_terminated)
        return;
    // Set before the saving, so that a quit request arriving meanwhile returns at once instead of
    // starting the steps again.
    m_terminated = true;
    qCWarning(lcQuit,
              "The display went away: the open documents and the tabs are kept before the "
              "program ends.");
    if (m_documents)
        m_documents->keepUnsavedDocumentsForQuit();
    // The popover's controller saves the tabs where it is asked whether the program may end.
    if (m_delegate)
        m_delegate->applicationShouldTerminate();
    if (!LHUserDefaults::standardUserDefaults()->synchronize())
        qCWarning(lcQuit, "The settings could not be saved.");
}

bool ApplicationTerminator::terminate(QObject *)
{
    return quit(Questions::MayAsk);
}

bool ApplicationTerminator::terminateForSignal(int)
{
    // A modal question on a screen no one sees would keep the program from ever ending.
    return quit(platform::Alert::canBeAnswered() ? Questions::MayAsk : Questions::CannotAsk);
}

bool ApplicationTerminator::quit(Questions questions)
{
    if (m_terminated)
        return true;
    if (m_inProgress)
        return false;
    m_inProgress = true;
    // Clears the flag on every way out, so that a cancelled quit can be tried again.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset {m_inProgress};

    if (m_documents) {
        if (questions == Questions::CannotAsk) {
            m_documents->keepUnsavedDocumentsForQuit();
        } else if (!m_documents->reviewUnsavedDocumentsForQuit()) {
            qCInfo(lcQuit, "Quitting was cancelled.");
            return false;
        }
    }
    // The delegate is asked after the documents, so a cancel there leaves the tabs unsaved. It can
    // cancel even when no questions are allowed; a missing delegate counts as consent.
    if (m_delegate &&
        m_delegate->applicationShouldTerminate() == ApplicationTerminateReply::TerminateCancel) {
        qCInfo(lcQuit, "Quitting was cancelled.");
        return false;
    }
    // A failure here is logged but does not stop the quit.
    if (!LHUserDefaults::standardUserDefaults()->synchronize())
        qCWarning(lcQuit, "The settings could not be saved before quitting.");
    // Nothing can cancel from here on. The flag goes up before the delegate and the signal's
    // receivers run, so that a terminate() call from one of them returns true without repeating
    // the steps.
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
    // Asking waits for the manager's leave; without it the documents are kept unasked.
    const bool mayInteract = manager.allowsInteraction();
    // Both conditions are needed: the manager's leave is of no use when no one can answer an
    // alert.
    const bool quitting = quit(
        mayInteract && platform::Alert::canBeAnswered() ? Questions::MayAsk : Questions::CannotAsk);
    // The quit can also fail without a question, when the delegate refuses or another quit is in
    // progress; the session's end is then cancelled too.
    if (!quitting)
        manager.cancel();
    // Ends the interaction that allowsInteraction() granted, so that the manager can let other
    // programs ask. It comes after quit(), which may still show questions.
    if (mayInteract)
        manager.release();
}

void ApplicationTerminator::setExitFunctionForTesting(std::function<void(int)> exitFunction)
{
    m_exit = std::move(exitFunction);
}
