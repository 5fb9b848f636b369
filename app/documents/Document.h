// A document: one file's contents held in memory, read and written by type, with its change
// count, its own undo manager and its windows. Titled documents that autosave in place write
// back on a background queue a few seconds after the last change and when they close; the file
// as it was opened is kept as a version before it is first written over; a file that another
// program changed or removed is never written over silently. Edits that cannot go to a file that
// way (an untitled document, a file gone, text the file's encoding cannot hold) are kept on the
// same timer as a copy in the Autosaved folder, until they are saved or let go. Nothing is written
// while a question about the document is open. Main thread only.
#pragma once

#include "platform/files/FileIdentity.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/UndoManager.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BaseDocumentWindowController;
class DocumentController;
class LHURLWatcherOneRenameOrRemoveEventOnly;
class QTimer;
class QWidget;

// The contents of a package document: relative file paths and their bytes.
struct FileWrapper
{
    QMap<QString, QByteArray> files;
};

class Document : public QObject
{
    Q_OBJECT

public:
    enum ChangeType { ChangeDone, ChangeUndone, ChangeRedone, ChangeCleared };

    static constexpr std::chrono::milliseconds DefaultAutosaveDelay {5000};

    // What the file on disk was when this document last read or wrote it.
    struct DiskState
    {
        platform::FileIdentity identity;
        qint64 modifiedNanoseconds = 0;
        qint64 size = -1;
        bool operator==(const DiskState &) const = default;
    };

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    QUrl fileURL() const { return m_fileURL; }
    void setFileURL(const QUrl &url);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    // The file's name, or "Untitled" for a document without a file.
    QString displayName() const;

    // Sets up a new untitled document of `type`; the controller calls it before showing one.
    virtual bool initWithType(const QString &type, platform::Error *error) { return true; }

    // Whether documents of this class write back by themselves and keep versions.
    virtual bool autosavesInPlace() const { return true; }

    // Reading: the default reads the file's bytes (or, for a package, its files) and hands them
    // to readFromData / readFromFileWrapper.
    virtual bool readFromURL(const QUrl &url, const QString &type, platform::Error *error);
    virtual bool readFromData(const QByteArray &data, const QString &type, platform::Error *error);
    virtual bool readFromFileWrapper(const FileWrapper &wrapper, const QString &type,
                                     platform::Error *error);
    // Writing: a package document answers a file wrapper; every other gives its data. Called on
    // the main thread; the result is written on a background queue.
    virtual bool isPackageType(const QString &type) const;
    virtual QByteArray dataOfType(const QString &type, platform::Error *error) const;
    virtual std::optional<FileWrapper> fileWrapperOfType(const QString &type,
                                                         platform::Error *error) const;
    // For contents that take long to make: a snapshot taken on the main thread, turned into the
    // data or the wrapper on the save queue. Empty by default: the two above are used.
    struct DeferredContents
    {
        std::function<QByteArray()> data;
        std::function<std::optional<FileWrapper>()> wrapper;
        explicit operator bool() const { return data || wrapper; }
    };
    virtual DeferredContents deferredContentsOfType(const QString &type) const;

    // Edited state.
    void updateChangeCount(ChangeType change);
    virtual bool isDocumentEdited() const;
    qint64 changeCount() const { return m_changeCount; }
    // The file went away while open: the contents exist nowhere else.
    bool isFileRemoved() const { return m_fileRemoved; }
    // Autosave waits for the user's answer about a file changed by another program.
    bool isAutosavePaused() const { return m_autosavePaused; }
    // The copy in the Autosaved folder that holds the edits no file holds; empty when none.
    QString autosavedCopyPath() const { return m_autosavedCopyPath; }

    // While a question about the document is open (one that may take its edits back), autosave
    // waits: an answer such as Revert finds the file as it was. Held by a QuestionScope.
    class QuestionScope
    {
    public:
        explicit QuestionScope(Document *document);
        ~QuestionScope();
        QuestionScope(const QuestionScope &) = delete;
        QuestionScope &operator=(const QuestionScope &) = delete;

