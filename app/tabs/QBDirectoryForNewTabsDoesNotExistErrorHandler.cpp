/*
 * Shows modal alerts about a vanished default folder and runs a folder chooser again and again
 * until it yields a URL or the program is quitting. Each run goes through one helper, which either
 * calls a stored responder or executes a Qt dialog, and which reports a cancel as an empty URL.
 * The only lasting state is that responder, kept in a function-local static, so setting it affects
 * every later run in the process.
 */
#include "tabs/QBDirectoryForNewTabsDoesNotExistErrorHandler.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/LocalizedString.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

QString missingFolderText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

QBDirectoryForNewTabsDoesNotExistErrorHandler::PanelResponder &panelResponder()
{
    static QBDirectoryForNewTabsDoesNotExistErrorHandler::PanelResponder responder;
    return responder;
}

// One run of the folder chooser: the chosen folder, or empty for a cancel; `quitting` is set when
// the program began to quit while it was up.
QUrl runPanelOnce(bool *quitting)
{
    // A responder that is set replaces the dialog entirely. It has no way to set `quitting`, so an
    // empty answer from it counts as a plain cancel.
    if (panelResponder())
        return panelResponder()();
    QFileDialog panel(nullptr, missingFolderText("Choose the default directory for new tabs."));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    QPointer<QFileDialog> guard(&panel);
    // exec() runs a nested event loop, so a quit has to reach the open dialog: the lambda records
    // it and rejects the panel, which makes exec() return. The flag is what separates a quit from
    // a user's cancel, since both give an empty URL.
    const auto connection = QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &panel, [guard, quitting] {
            *quitting = true;
            if (guard)
                guard->reject();
        });
    const int answer = panel.exec();
    QObject::disconnect(connection);
    if (answer != QDialog::Accepted || panel.selectedUrls().isEmpty())
        return {};
    return panel.selectedUrls().first();
}

} // namespace

void QBDirectoryForNewTabsDoesNotExistErrorHandler::
    showDefaultFolderForNewTabsDoesNotExistErrorAlert()
{
    showAlertWithTitleInformativeText(
        missingFolderText("Default Folder Moved"),
        missingFolderText("The default folder used for new tabs no longer exists. You can "
                          "reconfigure the default "
                          "folder for new tabs in Settings."));
}

void QBDirectoryForNewTabsDoesNotExistErrorHandler::showAlertWithTitleInformativeText(
    const QString &title, const QString &informativeText)
{
    platform::Alert alert;
    // Null and empty strings differ here: a null one leaves the alert's text alone, while an empty
    // one is still set.
    if (!title.isNull())
        alert.setMessageText(title);
    if (!informativeText.isNull())
        alert.setInformativeText(informativeText);
    alert.setFloating(true);
    alert.runModal();
}

QUrl QBDirectoryForNewTabsDoesNotExistErrorHandler::
    showOpenPanelAskingTheUserToChooseDefaultDirectoryForNewTabs()
{
    for (;;) {
        bool quitting = false;
        const QUrl chosen = runPanelOnce(&quitting);
        if (!chosen.isEmpty())
            return chosen;
        if (quitting || QCoreApplication::closingDown())
            return {};
        platform::beep();
        showAlertWithTitleInformativeText(
            missingFolderText("Choose the Default Folder for New Tabs"),
            missingFolderText("Please choose the default folder for new tabs."));
    }
}

void QBDirectoryForNewTabsDoesNotExistErrorHandler::setOpenPanelResponder(PanelResponder responder)
{
    panelResponder() = std::move(responder);
}
