/*
 * Moves items into folders, replaces an existing item through the trash, and creates documents,
 * folders and symbolic-link aliases under free names. The creating functions do not look for a
 * free name first: they try one, and a file-exists error from the attempt sends them on to the
 * next number, while another error ends the loop. A replace runs in steps that are undone in
 * reverse when a later one fails. The only state shared between calls is the test hook, which a
 * mutex guards.
 */
#include "FileManagerUtilities.h"
#include "ReplaceRefusal_p.h"

#include "filemanager/model/StringExtras.h"

#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/files/SelfChangeRegistry.h"
#include "platform/files/Trash.h"

#include <QUuid>
#include <QtDebug>

#include <cerrno>
#include <climits>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using platform::Error;
using platform::FileOps;

// Named, since the kit is built in unity batches where other files' helpers share the scope.
namespace fmu {
namespace {

using namespace Qt::StringLiterals;

std::mutex g_hookMutex;
std::function<bool(const QString &)> g_replaceFinalStepHook;

// The hook is copied under the lock and called after it is released, so a hook may set or clear
// the hook itself without a deadlock. With no hook the step is allowed.
bool finalReplaceStepAllowed(const QString &parked)
{
    std::function<bool(const QString &)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_replaceFinalStepHook;
    }
    return !hook || hook(parked);
}

constexpr auto UntitledFolderBaseName = "untitled folder"_L1;
constexpr auto UntitledDocumentBaseName = "Untitled"_L1;
constexpr auto AliasSuffix = " alias"_L1;
// An alias whose item gives no name to build on.
constexpr auto AliasFallbackName = "item"_L1;
// Where a replace keeps the moving item while the old one goes to the trash: beside the old item,
// so that a move that crosses file systems crosses only once, and hidden.
constexpr auto ParkedItemPrefix = ".quillbox-replace-"_L1;

// An empty styled text as RTF, the form word processors open without complaint.
constexpr char EmptyRTFDocument[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs24 }";
constexpr auto RTFDContentsName = "TXT.rtf"_L1;

enum class DocumentKind { PlainText, RTF, RTFD, Markdown };

struct DocumentType
{
    DocumentKind kind;
    QLatin1StringView shortName; // also the extension
    QLatin1StringView tableName;
    QLatin1StringView mimeName;
};

constexpr DocumentType DocumentTypes[] = {
    {DocumentKind::PlainText, "txt"_L1, "text"_L1, "text/plain"_L1},
    {DocumentKind::RTF, "rtf"_L1, "rtf"_L1, "application/rtf"_L1},
    {DocumentKind::RTFD, "rtfd"_L1, "rtfd"_L1, "application/x-rtfd"_L1},
    {DocumentKind::Markdown, "md"_L1, "markdown"_L1, "text/markdown"_L1},
};

// The table and MIME names must match exactly, the short name in any case: "TXT" finds plain text,
// "Text" finds nothing. The result points into the constant table and needs no freeing; it is null
// for an unknown type.
const DocumentType *documentTypeFor(const QString &type)
{
    for (const DocumentType &entry : DocumentTypes) {
        if (type == entry.tableName || type == entry.mimeName ||
            type.compare(entry.shortName, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

// Folder URLs often end in a slash. Without it the last path component is the folder's name, and
// lstat sees a link itself rather than the folder it leads to.
QString pathOf(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// The numbering loops go on only for this error. A creation step that reported a taken name in
// another way would end its loop instead of trying the next number.
bool isNameClash(const Error &error)
{
    return error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError);
}

// A name that can stand for exactly one item inside a folder.
bool isSingleName(const QString &name)
{
    // A slash would lead into another folder, and a null character would cut the path short in the
    // system calls.
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
        !name.contains(QChar(0));
}

// "report.pdf" for 0, else "report 1.pdf", "report 2.pdf", ...
QString numberedName(const QString &name, qint64 number)
{
    if (number == 0)
        return name;
    const QString extension = lhfmk_pathExtension(name);
    // The extra character is the dot: "report.pdf" loses four characters, and number 2 then gives
    // "report 2.pdf".
    const QString stem = extension.isEmpty() ? name : name.chopped(extension.size() + 1);
    QString numbered = stem + u' ' + QString::number(number);
    if (!extension.isEmpty())
        numbered += u'.' + extension;
    return numbered;
}

// "report.pdf" → "report"; a name that only begins with "." keeps it.
QString nameWithoutExtension(const QString &name)
{
    const QString extension = lhfmk_pathExtension(name);
    return extension.isEmpty() ? name : name.chopped(extension.size() + 1);
}

// The random part keeps two replaces in one folder apart. The length is measured in encoded bytes,
// not characters: prefix, UUID and dash take 18 + 36 + 1 = 55 bytes, so with a NAME_MAX of 255 a
// name of up to 200 bytes is kept, and a longer one is left out.
QString parkedNameFor(const QString &name)
{
    const QString unique = ParkedItemPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString withName = unique + u'-' + name;
    // A long name would make the parked one too long for the file system.
    return platform::encodeFileName(withName).size() <= NAME_MAX ? withName : unique;
}

// Puts a parked item back where it came from; a failure here is logged, since the item is then
// the hidden one beside the destination and the user must be able to find it.
void returnParkedItem(const QString &parked, const QString &original)
{
    // A move rather than a rename, since the original place may be on another file system.
    const Error error = FileOps::moveItem(parked, original);
    if (error)
        qWarning("Could not move %s back to %s: %s", qPrintable(parked), qPrintable(original),
                 qPrintable(error.localizedDescription()));
}

// Creates the document's item at `path` without replacing anything; an RTFD package is a folder
// with the text inside, taken away again when the text cannot be written.
Error createDocument(DocumentKind kind, const QString &path)
{
    switch (kind) {
    case DocumentKind::PlainText:
    case DocumentKind::Markdown:
        return FileOps::createFileExclusively(path);
    case DocumentKind::RTF:
        return FileOps::createFileExclusively(path, QByteArray(EmptyRTFDocument));
    case DocumentKind::RTFD: {
        // Returning here, also when the name is taken, ensures that the removal below can only hit
        // a folder this call has made.
        if (const Error error = FileOps::createFolder(path))
            return error;
        const Error error = FileOps::createFileExclusively(
            platform::childPath(path, QString(RTFDContentsName)), QByteArray(EmptyRTFDocument));
        if (error)
            FileOps::removeItem(path);
        return error;
    }
    }
    return {};
}

// Makes a symbolic link at `path` leading to `target`, never replacing anything.
Error createSymbolicLink(const QString &target, const QString &path)
{
    // The creation is noted before the link exists, so the note is already there when a watcher
    // sees the change. If no link was made the note is withdrawn, or it would stand for a change
    // that never happened.
    auto &registry = platform::SelfChangeRegistry::shared();
    const auto note = registry.noteCreation(path);
    if (symlink(platform::encodeFileName(target).constData(),
                platform::encodeFileName(path).constData()) != 0) {
        // Saved at once, because withdrawing the note may change errno. symlink() fails with
        // EEXIST when the path is taken, even by a dangling link.
        const int err = errno;
        registry.withdrawChange(note);
        return FileOps::errorForErrno(err, path, FileOps::Access::Write);
    }
    return {};
}

} // namespace
} // namespace fmu

// The same bytes that a new RTF document and the text inside a new RTFD package start with.
QByteArray lhfmak_emptyRichTextDocumentData()
{
    return QByteArray(fmu::EmptyRTFDocument);
}

QString lhfmak_richTextDirectoryDocumentContentsName()
{
    return QString(fmu::RTFDContentsName);
}

using namespace Qt::StringLiterals;

// A failed item does not stop the ones after it. The block is called once for each URL, in list
// order, with a null error on success; a taken name is not numbered here.
void moveItemsAtURLsToDirectory(const QList<QUrl> &urls, const QUrl &directory,
                                const LHMoveItemsErrorBlock &errorBlock)
{
    const QString folder = fmu::pathOf(directory);
    for (const QUrl &url : urls) {
        const QString source = fmu::pathOf(url);
        const QString destination =
            platform::childPath(folder, platform::lastPathComponent(source));
        // On success the item's URL names its old location.
        const Error error = FileOps::moveItem(source, destination);
        if (errorBlock)
            errorBlock(url, error);
    }
}

// Four steps: refuse what must not be replaced, park the moving item beside the old one, trash the
// old one, rename the parked item to the final name. `refusal` is set only by the first step;
// later failures are logged and return false without touching it.
bool handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(const QUrl &directory,
                                                                  const QUrl &file,
                                                                  const QString &newName,
                                                                  platform::Error *refusal)
{
    const QString source = fmu::pathOf(file);
    const QString name = newName.isEmpty() ? platform::lastPathComponent(source) : newName;
    const QString folder = fmu::pathOf(directory);
    const QString existing = platform::childPath(folder, name);
    const QString parked = platform::childPath(folder, fmu::parkedNameFor(name));

    // The old item goes to the trash: never the moving item itself or a folder holding it,
    // which would take the moving item and the folder's other items along.
    if (Error error =
            lhfmk_replace::refusalToReplace(existing, source, QUrl::fromLocalFile(existing))) {
        qWarning("%s", qUtf8Printable(error.localizedDescription()));
        platform::beep();
        platform::setError(refusal, error);
        return false;
    }

    // Parking comes before the trash because it is the step that may have to copy between file
    // systems. If it fails, the old item has not been touched yet.
    if (const Error error = FileOps::moveItem(source, parked)) {
        qWarning("Could not take %s to replace %s: %s", qPrintable(source), qPrintable(existing),
                 qPrintable(error.localizedDescription()));
        platform::beep();
        return false;
    }

    Error trashError;
    // The path in the trash is kept, as putting the old item back needs it; an empty path means
    // that nothing was trashed.
    const QString trashed = platform::Trash::trashItem(existing, &trashError);
    if (trashed.isEmpty()) {
        qWarning("Could not move %s to the trash: %s", qPrintable(existing),
                 qPrintable(trashError.localizedDescription()));
        fmu::returnParkedItem(parked, source);
        platform::beep();
        return false;
    }

    // Both paths are in the same folder, so this is a plain rename. A hook that returns false
    // makes the step fail with an I/O error, which lets a test run the way back below.
    const Error renameError = fmu::finalReplaceStepAllowed(parked)
        ? FileOps::renameItem(parked, existing)
        : FileOps::errorForErrno(EIO, existing, FileOps::Access::Write);
    if (renameError) {
        qWarning("Could not put %s in place of %s: %s", qPrintable(source), qPrintable(existing),
                 qPrintable(renameError.localizedDescription()));
        // The way back runs in reverse: first the old item returns from the trash, then the moving
        // item to its source. The second is tried even when the first fails.
        Error putBackError;
        if (platform::Trash::putBack(trashed, &putBackError).isEmpty())
            qWarning("Could not put %s back from the trash: %s", qPrintable(existing),
                     qPrintable(putBackError.localizedDescription()));
        fmu::returnParkedItem(parked, source);
        return false;
    }
    return true;
}

void createNewTextDocumentOfTypeInDirectory(const QString &type, const QUrl &directory,
                                            const LHCreateDocumentCompletionBlock &completionBlock)
{
    const fmu::DocumentType *documentType = fmu::documentTypeFor(type);
    // An unknown type ends here, and the completion block is not called.
    if (!documentType) {
        qWarning("%s",
                 qPrintable(u"Error. Unsupported textDocumentType passed to %1 method!"_s.arg(
                     "createNewTextDocumentOfTypeInDirectory"_L1)));
        platform::beep();
        return;
    }

    const QString folder = fmu::pathOf(directory);
    // The first name has no number and the next one is 2: "Untitled.txt", "Untitled 2.txt",
    // "Untitled 3.txt".
    for (qint64 counter = 1;; ++counter) {
        QString name = fmu::UntitledDocumentBaseName;
        if (counter > 1)
            name += u' ' + QString::number(counter);
        name += u'.';
        name += documentType->shortName;
        const QString path = platform::childPath(folder, name);
        const Error error = fmu::createDocument(documentType->kind, path);
        if (fmu::isNameClash(error))
            continue;
        if (completionBlock) {
            if (error) {
                completionBlock(QUrl(), error);
            } else {
                // An RTFD package is a folder on disk, so its URL is made as a folder's.
                const QUrl url = documentType->kind == fmu::DocumentKind::RTFD
                    ? platform::folderURL(path)
                    : QUrl::fromLocalFile(path);
                completionBlock(url, Error());
            }
        }
        return;
    }
}

QUrl appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
    const QUrl &item, const QUrl &directory, platform::Error *errorOut)
{
    const QString source = fmu::pathOf(item);
    const QString name = platform::lastPathComponent(source);
    // A path without a usable last component, such as an empty one, is reported as not found
    // before anything is moved.
    if (!fmu::isSingleName(name)) {
        platform::setError(errorOut, FileOps::errorForErrno(ENOENT, source, FileOps::Access::Read));
        return {};
    }
    const QString folder = fmu::pathOf(directory);
    // Numbers start at 1 after the plain name: "report.pdf", "report 1.pdf", "report 2.pdf". New
    // documents and folders go from the plain name straight to 2.
    for (qint64 counter = 0;; ++counter) {
        const QString destination = platform::childPath(folder, fmu::numberedName(name, counter));
        const Error error = FileOps::moveItem(source, destination);
        if (fmu::isNameClash(error))
            continue;
        if (error) {
            platform::setError(errorOut, error);
            return {};
        }
        // The result follows the form of the given URL, not what is on disk: a trailing slash on
        // the item gives a folder URL.
        return platform::hasTrailingSlash(item) ? platform::folderURL(destination)
                                                : QUrl::fromLocalFile(destination);
    }
}

QUrl createNewUntitledFolderInDirectory(const QUrl &directory)
{
    return lhfmak_doCreateDirectoryWithBaseNameInDirectoryNumberToAppend(
        fmu::UntitledFolderBaseName, directory, 1);
}

QUrl createNewFolderWithBaseNameInDirectory(const QString &baseName, const QUrl &directory)
{
    return lhfmak_doCreateDirectoryWithBaseNameInDirectoryNumberToAppend(baseName, directory, 1);
}

// Numbers below 2 stand for the bare name, so starting at 1 tries "Notes", "Notes 2", "Notes 3",
// while starting at 5 tries "Notes 5" first. On failure the URL is empty and the reason is not
// passed on.
QUrl lhfmak_doCreateDirectoryWithBaseNameInDirectoryNumberToAppend(const QString &baseName,
                                                                   const QUrl &directory,
                                                                   qint64 numberToAppend)
{
    if (!fmu::isSingleName(baseName))
        return {};
    const QString folder = fmu::pathOf(directory);
    for (qint64 number = numberToAppend;; ++number) {
        const QString name = number < 2 ? baseName : baseName + u' ' + QString::number(number);
        const QString path = platform::childPath(folder, name);
        const Error error = FileOps::createFolder(path);
        if (fmu::isNameClash(error))
            continue;
        if (error)
            return {};
        return platform::folderURL(path);
    }
}

QUrl createNewAliasFileForFileURL(const QUrl &item, Error *error)
{
    const QString itemPath = fmu::pathOf(item);
    // The link stores an absolute path, since a relative target would be read from the folder that
    // holds the link.
    const QString target = itemPath.isEmpty() ? QString() : platform::cleanAbsolutePath(itemPath);
    const QString folder = target.isEmpty() ? QString() : platform::parentPath(target);
    struct stat st
    { };
    // As with any alias, there must be an item to lead to.
    if (folder.isEmpty() || lstat(platform::encodeFileName(target).constData(), &st) != 0) {
        // With no folder lstat was never called and errno means nothing, so ENOENT is given
        // instead. Because lstat does not follow links, an alias to a dangling link can still be
        // made.
        if (error)
            *error = FileOps::errorForErrno(folder.isEmpty() ? ENOENT : errno,
                                            target.isEmpty() ? item.toString() : target,
                                            FileOps::Access::Read);
        return {};
    }
    // "report.pdf" gives "report alias", then "report alias 1" when that is taken. A stem that
    // cannot be a name by itself gives "item", then "item 1".
    const QString stem = fmu::nameWithoutExtension(platform::lastPathComponent(target));
    const QString aliasName =
        fmu::isSingleName(stem) ? stem + fmu::AliasSuffix : QString(fmu::AliasFallbackName);
    for (qint64 counter = 0;; ++counter) {
        const QString path = platform::childPath(folder, fmu::numberedName(aliasName, counter));
        const Error made = fmu::createSymbolicLink(target, path);
        if (fmu::isNameClash(made))
            continue;
        if (made) {
            if (error)
                *error = made;
            return {};
        }
        return QUrl::fromLocalFile(path);
    }
}

// An empty function removes the hook. It receives the path of the parked item just before the
// final rename, when the old item is already in the trash.
void lhfmak_setReplaceFinalStepHookForTesting(std::function<bool(const QString &)> hook)
{
    std::lock_guard lock(fmu::g_hookMutex);
    fmu::g_replaceFinalStepHook = std::move(hook);
}
