// The one way the program quits, whatever asked for it (the Quit command, a termination signal,
// the session manager): the open documents are saved or the user is asked about them, then the
// tabs, then the settings, then the delegate cleans up and the event loop ends. A cancel in the
// documents' step keeps the program running. Where no one can be asked (a signal to a program
// without a screen, a session manager that does not let the program interact), the documents
// are kept without questions and the program ends. When the display goes away the process ends
// at once, and what the documents, the tabs and the settings hold is kept first.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class BaseAppDelegate;
class DocumentQuitReview;
class QGuiApplication;
class QSessionManager;

class ApplicationTerminator : public QObject
{
    Q_OBJECT

public:
    ApplicationTerminator(BaseAppDelegate *delegate, DocumentQuitReview *documents,
                          QObject *parent = nullptr);

    // Runs the quit path; true when the program is quitting. A request that comes while one is
    // being answered (a second signal during a question about a document) is dropped.
    bool terminate(QObject *sender = nullptr);
    // A termination signal: the same path where a question can be answered, else the documents
    // are kept unasked.
    bool terminateForSignal(int signalNumber);
    // The session manager's request to save before the session ends takes the same path, asking
    // only with the manager's leave; a cancel is passed on to it.
    void followSessionManager(QGuiApplication *application);

    // The display went away and the process ends as soon as this returns: the documents are
    // kept without questions (written to their files, or kept as copies), then the tabs and the
    // settings are saved. Nothing is shown, since there is nowhere to show it. Does nothing once
    // the program has quit.
    void keepEverythingForLostDisplay();

    bool isTerminating() const { return m_terminated; }

    // Ends the event loop with the code; QCoreApplication::exit unless a test replaces it.
    void setExitFunctionForTesting(std::function<void(int)> exitFunction);

Q_SIGNALS:
    void willTerminate();

private:
    enum class Questions { MayAsk, CannotAsk };
    bool quit(Questions questions);
    void commitData(QSessionManager &manager);

    QPointer<BaseAppDelegate> m_delegate;
    DocumentQuitReview *m_documents;
    std::function<void(int)> m_exit;
    bool m_inProgress = false;
    bool m_terminated = false;
};
