// Test doubles for the application delegate's partners. Each notes what it was asked in a
// journal, so that a test can check what happened and in which order.
#pragma once

#include "shell/AppPartners.h"
#include "shell/URLEventManager.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace doubles {

using Journal = QStringList;

// The key code is written in decimal and the flags in hexadecimal: key code 49 with flags 1048576
// gives "49/0x100000". The journal and registeredNames() share this form, so tests can compare the
// two.
inline QString combinationName(quint16 keyCode, quint64 flags)
{
    return QStringLiteral("%1/0x%2").arg(keyCode).arg(flags, 0, 16);
}

// Keeps registrations in a hash from key code and flags to the task. A test makes a combination
// fail by putting it in the refused set before it is registered.
class FakeHotKeyCenter : public HotKeyCenter
{
public:
    using Combination = std::pair<quint16, quint64>;

    bool hasRegisteredHotKey(quint16 keyCode, quint64 modifierFlags) const override
    {
        return registered.contains({keyCode, modifierFlags});
    }
    HotKeyRegistration registerHotKey(const GlobalHotKey &hotKey) override
    {
        const Combination combination {hotKey.keyCode, hotKey.modifierFlags};
        const QString name = combinationName(hotKey.keyCode, hotKey.modifierFlags);
        // A refusal returns before the hash is touched, so a task already held for this
        // combination stays.
        if (refused.contains(combination)) {
            journal.append(QStringLiteral("refuse ") + name);
            lastReason = QStringLiteral("held by another program");
            return {false, lastReason};
        }
        journal.append(QStringLiteral("register ") + name);
        // Registering a combination that is already held replaces its task; no failure is
        // reported.
        registered.insert(combination, hotKey.task);
        // A success clears the reason, so lastFailureReason() speaks of the latest attempt only.
        lastReason.clear();
        return {true, {}};
    }
    void unregisterHotKey(quint16 keyCode, quint64 modifierFlags) override
    {
        // Noted even when the combination is not registered; the removal then changes nothing.
        journal.append(QStringLiteral("unregister ") + combinationName(keyCode, modifierFlags));
        registered.remove({keyCode, modifierFlags});
    }
    void unregisterAllHotKeys() override
    {
        journal.append(QStringLiteral("unregister all"));
        registered.clear();
    }
    QString lastFailureReason() const override { return lastReason; }

    QStringList registeredNames() const
    {
        QStringList names;
        for (auto it = registered.cbegin(); it != registered.cend(); ++it)
            names.append(combinationName(it.key().first, it.key().second));
        // A hash has no fixed order, so the names are sorted to make comparisons repeatable. They
        // sort as text: "10/0x0" comes before "9/0x0".
        names.sort();
        return names;
    }

    // The hot keys' own journal, separate from the one in Partners, so the order between hot key
    // calls and the other partners' entries is not recorded.
    Journal journal;
    QSet<Combination> refused;
    // A test can call a stored task to act as the key press.
    QHash<Combination, std::function<void()>> registered;
    QString lastReason;
};

class FakeBuiltInEditors : public BuiltInEditors
{
public:
    bool isBuiltInEditorAvailableForFilePath(const QString &path) override
    {
        askedPaths.append(path);
        // The test is on the name alone and respects case: "a.txt" is accepted, "a.TXT" is not,
        // and the file need not exist.
        return path.endsWith(QLatin1String(".txt"));
    }
    void openFileWithBuiltInDocumentEditorUsingFileURL(const QUrl &fileURL) override
    {
        opened.append(fileURL);
    }

    QStringList askedPaths;
    QList<QUrl> opened;
};

// Counts itself in alive from constructor to destructor, so a test can tell whether its owner has
// released it. close() does not delete the window; it only tells the delegate, which must not be
// null, and touches no member afterwards. The counter must outlive the window.
class FakePreviewWindow : public PreviewWindowController
{
public:
    FakePreviewWindow(QUrl url, PreviewWindowControllerDelegate *delegate, int *alive)
        : m_url(std::move(url))
        , m_delegate(delegate)
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~FakePreviewWindow() override { --*m_alive; }

    QUrl fileURL() const override { return m_url; }
    void showWindow() override { ++shown; }
    void orderFront() override { ++orderedFront; }
    // What the window does when the user closes it.
    void close() { m_delegate->filePreviewWindowControllerDidFinish(this); }

    int shown = 0;
    int orderedFront = 0;

private:
    QUrl m_url;
    PreviewWindowControllerDelegate *m_delegate;
    int *m_alive;
};

// Works like the preview double, with one counter for live windows. close() and failToConnect()
// each send a single delegate message, so a failure does not also report a close.
class FakeNewsletterWindow : public NewsletterWindowController
{
public:
    FakeNewsletterWindow(NewsletterWindowControllerDelegate *delegate, int *alive)
        : m_delegate(delegate)
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~FakeNewsletterWindow() override { --*m_alive; }
    void showWindow() override { ++shown; }
    void close() { m_delegate->subscribeToNewsletterWindowControllerWillClose(this); }
    void failToConnect()
    {
        m_delegate->subscribeToNewsletterWindowControllerDidFailToConnectToServer(this);
    }