    private:
        QPointer<Document> m_document;
    };
    bool isQuestionOpen() const { return m_questionsOpen > 0; }

    platform::UndoManager *undoManager() { return &m_undoManager; }

    // Windows.
    virtual void makeWindowControllers();
    void addWindowController(BaseDocumentWindowController *controller);
    QList<BaseDocumentWindowController *> windowControllers() const;
    void showWindows();
    // The first window, for sheets; null when none.
    QWidget *windowForSheet() const;

    // Replaces the contents with the file at `url`; an edited titled document that autosaves is
    // written first, so nothing is lost. The document is then unedited.
    virtual bool revertToContentsOfURL(const QUrl &url, const QString &type,
                                       platform::Error *error);

    // Saving.
    // Writes now, on the main thread; used at quit. False (with the error) when it failed.
    bool saveSynchronously(platform::Error *error = nullptr);
    // Writes to a new location (an untitled document's first save); the document then names it.
    virtual bool saveToURL(const QUrl &url, platform::Error *error = nullptr);
    void setAutosaveDelay(std::chrono::milliseconds delay) { m_autosaveDelay = delay; }
    // Whether a write is on its way.
    bool hasSaveInProgress() const { return m_savesInFlight > 0; }

    // The Save command: an untitled document, or one whose file went away, asks where; an edited
    // titled one writes now (a file changed elsewhere is asked about first); an unedited one has
    // nothing to write.
    void saveDocument();
    // Asks where (the controller's save panel) and writes there; false when cancelled or failed
    // (the failure told to the user).
    bool saveToLocationChosenByUser();

    // Commands of the document window.
    void browseDocumentVersions();
    Document *duplicateDocument(platform::Error *error = nullptr);
    bool moveToURL(const QUrl &url, platform::Error *error = nullptr);

    // Whether the document may close now: an edited untitled (or removed) document asks "Save…",
    // "Don't Save" or "Cancel"; false when cancelled.
    bool canClose();
    // Closes without asking: an edited titled document is written first (in the background),
    // the windows go, the controller lets the document go once nothing is pending.
    void close();
    // At quit: writes an edited titled document now; asks about one that cannot be written
    // without an answer (untitled, its file gone or changed elsewhere, a write that failed). False
    // when the quit should stop (cancelled).
    bool reviewForQuit();
    // At a quit no one can be asked about: writes an edited titled document over its file where
    // that takes no question, else keeps its contents as an autosaved copy beside the versions
    // (its path in `copyPath`). Never asks; false only when the contents could be kept nowhere.
    bool keepForQuitWithoutAsking(QString *copyPath = nullptr, platform::Error *error = nullptr);
    bool isClosed() const { return m_closed; }

    // Answers "Keep This Version" (true) or "Revert" (false) about a file changed elsewhere.
    void resolveConflict(bool keepThisVersion);

    // After the controller read the document from its file: what is on disk now is ours, and the
    // file is followed when renamed or removed.
    void noteFileRead();

    DocumentController *documentController() const;
    void setDocumentController(DocumentController *controller);

    // What is on disk at `path` now; an empty state when nothing is there.
    static DiskState diskStateOfPath(const QString &path);

