// The five services as the popover's controller offers them: each takes the files another
// program handed over, finds the folder the popover shows and passes the work to the services
// engine. A service never shows an alert itself; its reply carries the error text ("" on
// success). The controller answers the few questions about its content below.
#pragma once

#include "shell/QBServices.h"

#include <QList>
#include <QString>
#include <QUrl>

class QBServicesProvider
{
public:
    using ServiceReply = QBServices::ServiceReply;

    virtual ~QBServicesProvider() = default;

    void moveToQuillboxPlusService(const QList<QUrl> &urls, const QString &userData,
                                   ServiceReply reply);
    // User data "Interactive" lets the user pick; anything else takes every screen.
    void saveScreenshotInQuillboxPlusService(const QString &userData, ServiceReply reply);
    void viewChecksumService(const QList<QUrl> &urls, const QString &userData, ServiceReply reply);
    void openDirectoryInNewTabService(const QList<QUrl> &urls, const QString &userData,
                                      ServiceReply reply);
    void showInQuillboxPlusService(const QList<QUrl> &urls, const QString &userData,
                                   ServiceReply reply);

    // The shown folder, else the default folder for new tabs; never asks the user.
    QUrl getDestinationDirectoryForMoveServiceOrPromptError(QString *error);

protected:
    virtual QUrl currentDirectoryURL() const = 0;
    // The default folder for new tabs.
    virtual QUrl defaultRootDirectoryURLForNewTabs() const;
    virtual bool inEditingSession() const = 0;
    virtual bool isPopoverShown() const = 0;
    // Opens the popover at its anchor without activating the program.
    virtual void showPopover() = 0;
    virtual void performMakeNewTabServiceWithDirectories(const QList<QUrl> &directories,
                                                         bool selectLast) = 0;
    virtual void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls) = 0;
};
