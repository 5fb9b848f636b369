/*
 * Finds a document class by MIME type, has its factory make the document, fills it from a file or
 * as untitled, and keeps it in one list that the lookups, the window query and the quitting steps
 * walk. Classes have to be registered before their types are asked for, and within a matching pass
 * the earlier registration wins. A document is filled first, then added to the list, then given
 * its window controllers, then shown. The list holds weak pointers: a document deleted elsewhere
 * leaves a null entry that the loops pass over, while the destructor deletes those still listed.
 */
#include "documents/DocumentController.h"

#include "documents/BaseDocumentWindowController.h"
#include "documents/Document.h"
#include "documents/DocumentVersions.h"

#include "shell/ApplicationQueries.h"

#include "documents/DocumentStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Paths.h"
#include "platform/runtime/OperationQueue.h"

#include <QFileDialog>
#include <QLoggingCategory>
#include <QMimeDatabase>

#include <climits>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcDocuments, "quillbox.documents", QtInfoMsg)

namespace {

// Returns a reference to the pointer itself, so the constructor and destructor can assign through
// it.
DocumentController *&sharedController()
{
    static DocumentController *controller = nullptr;
    return controller;
}

bool typeMatches(const QString &pattern, const QString &type)
{
    if (pattern.endsWith(QLatin1String("/*")))
        return type.startsWith(pattern.chopped(1));
    return pattern == type;
}

// Two URLs mean the same file when their keys are equal. Symbolic links are resolved, so a link
// and its target share one key and cannot open as two documents. A path that does not resolve,
// such as a file since deleted, falls back to its cleaned absolute form.
QString pathKey(const QUrl &url)
{
    const QString path = platform::cleanAbsolutePath(url.toLocalFile());
    // By the name's own bytes, so that a file whose name is not UTF-8 is its own key.
    char resolved[PATH_MAX];
    if (::realpath(platform::encodeFileName(path).constData(), resolved))
        return platform::decodeFileName(resolved);
    return path;
}

} // namespace

DocumentController::DocumentController(QObject *parent)
    : QObject(parent)
{
    if (!sharedController()) {
        sharedController() = this;
        // The query looks the controller up at each call instead of capturing this one, so it
        // answers false once there is no shared controller.
        setDocumentWindowQuery([](QWidget *window) {
            DocumentController *controller = sharedDocumentController();
            return controller && controller->isDocumentWindow(window);
        });
        // Versions past their age go at start, off the main thread.
        static platform::SerialQueue pruning(
            QStringLiteral("Penwick-Works-Inc.QuillboxPlus.documents.versions"));
        // The cutoff is worked out here and captured by value, so the queued operation needs
        // nothing from this controller, which may be gone before it runs.
        const QDateTime cutoff =
            QDateTime::currentDateTimeUtc().addDays(-DocumentVersions::MaximumAgeInDays);
        pruning.addOperation([cutoff] { DocumentVersions::removeVersionsOlderThan(cutoff); });
    }
}

DocumentController::~DocumentController()
{
    // Documents go while the shared pointer is still set, so code run by their destructors can
    // still reach the controller. Entries already null are harmless to delete.
    for (const QPointer<Document> &document : std::as_const(m_documents))
        delete document.data();
    // A second controller never became the shared one, and its end must leave the first one's
    // registration alone.
    if (sharedController() == this) {
        sharedController() = nullptr;
        setDocumentWindowQuery({});
    }
}

DocumentController *DocumentController::sharedDocumentController()
{
    return sharedController();
}

void DocumentController::registerDocumentClass(const QString &className, const QStringList &types,
                                               Role role, Factory factory)
{
    m_classes.append({className, {}, types, role, std::move(factory)});
}

void DocumentController::registerDocumentClass(const QString &className, TypesProvider types,
                                               Role role, Factory factory)
{
    m_classes.append({className, std::move(types), {}, role, std::move(factory)});
}

// Const because lookups are const; the class table is mutable for this. Clearing the provider
// after its list is stored is what makes it run only once.
void DocumentController::listPendingTypes() const
{
    for (DocumentClass &documentClass : m_classes) {
        if (documentClass.typesProvider) {
            documentClass.types = documentClass.typesProvider();
            documentClass.typesProvider = nullptr;
        }
    }
}

