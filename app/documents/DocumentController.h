// The program's documents: which document class reads which file type (a table from MIME type
// to class, each with a viewer or editor role), one document per file, untitled documents by
// type, errors told to the user, and the documents' part of quitting. Main thread only.
#pragma once

#include "shell/AppPartners.h"

#include "platform/runtime/Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class Document;
class QWidget;

class DocumentController : public QObject, public DocumentQuitReview
{
    Q_OBJECT

public:
    enum class Role { Viewer, Editor };
    // A factory answers nullptr when its class cannot be made (its module failed to load).
    using Factory = std::function<Document *()>;
    using OpenCompletion = std::function<void(Document *document, bool documentWasAlreadyOpen,
                                              const platform::Error &error)>;
    // Where an untitled document is saved; an empty URL cancels.
    using SaveLocationProvider = std::function<QUrl(Document *document)>;

    // The first controller made is the shared one until it goes.
    explicit DocumentController(QObject *parent = nullptr);
    ~DocumentController() override;
    static DocumentController *sharedDocumentController();

    // `types` are MIME types; "audio/*" stands for every type of that family.
    void registerDocumentClass(const QString &className, const QStringList &types, Role role,
                               Factory factory);
    // The same, with types that are costly to list (image formats load every image plugin):
    // `types` runs once, when a type is first looked up.
    using TypesProvider = std::function<QStringList()>;
    void registerDocumentClass(const QString &className, TypesProvider types, Role role,
                               Factory factory);
    // The class that reads `type` (or a type it inherits from); empty when none.
    QString documentClassForType(const QString &type) const;
    QString typeForContentsOfURL(const QUrl &url) const;

    // Opens the file in its document, or brings the open one forward. The completion runs before
    // this returns.
    void openDocumentWithContentsOfURL(const QUrl &url, bool display,
                                       const OpenCompletion &completion = {});
    Document *documentForURL(const QUrl &url) const;
    Document *makeUntitledDocumentOfType(const QString &type, platform::Error *error = nullptr);
    // Makes, adds and shows an untitled document; a failure is dropped without a message.
    void doMakeUntitledDocumentOfType(const QString &type, bool display);

    QList<Document *> documents() const;
    void addDocument(Document *document);
    void removeDocument(Document *document);
    // Whether `window` belongs to one of the documents.
    bool isDocumentWindow(const QWidget *window) const;
    bool hasEditedDocuments() const;

    bool reviewUnsavedDocumentsForQuit() override;
    // Where the copies went is logged: no one is there to be told.
    void keepUnsavedDocumentsForQuit() override;

    QUrl saveLocationForDocument(Document *document);
    void setSaveLocationProvider(SaveLocationProvider provider)
    {
        m_saveLocationProvider = std::move(provider);
    }

    // A beep, then the error in an alert.
    void presentError(const platform::Error &error, QWidget *window = nullptr);

Q_SIGNALS:
    void documentAdded(Document *document);
    void documentRemoved(Document *document);

private:
    struct DocumentClass
    {
        QString name;
        // Empty once `types` holds the list.
        TypesProvider typesProvider;
        QStringList types;
        Role role;
        Factory factory;
    };
    const DocumentClass *classForType(const QString &type) const;
    void listPendingTypes() const;

    mutable QList<DocumentClass> m_classes;
    QList<QPointer<Document>> m_documents;
    SaveLocationProvider m_saveLocationProvider;
};

// The program's document controller: the untitled-document commands.
class QBDocumentController : public DocumentController
{
    Q_OBJECT

public:
    using DocumentController::DocumentController;

    // The File menu's New commands, sent by name.
public Q_SLOTS:
    void makeUntitledPlainTextDocument()
    {
        doMakeUntitledDocumentOfType(QStringLiteral("text/plain"), true);
    }
    void makeUntitledRTFTextDocument()
    {
        doMakeUntitledDocumentOfType(QStringLiteral("text/rtf"), true);
    }
    void makeUntitledRTFDTextDocument()
    {
        doMakeUntitledDocumentOfType(QStringLiteral("text/rtfd"), true);
    }
    void makeUntitledMarkdownTextDocument()
    {
        doMakeUntitledDocumentOfType(QStringLiteral("text/markdown"), true);
    }
};
