// Tells the user that the default folder for new tabs vanished, and asks for a new one with a
// folder chooser that insists on an answer.
#pragma once

#include <QString>
#include <QUrl>

#include <QUrl>
#include <functional>

class QBDirectoryForNewTabsDoesNotExistErrorHandler
{
public:
    QBDirectoryForNewTabsDoesNotExistErrorHandler() = delete;

    static void showDefaultFolderForNewTabsDoesNotExistErrorAlert();
    static void showAlertWithTitleInformativeText(const QString &title,
                                                  const QString &informativeText);
    // Runs until a folder is chosen; empty only when the program quits meanwhile.
    static QUrl showOpenPanelAskingTheUserToChooseDefaultDirectoryForNewTabs();

    // For tests: answers the chooser in place of the user (an empty URL is a cancel).
    using PanelResponder = std::function<QUrl()>;
    static void setOpenPanelResponder(PanelResponder responder);
};