// Two passes over the table: listed types and families first, then inheritance. With "text/plain"
// listed by one class and "text/markdown" by a later one, markdown goes to the later class
// although it also inherits from plain text. The pointer returned points into the class table, so
// it must not be kept across another registration.
const DocumentController::DocumentClass *DocumentController::classForType(const QString &type) const
{
    if (type.isEmpty())
        return nullptr;
    listPendingTypes();
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    for (const DocumentClass &documentClass : m_classes) {
        for (const QString &pattern : documentClass.types) {
            if (typeMatches(pattern, type))
                return &documentClass;
        }
    }
    // A type that inherits from a listed one (an exact family match came first).
    for (const DocumentClass &documentClass : m_classes) {
        for (const QString &pattern : documentClass.types) {
            // Family patterns are left out because they are not MIME names that a type could
            // inherit from.
            if (!pattern.endsWith(QLatin1String("/*")) && mime.isValid() && mime.inherits(pattern))
                return &documentClass;
        }
    }
    return nullptr;
}

QString DocumentController::documentClassForType(const QString &type) const
{
    const DocumentClass *documentClass = classForType(type);
    return documentClass ? documentClass->name : QString();
}

QString DocumentController::typeForContentsOfURL(const QUrl &url) const
{
    // A package folder (an RTFD) is of its own type, not a folder.
    return platform::FileTypes::typeNameForFile(url.toLocalFile());
}

// Closed documents and those without a file are passed over, so a file whose document was closed
// is opened anew. Keys are computed afresh at each call, following links as they are now.
Document *DocumentController::documentForURL(const QUrl &url) const
{
    const QString key = pathKey(url);
    for (const QPointer<Document> &document : m_documents) {
        if (document && !document->isClosed() && !document->fileURL().isEmpty() &&
            pathKey(document->fileURL()) == key)
            return document;
    }
    return nullptr;
}

// The completion runs once on each path: with the open document and true, with nullptr and the
// error, or with the new document and false.
void DocumentController::openDocumentWithContentsOfURL(const QUrl &itemURL, bool display,
                                                       const OpenCompletion &completion)
{
    // The browser names a package (an RTFD) as the folder it is, with a trailing slash; the
    // document names it as a file, by which its type and its name are read.
    // QUrl::adjusted would parse the path anew and lose bytes of names that are not UTF-8.
    const QUrl url = platform::withoutTrailingSlash(itemURL);
    if (Document *open = documentForURL(url)) {
        if (display)
            open->showWindows();
        if (completion)
            completion(open, true, {});
        return;
    }
    const QString type = typeForContentsOfURL(url);
    const DocumentClass *documentClass = classForType(type);
    platform::Error error;
    Document *document = nullptr;
    if (!documentClass) {
        error = platform::Error(
            QStringLiteral("NSCocoaErrorDomain"), 259,
            documentsText(
                "The file “%1” couldn't be opened because it isn't in the correct format.")
                .arg(platform::lastPathComponent(url.toLocalFile())));
    } else if (!(document = documentClass->factory())) {
        error = platform::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                                documentsText("The file couldn't be opened."));
    } else {
        // URL, type and controller are set before reading, so the document already knows them
        // while it loads.
        document->setFileURL(url);
        document->setFileType(type);
        document->setDocumentController(this);
        if (!document->readFromURL(url, type, &error)) {
            // The document is not in the list yet, so a failed read can delete it without
            // documentAdded or documentRemoved being sent.
            delete document;
            document = nullptr;
            // A read may fail without filling in an error; the user still gets a general message
            // then.
            if (!error)
                error = platform::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                                        documentsText("The file couldn't be opened."));
        }
    }
    if (!document) {
        presentError(error);
        if (completion)
            completion(nullptr, false, error);
        return;
    }
    document->noteFileRead();
    // Added before its window controllers are made, so those who receive documentAdded find a
    // document that has been read but not yet given windows here.
    addDocument(document);
    document->makeWindowControllers();
    if (display)
        document->showWindows();
    if (completion)
        completion(document, false, {});
}

// The document returned is not in the list and has no windows yet: the caller has to add it, as
// doMakeUntitledDocumentOfType does, or delete it. On failure the result is nullptr and `error`,
// which may be left out, tells why.
Document *DocumentController::makeUntitledDocumentOfType(const QString &type,
                                                         platform::Error *error)
{
    const DocumentClass *documentClass = classForType(type);
    if (!documentClass) {
        platform::setError(error,
                           platform::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                                           documentsText("No document can be made of this type.")));
        return nullptr;
    }
    Document *document = documentClass->factory();
    if (!document) {
        platform::setError(error,
                           platform::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                                           documentsText("No document can be made of this type.")));
        return nullptr;
    }
    if (!document->initWithType(type, error)) {
        delete document;
        return nullptr;
    }
    document->setFileType(type);
    document->setDocumentController(this);
    return document;
}