    // Makes the package at `path` with `write`, which creates the package at the path it is
    // given (failing with "exists" where something is there, and leaving nothing behind when it
    // fails otherwise): it is written under a new name beside `path` and only then put in place
    // of whatever stands at `path`, by an atomic exchange. So a save that fails (a full volume, a
    // name the file system refuses) leaves the old item as it was and nothing beside it.
    using PackageWriter = std::function<platform::Error(const QString &newPath)>;
    static platform::Error placePackage(const QString &path, const PackageWriter &write);

Q_SIGNALS:
    void documentEditedChanged(bool edited);
    void fileURLChanged(const QUrl &oldURL, const QUrl &newURL);
    void didSave();
    void saveFailed(const platform::Error &error);
    // The document's file changed elsewhere; autosave is paused until resolveConflict.
    void conflictDetected();
    void didClose();

protected:
    void scheduleAutosave();
    // Whether the file may be written over now. A document that asks the user first answers
    // false until the user agreed; `canAskLater` is true for autosave, which may wait for the
    // answer, and false where the write is wanted at once (closing, quitting).
    virtual bool mayWriteOverFile(bool canAskLater) { return true; }
    // Whether the file may be written over now without any question.
    virtual bool mayWriteOverFileWithoutAsking() const { return true; }
    // The contents of a kept copy where the file's own form cannot hold them (text that the
    // file's encoding cannot encode); empty when there is no other form.
    virtual QByteArray dataForCopyWhenUnwritable() const { return {}; }

private:
    struct SaveRequest;
    struct SaveAnswer;
    void autosaveTimerFired();
    bool startSave(bool synchronous, bool ignoreConflict, platform::Error *error);
    void deliverAnswer(const std::shared_ptr<SaveAnswer> &answer);
    // `savedChangeCount` is the change count the save wrote; none when the changes were counted
    // afresh after it started, or when it failed before writing anything.
    void saveFinished(const platform::Error &error, std::optional<qint64> savedChangeCount,
                      const DiskState &state, bool conflict, bool removed);
    // The text as it stands becomes the base the changes are counted from; saves still under
    // way wrote an earlier text, and their answers no longer change the count.
    void countChangesAfresh();
    void presentConflictAlert();
    void startWatching();
    void watcherReported(const QUrl &newURL);
    void setEdited(bool edited);
    // "Save…", "Don't Save" or "Cancel", with `informativeText` below the question when given.
    bool askToSaveBeforeClosing(const QString &informativeText = QString());
    bool keepAutosavedCopy(QString *copyPath, platform::Error *error);
    // What a write takes, on the main thread: the contents in the file's own form; for a kept
    // copy, in another where that form cannot hold them.
    struct CopyContents;
    std::optional<CopyContents> takeContents(platform::Error *error) const;
    std::optional<CopyContents> takeCopyContents(platform::Error *error) const;
    // The copy's path, chosen at its first write; empty when the folder cannot be made.
    QString pathForAutosavedCopy();
    // Writes the edits to the kept copy on the save queue.
    void updateAutosavedCopy();
    // The edits are in the file, or were let go: the kept copy goes.
    void discardAutosavedCopy();
    // Whether an autosave writes the document's own file.
    bool autosavesToFile() const;
    // "Keep This Version", "Revert" and, where given, "Cancel"; the button's index.
    int askAboutChangedFile(bool withCancel);
    void finishClose();

    QUrl m_fileURL;
    QString m_fileType;
    platform::UndoManager m_undoManager;
    QList<QPointer<BaseDocumentWindowController>> m_windowControllers;
    QPointer<DocumentController> m_controller;
    qint64 m_changeCount = 0;
    bool m_wasEdited = false;
    bool m_fileRemoved = false;
    bool m_autosavePaused = false;
    bool m_conflictAlertShown = false;
    bool m_errorShown = false;
    bool m_versionKept = false;
    bool m_closed = false;
    bool m_savingSynchronously = false;
    int m_questionsOpen = 0;
    QString m_autosavedCopyPath;
    // A failed write tells nobody: the quit asks about it, or keeps a copy, itself.
    bool m_reportsNoSaveError = false;
    int m_savesInFlight = 0;
    // The answers of saves on the save queue, in the order they were handed over.
    QList<std::shared_ptr<SaveAnswer>> m_answersDue;
    DiskState m_diskState;
    std::chrono::milliseconds m_autosaveDelay = DefaultAutosaveDelay;
    QTimer *m_autosaveTimer = nullptr;
    std::shared_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> m_watcher;
};
