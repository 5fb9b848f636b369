// What the application delegate asks of the program's other parts: the popover's controller,
// the URL-scheme listener, the hot-key centre, the built-in documents, the preview, newsletter and
// settings windows. Each is a small interface, so that the delegate runs with whichever of them
// exist; a missing one (a null pointer or an empty factory) makes the delegate skip that step.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>

class QMenu;
class RVPopover;

// How the program answers a request to quit.
enum class ApplicationTerminateReply { TerminateCancel = 0, TerminateNow = 1 };

// The controller of the popover's content: it saves the open tabs when the program quits.
class PopoverController
{
public:
    virtual ~PopoverController() = default;
    // Saves what must survive the quit, synchronously, and answers whether the quit goes on.
    virtual ApplicationTerminateReply applicationShouldTerminate() = 0;
};

// Receives the URLs of the program's own scheme while it listens (see URLEventManager).
class URLSchemeListener
{
public:
    virtual ~URLSchemeListener() = default;
    virtual void startListening() = 0;
    virtual void stopListening() = 0;
};

// A system-wide key combination and what it does. Key codes and modifier masks are the ones the
// settings store keeps.
struct GlobalHotKey
{
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    std::function<void()> task;
};

struct HotKeyRegistration
{
    bool registered = false;
    // Why the system refused the combination (another program holds it, no X server, ...).
    QString failureReason;
};

// The process's registry of global hot keys.
class HotKeyCenter
{
public:
    virtual ~HotKeyCenter() = default;
    // Exactly this key code and this modifier mask.
    virtual bool hasRegisteredHotKey(quint16 keyCode, quint64 modifierFlags) const = 0;
    virtual HotKeyRegistration registerHotKey(const GlobalHotKey &hotKey) = 0;
    virtual void unregisterHotKey(quint16 keyCode, quint64 modifierFlags) = 0;
    virtual void unregisterAllHotKeys() = 0;
    // The reason of the last refused registration, for the hot-key settings to show; empty when
    // the last registration succeeded.
    virtual QString lastFailureReason() const = 0;
};

// The built-in document windows, as far as files handed to the program go.
class BuiltInEditors
{
public:
    virtual ~BuiltInEditors() = default;
    // Whether a built-in document class reads the file's type; the user's choices per type are
    // not consulted.
    virtual bool isBuiltInEditorAvailableForFilePath(const QString &path) = 0;
    // Opens the file in its built-in document on a later turn of the main queue.
    virtual void openFileWithBuiltInDocumentEditorUsingFileURL(const QUrl &fileURL) = 0;
};

// The open documents' part of quitting.
class DocumentQuitReview
{
public:
    virtual ~DocumentQuitReview() = default;
    // Saves the titled documents and asks about those that cannot be saved without an answer.
    // False when the user cancelled: the program then keeps running.
    virtual bool reviewUnsavedDocumentsForQuit() = 0;
    // Where no one can be asked (a termination signal without a screen, a session that ends
    // without letting the program ask): saves what needs no answer and keeps the rest as
    // autosaved copies, so that the program can end without losing anything.
    virtual void keepUnsavedDocumentsForQuit() = 0;
};

class PreviewWindowController;

class PreviewWindowControllerDelegate
{
public:
    virtual ~PreviewWindowControllerDelegate() = default;
    // The window closed; the delegate releases the controller (not within this call).
    virtual void filePreviewWindowControllerDidFinish(PreviewWindowController *controller) = 0;
};

// A stand-alone preview of one file that has no built-in document.
class PreviewWindowController
{
public:
    virtual ~PreviewWindowController() = default;
    virtual QUrl fileURL() const = 0;
    virtual void showWindow() = 0;
    virtual void orderFront() = 0;
};

class NewsletterWindowController;

class NewsletterWindowControllerDelegate
{
public:
    virtual ~NewsletterWindowControllerDelegate() = default;
    virtual void subscribeToNewsletterWindowControllerWillClose(NewsletterWindowController *) = 0;
    virtual void
    subscribeToNewsletterWindowControllerDidFailToConnectToServer(NewsletterWindowController *) = 0;
};

// The newsletter sign-up window.
class NewsletterWindowController
{
public:
    virtual ~NewsletterWindowController() = default;
    virtual void showWindow() = 0;
};

// The settings window.
class SettingsWindowController
{
public:
    virtual ~SettingsWindowController() = default;
    virtual void showWindow() = 0;
};

// The parts the program starts the delegate with.
struct AppPartners
{
    // Made once, at the end of launching, for the popover the delegate created.
    std::function<std::unique_ptr<PopoverController>(RVPopover *popover)> makePopoverController;
    // Hands the popover controller to whatever serves the program's services.
    std::function<void(PopoverController *controller)> setServicesProvider;
    // Made when the delegate is created; it listens until the program quits.
    std::function<std::unique_ptr<URLSchemeListener>()> makeURLSchemeListener;
    // Process-wide objects that outlive the delegate.
    HotKeyCenter *hotKeyCenter = nullptr;
    BuiltInEditors *builtInEditors = nullptr;
    std::function<std::unique_ptr<PreviewWindowController>(
        const QUrl &fileURL, PreviewWindowControllerDelegate *delegate)>
        makePreviewWindowController;
    std::function<std::unique_ptr<NewsletterWindowController>(
        const QStringList &appIdentifiersToExclude, NewsletterWindowControllerDelegate *delegate)>
        makeNewsletterWindowController;
    // The one settings window, made on first use.
    std::function<SettingsWindowController *()> sharedSettingsWindowController;
    // The status item's menu, the application's commands; not owned. Without it the delegate
    // makes a menu with Quit alone.
    QMenu *statusItemMenu = nullptr;
};
