// The move service of the program's services: it moves files into a folder on its own serial
// queue, never replacing anything, and answers each request exactly once. Sources and the
// destination arrive as bookmarks, so that the caller touches neither.
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

inline constexpr QLatin1String
    QBPMoveFilesXPCServiceName("Penwick-Works-Inc.QBPMoveFilesXPCServiceSandboxed");

// What a mover promises: one reply per request, on any thread. With success, `failedItems`
// names what was not moved and `messages` holds their error texts at the same indexes (it may be
// shorter); without, the first message, if any, is the error of the whole operation.
class QBPMoveFilesXPCServiceProtocol
{
public:
    using Reply = std::function<void(bool success, const QStringList &failedItems,
                                     const QStringList &messages)>;
    virtual ~QBPMoveFilesXPCServiceProtocol() = default;
    virtual void moveFilesAtURLs(const QList<QByteArray> &sourceBookmarks,
                                 const QByteArray &destinationBookmark,
                                 bool attemptLastPathComponentRenameIfFileExistsError,
                                 Reply reply) = 0;
};

class QBPMoveFilesService : public QBPMoveFilesXPCServiceProtocol
{
public:
    QBPMoveFilesService();
    ~QBPMoveFilesService() override;

    // Returns at once; the files move on the service's queue, which then replies.
    void moveFilesAtURLs(const QList<QByteArray> &sourceBookmarks,
                         const QByteArray &destinationBookmark,
                         bool attemptLastPathComponentRenameIfFileExistsError,
                         Reply reply) override;

private:
    struct Private;
    std::shared_ptr<Private> d;
};
