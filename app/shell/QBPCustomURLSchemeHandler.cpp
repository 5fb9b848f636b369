#include "shell/QBPCustomURLSchemeHandler.h"

#include "shell/QBServices.h"
#include "shell/URLEventManager.h"

#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcURLScheme, "quillbox.urlscheme", QtInfoMsg)

namespace {

const QLatin1String DirectoryItem("directory");
const QLatin1String ExtensionItem("extension");

bool isSupportedKind(const QString &kind)
{
    static const QStringList kinds {QStringLiteral("txt"), QStringLiteral("rtf"),
                                    QStringLiteral("rtfd"), QStringLiteral("md")};
    return kinds.contains(kind);
}

} // namespace

QBPCustomURLSchemeHandler::QBPCustomURLSchemeHandler(QObject *parent)
    : QObject(parent)
{ }

QBPCustomURLSchemeHandler::~QBPCustomURLSchemeHandler()
{
    if (m_listening)
        stopListening();
}

void QBPCustomURLSchemeHandler::startListening()
{
    URLEventManager::sharedManager().setGetURLEventHandler(
        [this](const QUrl &url) { handleOpenCustomURLEvent(url); }, this);
    m_listening = true;
}

void QBPCustomURLSchemeHandler::stopListening()
{
    URLEventManager::sharedManager().removeGetURLEventHandler();
    m_listening = false;
}

void QBPCustomURLSchemeHandler::handleOpenCustomURLEvent(const QUrl &url)
{
    // QUrl lowers the scheme it parses, so the exact spelling is read from the text as sent.
    const QString text = URLEventManager::sharedManager().currentEventText().isEmpty()
        ? url.toString(QUrl::FullyEncoded)
        : URLEventManager::sharedManager().currentEventText();
    if (!url.isValid() || !text.startsWith(QBPDocumentCreatorURLScheme + QLatin1Char(':'))) {
        qCInfo(lcURLScheme, "Ignored a URL of another scheme.");
        return;
    }
    handleCreateNewTextDocument(url);
}

void QBPCustomURLSchemeHandler::handleCreateNewTextDocument(const QUrl &url)
{
    const QUrlQuery query(url);
    QString directoryPath;
    QString kind;
    bool hasDirectory = false;
    bool hasKind = false;
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == DirectoryItem) {
            directoryPath = value;
            hasDirectory = true;
        } else if (name == ExtensionItem) {
            kind = value;
            hasKind = true;
        }
    }
    if (!hasDirectory || !hasKind || !isSupportedKind(kind))
        return;
    // Any caller can send a link: only an existing folder named by an absolute path is taken.
    if (!QDir::isAbsolutePath(directoryPath))
        return;
    const QString folder = QDir::cleanPath(directoryPath);
    if (!platform::FileFacts::readTarget(folder).isDirectory())
        return;
    const QUrl folderURL = platform::folderURL(folder);
    qCInfo(lcURLScheme, "A link asks for a new %s document in %s.", qPrintable(kind),
           qPrintable(folderURL.toLocalFile()));
    // The save dialog runs modally: on a later turn, so that whoever handed the link over (a
    // second start waiting on the bus) is answered first.
    platform::mainQueue().async([kind, folderURL] {
        QBServices::sharedServices()->runCreateNewDocumentServiceWithDocTypeInDirectory(kind,
                                                                                        folderURL);
    });
}
