/*
 * Posts two kinds of document notice to the default notification centre. A rename is posted
 * directly by the call; a removal is posted only after a delay and a fresh look at the disk.
 */
#include "DocumentNotices.h"

#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

constexpr double DeletedDocumentCheckDelaySeconds = 2.0;

} // namespace

void lhfmk_postDocumentWasRenamed(const void *document, const QUrl &oldUrl, const QUrl &newUrl)
{
    QVariantMap userInfo;
    if (!oldUrl.isEmpty())
        userInfo.insert(QString::fromLatin1(LHNSDocumentOldURLUserInfoKey), oldUrl);
    if (!newUrl.isEmpty()) {
        // If the old URL ends in /a/Doc/ and the new one in /a/New, the notice carries /a/New/.
        const QUrl url =
            platform::hasTrailingSlash(oldUrl) ? platform::asFolderURL(newUrl) : newUrl;
        userInfo.insert(QString::fromLatin1(LHNSDocumentNewURLUserInfoKey), url);
    }
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHNSDocumentWasRenamedNotification), document, userInfo);
}

void lhfmk_noteDocumentRemoved(const QUrl &fileUrl, bool isUbiquitous)
{
    if (!isUbiquitous || !fileUrl.isLocalFile())
        return;
    // Captures the URL alone, so the check does not depend on the closed document. A file that is
    // back at the path when the delay ends stops the notice.
    platform::afterDelay(QCoreApplication::instance(), DeletedDocumentCheckDelaySeconds, [fileUrl] {
        // A dangling symbolic link is still a file at that path.
        if (platform::FileFacts::read(fileUrl.toLocalFile()).exists())
            return;
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(
                LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification),
            nullptr,
            {{QString::fromLatin1(
                  LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey),
              fileUrl}});
    });
}