    int shown = 0;

private:
    NewsletterWindowControllerDelegate *m_delegate;
    int *m_alive;
};

class FakePopoverController : public PopoverController
{
public:
    explicit FakePopoverController(Journal *journal)
        : m_journal(journal)
    { }
    ApplicationTerminateReply applicationShouldTerminate() override
    {
        m_journal->append(QStringLiteral("tabs saved"));
        return reply;
    }
    // What the next quit request is answered with; a test changes it to hold up or refuse the
    // quit. The journal entry is written whatever the answer.
    ApplicationTerminateReply reply = ApplicationTerminateReply::TerminateNow;

private:
    Journal *m_journal;
};

// Listens the way the program's own URL scheme handler does: through the URL event manager.
class FakeURLSchemeListener : public URLSchemeListener
{
public:
    explicit FakeURLSchemeListener(Journal *journal)
        : m_journal(journal)
    { }
    void startListening() override
    {
        m_journal->append(QStringLiteral("listening"));
        URLEventManager::sharedManager().setGetURLEventHandler(
            [this](const QUrl &url) { received.append(url); });
    }
    // The handler set by startListening() captures this listener, so this call has to come before
    // the listener is destroyed.
    void stopListening() override
    {
        m_journal->append(QStringLiteral("stopped listening"));
        URLEventManager::sharedManager().removeGetURLEventHandler();
    }
    // Filled through the shared URL event manager, so it holds only URLs delivered between
    // startListening() and stopListening().
    QList<QUrl> received;

private:
    Journal *m_journal;
};

class FakeDocuments : public DocumentQuitReview
{
public:
    explicit FakeDocuments(Journal *journal)
        : m_journal(journal)
    { }
    bool reviewUnsavedDocumentsForQuit() override
    {
        m_journal->append(QStringLiteral("documents reviewed"));
        // Runs before proceed is read, so the callback can still change the answer, or act on the
        // program as if something happened while the user was being asked.
        if (duringReview)
            duringReview();
        return proceed;
    }
    void keepUnsavedDocumentsForQuit() override
    {
        m_journal->append(QStringLiteral("documents kept"));
    }
    bool proceed = true;
    std::function<void()> duringReview;

private:
    Journal *m_journal;
};

// Every partner as a double, and the partners list that hands them to a delegate.
struct Partners
{
    // Shared by the documents, popover controller and URL listener doubles, which gives one order
    // across all three. It is declared before documents, which takes its address, and so is also
    // destroyed after it.
    Journal journal;
    FakeHotKeyCenter hotKeys;
    FakeBuiltInEditors editors;
    FakeDocuments documents {&journal};
    // Borrowed pointers to the latest controller and listener made. Their owner is whoever called
    // the factory, so they dangle once that owner lets go.
    FakePopoverController *popoverController = nullptr;
    FakeURLSchemeListener *urlListener = nullptr;
    // Windows are added here and in newsletters but not taken out when they are destroyed. Check
    // previewsAlive or newslettersAlive before following an older pointer.
    QList<FakePreviewWindow *> previews;
    QList<FakeNewsletterWindow *> newsletters;
    QList<QStringList> newsletterExclusions;
    int previewsAlive = 0;
    int newslettersAlive = 0;
    int popoverControllersMade = 0;
    PopoverController *servicesProvider = nullptr;

    // The factories capture this and the list points at hotKeys and editors, so the struct must
    // stay where it is and outlive the delegate that uses the result.
    AppPartners make()
    {
        AppPartners partners;
        partners.makePopoverController = [this](RVPopover *) {
            ++popoverControllersMade;
            auto controller = std::make_unique<FakePopoverController>(&journal);
            popoverController = controller.get();
            return controller;
        };
        partners.setServicesProvider = [this](PopoverController *c) { servicesProvider = c; };
        partners.makeURLSchemeListener = [this] {
            auto listener = std::make_unique<FakeURLSchemeListener>(&journal);
            urlListener = listener.get();
            return listener;
        };
        partners.hotKeyCenter = &hotKeys;
        partners.builtInEditors = &editors;
        partners.makePreviewWindowController = [this](const QUrl &url,
                                                      PreviewWindowControllerDelegate *delegate) {
            auto window = std::make_unique<FakePreviewWindow>(url, delegate, &previewsAlive);
            previews.append(window.get());
            return window;
        };
        partners.makeNewsletterWindowController =
            [this](const QStringList &excluded, NewsletterWindowControllerDelegate *delegate) {
                // Entry i holds the exclusions given for newsletters entry i, since both lists
                // grow together in this factory.
                newsletterExclusions.append(excluded);
                auto window = std::make_unique<FakeNewsletterWindow>(delegate, &newslettersAlive);
                newsletters.append(window.get());
                return window;
            };
        return partners;
    }
};

} // namespace doubles
