// A services provider with a fixed shown folder, and a recorder of what the services told the
// user (alerts, beeps, the move sound) in the order it happened.
#pragma once

#include "shell/QBServices.h"
#include "shell/QBServicesProvider.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace services {

// The test sets the answers in the public fields beforehand and reads the recorded requests
// afterwards. The requests are only stored: no tab is made, and the shown folder stays as the test
// set it.
class FakeProvider : public QBServicesProvider
{
public:
    QUrl shownFolder;
    bool editing = false;
    bool popoverShown = false;
    int showPopoverCalls = 0;
    QList<QList<QUrl>> newTabRequests;
    // Runs parallel to newTabRequests: entry i is the selectLast flag that came with request i.
    QList<bool> newTabSelectLast;
    QList<QList<QUrl>> showRequests;

protected:
    QUrl currentDirectoryURL() const override { return shownFolder; }
    QUrl defaultRootDirectoryURLForNewTabs() const override { return {}; }
    bool inEditingSession() const override { return editing; }
    bool isPopoverShown() const override { return popoverShown; }
    void showPopover() override
    {
        ++showPopoverCalls;
        // From here on isPopoverShown() answers true, so a second service call sees an open
        // popover unless the test sets the field back.
        popoverShown = true;
    }
    void performMakeNewTabServiceWithDirectories(const QList<QUrl> &directories,
                                                 bool selectLast) override
    {
        newTabRequests.append(directories);
        newTabSelectLast.append(selectLast);
    }
    void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls) override
    {
        showRequests.append(urls);
    }
};

// One event. Only alerts fill in the two texts; beeps and sounds leave them empty.
struct Told
{
    QString kind; // "alert", "beep", "sound"
    QString message;
    QString informative;
};

// Puts its own handlers in place of the alert, beep and move sound ones for as long as it lives.
// They are shared by the whole process and capture this recorder, so keep one at a time, and
// create it before the code whose messages are to be recorded.
class TellingRecorder
{
public:
    TellingRecorder()
    {
        platform::Alert::setResponder([this](const platform::Alert &alert) {
            told.append({QStringLiteral("alert"), alert.messageText(), alert.informativeText()});
            // Answers each alert as if its first button had been chosen, so the code under test
            // goes on without a user.
            return int(platform::Alert::FirstButtonReturn);
        });
        platform::setBeepHandlerForTesting([this] {
            told.append({QStringLiteral("beep"), {}, {}});
        });
        QBServices::sharedServices()->setMoveSoundPlayerForTesting([this] {
            told.append({QStringLiteral("sound"), {}, {}});
        });
    }
    ~TellingRecorder()
    {
        // Empty handlers replace the ones that captured this object, so a later alert, beep or
        // sound does not append to a destroyed list.
        platform::Alert::setResponder({});
        platform::setBeepHandlerForTesting({});
        QBServices::sharedServices()->setMoveSoundPlayerForTesting({});
    }
    QStringList kinds() const
    {
        QStringList result;
        for (const Told &t : told)
            result.append(t.kind);
        return result;
    }
    // Copies of the alerts alone, still in the order they were told; use kinds() to check how they
    // fall between beeps and sounds.
    QList<Told> alerts() const
    {
        QList<Told> result;
        for (const Told &t : told)
            if (t.kind == QLatin1String("alert"))
                result.append(t);
        return result;
    }

    QList<Told> told;
};

} // namespace services
