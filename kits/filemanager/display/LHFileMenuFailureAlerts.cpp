/*
 * Turns failed item commands into one modal warning each. note() collects the failed items and a
 * reason, and the two functions that take an LHFileMenuFailures stay silent when nothing was
 * collected. They and the Open With function put the quoted file names into a translated sentence
 * and pass it to one shared routine, which beeps and runs the alert.
 */
#include "LHFileMenuFailureAlerts.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"

#include <QStringList>

namespace {

// The items' names as a list reads them: “a”, “b”.
QString quotedNames(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names.append(QStringLiteral("“") +
                     platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(url)) +
                     QStringLiteral("”"));
    return names.join(QStringLiteral(", "));
}

// `command` is a key still to be translated, while `message` arrives translated and with its names
// filled in.
void alertCommandFailed(const QString &command, const QString &message,
                        const platform::Error &reason)
{
    platform::beep();
    platform::Alert alert;
    alert.setWindowTitle(LHFMAK_LocalizedString(command));
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(message);
    alert.setInformativeText(reason.localizedDescription());
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("OK")));
    alert.runModal();
}

} // namespace

void LHFileMenuFailures::note(const QUrl &url, const platform::Error &error)
{
    // An unset error means success, so a caller can note every item without checking first.
    if (!error)
        return;
    items.append(url);
    // Later reasons are dropped: if a fails as denied and b as disk full, both are listed and the
    // alert says denied.
    if (!reason)
        reason = error;
}

void lhfm_alertAliasesNotMade(const LHFileMenuFailures &failed)
{
    if (failed.items.isEmpty())
        return;
    alertCommandFailed(
        QStringLiteral("Make Alias"),
        LHFMAK_LocalizedString(QStringLiteral("Make Alias could not make an alias of %1."))
            .arg(quotedNames(failed.items)),
        failed.reason);
}

void lhfm_alertTagsNotSet(const LHFileMenuFailures &failed)
{
    if (failed.items.isEmpty())
        return;
    alertCommandFailed(QStringLiteral("Tags"),
                       LHFMAK_LocalizedString(QStringLiteral("Tags could not be set on %1."))
                           .arg(quotedNames(failed.items)),
                       failed.reason);
}

void lhfm_alertCannotOpenWith(const platform::ApplicationInfo &application, const QList<QUrl> &urls,
                              const platform::Error &reason)
{
    const QString name = application.name.isEmpty() ? application.desktopId : application.name;
    // Both values go into one arg() call: with chained calls, a file named “%2” would have the
    // application's name put into it.
    alertCommandFailed(
        QStringLiteral("Open With"),
        LHFMAK_LocalizedString(QStringLiteral("Open With could not open %1 in “%2”."))
            .arg(quotedNames(urls), name),
        reason);
}
