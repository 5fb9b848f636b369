// A message to the user with up to a few buttons, shown as a modal dialog or as a sheet on a
// window. Tests and unattended runs install a responder that answers alerts without showing them.
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class Error;

class LHPLATFORM_EXPORT Alert
{
public:
    enum class Style { Warning, Informational, Critical };

    // The answer for the n-th button added is FirstButtonReturn + n.
    enum Response : int {
        FirstButtonReturn = 1000,
        SecondButtonReturn = 1001,
        ThirdButtonReturn = 1002,
        // The dialog went away without a button, closed from outside.
        Aborted = -1001,
    };

    // Answers an alert in place of the user: returns the response the user would have given.
    using Responder = std::function<int(const Alert &alert)>;
    using Completion = std::function<void(int response)>;

    Alert();
    ~Alert();
    // Copies share one alert, so that a sheet keeps it alive until it is answered.
    Alert(const Alert &) = default;
    Alert &operator=(const Alert &) = default;

    QString messageText() const;
    void setMessageText(const QString &text);

    QString informativeText() const;
    void setInformativeText(const QString &text);

    // The title of the alert's window: the program's name when empty.
    QString windowTitle() const;
    void setWindowTitle(const QString &title);

    Style alertStyle() const;
    void setAlertStyle(Style style);

    // Buttons appear in the order added; the first is the default button, one titled "Cancel"
    // answers the Escape key. An alert without buttons gets a single "OK".
    void addButtonWithTitle(const QString &title);
    QStringList buttonTitles() const;

    // A widget shown below the texts. The alert owns it (a previous one is deleted) and hands it
    // back unparented after each showing, so its state can be read once the alert was answered.
    QWidget *accessoryView() const;
    void setAccessoryView(QWidget *view);

    // A floating alert stays above every other window, also those of other programs.
    bool isFloating() const;
    void setFloating(bool floating);

    // Shows the alert as an application-modal dialog and returns the response.
    int runModal();
    // Shows the alert as a window-modal sheet on `window` (application-modal when null) and
    // returns at once; `completion` gets the response on the main thread.
    void beginSheetModalForWindow(QWidget *window, Completion completion);

    // The program's one way of telling the user about an error: its description as the message,
    // its failure reason or recovery suggestion (when the user info has one) below, and "OK". A
    // sheet on `window` when given, else a modal dialog.
    static void presentError(const Error &error, QWidget *window = nullptr);

    // With a responder set, no alert is shown: runModal() returns its answer, and a sheet's
    // completion gets it in a later event-loop turn. An empty function shows alerts again.
    static void setResponder(Responder responder);
    static bool hasResponder();
    // Whether an alert can be answered at all: a responder answers it, or the program shows its
    // windows on a screen someone looks at (the offscreen and minimal platforms show nothing, so
    // a modal alert there would wait for ever).
    static bool canBeAnswered();

    struct Private;

private:
    std::shared_ptr<Private> d;
};

} // namespace platform