void DocumentController::doMakeUntitledDocumentOfType(const QString &type, bool)
{
    Document *document = makeUntitledDocumentOfType(type);
    if (!document)
        return;
    addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
}

// Returns a copy without the null entries, so a caller may go through it while documents are added
// to or removed from the controller.
QList<Document *> DocumentController::documents() const
{
    QList<Document *> documents;
    for (const QPointer<Document> &document : m_documents) {
        if (document)
            documents.append(document);
    }
    return documents;
}

// Adding a document twice does nothing and sends no second signal. The controller is set here too,
// for documents that were made elsewhere.
void DocumentController::addDocument(Document *document)
{
    if (!document || m_documents.contains(document))
        return;
    document->setDocumentController(this);
    m_documents.append(document);
    Q_EMIT documentAdded(document);
}

// Takes the document off the list without deleting it. The signal goes out only if it was listed,
// so a repeated call is silent.
void DocumentController::removeDocument(Document *document)
{
    if (m_documents.removeAll(document) > 0)
        Q_EMIT documentRemoved(document);
}

bool DocumentController::isDocumentWindow(const QWidget *window) const
{
    for (const QPointer<Document> &document : m_documents) {
        if (!document || document->isClosed())
            continue;
        for (BaseDocumentWindowController *controller : document->windowControllers()) {
            // A controller whose window is not loaded is passed over without being asked for it.
            if (controller->isWindowLoaded() && controller->window() == window)
                return true;
        }
    }
    return false;
}

bool DocumentController::hasEditedDocuments() const
{
    for (const QPointer<Document> &document : m_documents) {
        if (document && document->isDocumentEdited())
            return true;
    }
    return false;
}

// Stops at the first document that refuses, which calls off the quit; the documents after it are
// not asked. The loop runs over a copy of the list because a document may leave the list during
// its review.
bool DocumentController::reviewUnsavedDocumentsForQuit()
{
    for (Document *document : documents()) {
        if (!document->reviewForQuit())
            return false;
    }
    return true;
}

// Unlike the review, one failure does not stop the loop, so the remaining documents still get
// their turn. An empty `copy` after success means no separate copy has to be reported, and nothing
// is logged.
void DocumentController::keepUnsavedDocumentsForQuit()
{
    for (Document *document : documents()) {
        QString copy;
        platform::Error error;
        if (!document->keepForQuitWithoutAsking(&copy, &error))
            qCCritical(lcDocuments, "The changes to “%s” could be kept nowhere: %s",
                       qPrintable(document->displayName()),
                       qPrintable(error.localizedDescription()));
        else if (!copy.isEmpty())
            qCWarning(lcDocuments,
                      "The changes to “%s” could not be saved to its file; they are in %s",
                      qPrintable(document->displayName()), qPrintable(copy));
    }
}

// An empty URL means the user cancelled. A provider, when set, replaces the dialog altogether.
QUrl DocumentController::saveLocationForDocument(Document *document)
{
    if (m_saveLocationProvider)
        return m_saveLocationProvider(document);
    // A name typed without an extension gets the type's, so that the file opens as the same kind.
    const QString type = document->fileType();
    const QString suffix = type == QLatin1String("text/rtfd")
        ? QStringLiteral("rtfd")
        : QMimeDatabase().mimeTypeForName(type).preferredSuffix();
    QFileDialog dialog(document->windowForSheet(), documentsText("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    QString name = document->displayName();
    // Only a document without a file gets the extension added to its suggested name: "Untitled" of
    // type text/plain is offered as "Untitled.txt". One with a file is offered under its display
    // name as it stands.
    if (document->fileURL().isEmpty() && !suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    // A document with a file is saved elsewhere starting from beside it.
    if (!document->fileURL().isEmpty())
        dialog.setDirectory(platform::parentPath(document->fileURL().toLocalFile()));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(dialog.selectedFiles().constFirst());
}

void DocumentController::presentError(const platform::Error &error, QWidget *window)
{
    platform::beep();
    platform::Alert::presentError(error, window);
}
