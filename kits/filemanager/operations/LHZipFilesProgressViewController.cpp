#include "LHZipFilesProgressViewController.h"

#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/StringExtras.h"
#include "platform/desktop/Alert.h"
#include "platform/files/Paths.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/files/ProcessArguments.h"
#include "platform/runtime/CoalescingTrigger.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char *DefaultZipProgramPath = "/usr/bin/zip";
// The single-item archive is named after the item; several items go into "Archive.zip".
constexpr const char *SeveralItemsArchiveName = "Archive";
// The row shows zip's latest line at most this often.
constexpr double ShowLineIntervalSeconds = 0.1;
// A line longer than this without a line break is shown as it is.
constexpr qsizetype LongestPendingLine = 4096;
// How much of zip's error output is kept, and how many of its last lines the alert shows.
constexpr qsizetype ErrorTailBytes = 8192;
constexpr int ErrorLinesShown = 5;

std::mutex programPathMutex;
QString testZipProgramPath;

// Temporary folders of jobs that ended without an archive may hold a large partial one.
platform::SerialQueue &folderRemovalQueue()
{
    static platform::SerialQueue queue(QStringLiteral("com.quillbox.compress.cleanup"));
    return queue;
}

void removeFolderInBackground(const QString &folder)
{
    if (folder.isEmpty())
        return;
    folderRemovalQueue().async(
        [folder] { platform::PrivateTemporaryFolder::removeFolder(folder); });
}

// The item's name without its extension; a name that only begins with a period keeps it.
QString nameWithoutExtension(const QString &name)
{
    const QString extension = lhfmk_pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

struct ZipInvocation
{
    QString workingDirectory;
    // The names or relative paths zip is given, after "--".
    QStringList items;
};

// Where zip runs and what it is given for several items: paths relative to a base folder, which
// is the first item's parent, or, when different levels are allowed and the items do not all
// share one parent, the parent of the shallowest item's parent.
ZipInvocation invocationForSeveralItems(const QStringList &paths, bool atDifferentLevels)
{
    QString base = platform::parentPath(paths.first());
    if (atDifferentLevels) {
        QStringList sorted = paths;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.count(u'/') < b.count(u'/');
        });
        const QString parent = platform::parentPath(sorted.first());
        const bool oneParent = std::all_of(paths.cbegin(), paths.cend(), [&](const QString &p) {
            return platform::parentPath(p) == parent;
        });
        base = oneParent ? parent : platform::parentPath(parent);
    }
    if (base.isEmpty())
        base = QStringLiteral("/");
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    ZipInvocation invocation {base, {}};
    for (const QString &path : paths)
        invocation.items.append(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
    return invocation;
}

} // namespace

LHZipFilesProgressViewControllerDelegate::~LHZipFilesProgressViewControllerDelegate() = default;

LHZipFilesProgressViewController::LHZipFilesProgressViewController(QObject *parent)
    : QObject(parent)
{ }

LHZipFilesProgressViewController::~LHZipFilesProgressViewController()
{
    delete m_view.data();
}

void LHZipFilesProgressViewController::setZipProgramPathForTesting(const QString &path)
{
    std::lock_guard lock(programPathMutex);
    testZipProgramPath = path;
}

QString LHZipFilesProgressViewController::zipProgramPath()
{
    std::lock_guard lock(programPathMutex);
    return testZipProgramPath.isEmpty() ? QString::fromLatin1(DefaultZipProgramPath)
                                        : testZipProgramPath;
}

QWidget *LHZipFilesProgressViewController::view()
{
    if (!m_view) {
        m_view = LHProgressRowView::newView();
        viewDidLoad();
    }
    return m_view;
}

void LHZipFilesProgressViewController::viewDidLoad()
{
    QWidget *view = m_view;
    m_row = LHProgressRowView::loadIntoView(
        view,
        QIcon::fromTheme(QStringLiteral("package-x-generic"),
                         view->style()->standardIcon(QStyle::SP_FileIcon)),
        ProgressIndicatorOrigin);
    connect(stopButton(), &QToolButton::clicked, this, [this] { stopButtonAction(); });
    titleLabel()->setText(LHFMAK_LocalizedString(QStringLiteral("Compressing…")));
    subtitleLabel()->setText(m_latestLine);
    // No share of the work is known: the indicator only shows that zip runs.
    progressIndicator()->setRange(0, 0);
}

QList<QUrl> LHZipFilesProgressViewController::filesBeingCompressed() const
{
    return _zipInfoObject ? _zipInfoObject->filesToCompress() : QList<QUrl>();
}

QString LHZipFilesProgressViewController::senderContextToken() const
{
    return _zipInfoObject ? _zipInfoObject->senderContextToken() : QString();
}

bool LHZipFilesProgressViewController::canCompressFilesBeAtDifferentLevels() const
{
    return _zipInfoObject && _zipInfoObject->canCompressFilesBeAtDifferentLevels();
}

void LHZipFilesProgressViewController::compressFilesForZipInfoObject(
    const LHZipFilesWaitingInfoObjectPtr &info)
{
    if (_zipInfoObject || !info)
        return;
    _zipInfoObject = info;

    QStringList paths;
    for (const QUrl &url : info->filesToCompress()) {
        const QString path = platform::localPathWithoutTrailingSlashes(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    const auto endLater = [this] { platform::mainQueue().async(this, [this] { endAsStopped(); }); };
    if (paths.isEmpty() || info->filesToCompress().isEmpty())
        return endLater();

    ZipInvocation invocation;
    QString archiveName;
    if (info->filesToCompress().size() == 1) {
        // The name goes to zip exactly as it is: one ending in a space is still that item.
        const QString name = platform::lastPathComponent(paths.first());
        invocation = {platform::parentPath(paths.first()), {name}};
        archiveName = name;
    } else {
        invocation = invocationForSeveralItems(paths, info->canCompressFilesBeAtDifferentLevels());
        archiveName = QString::fromLatin1(SeveralItemsArchiveName);
    }

    m_temporaryFolder = platform::PrivateTemporaryFolder::makeFolder();
    if (m_temporaryFolder.isEmpty())
        return endLater();
    const QString archivePath = platform::childPath(
        m_temporaryFolder, nameWithoutExtension(archiveName) + QStringLiteral(".zip"));
    _temporaryDestinationURL = QUrl::fromLocalFile(archivePath);

    // "--" ends zip's options: an item named "-m" must not become its move option. "-y" stores
    // a symbolic link as the link it is: followed, a link to another folder would put files from
    // outside the selection into the archive, and one to ".." would repeat the tree.
    QStringList arguments {QStringLiteral("-db"),       QStringLiteral("-dc"),
                           QStringLiteral("--verbose"), QStringLiteral("-y"),
                           QStringLiteral("-r"),        archivePath,
                           QStringLiteral("--")};
    arguments += invocation.items;

    m_showLine = new platform::CoalescingTrigger(
        ShowLineIntervalSeconds, [this] { showLatestLine(); }, this);
    _zipTask = new QProcess(this);
    _zipTask->setProgram(zipProgramPath());
    // zip stores each entry under the name it is given: the names' own bytes, never their text.
    platform::setArgumentsByBytes(*_zipTask, arguments, invocation.workingDirectory);
    _zipTask->setStandardInputFile(QProcess::nullDevice());
    connect(_zipTask, &QProcess::readyReadStandardOutput, this,
            &LHZipFilesProgressViewController::readStandardOutput);
    connect(_zipTask, &QProcess::readyReadStandardError, this,
            &LHZipFilesProgressViewController::readStandardError);
    connect(_zipTask, &QProcess::finished, this,
            &LHZipFilesProgressViewController::processFinished);
    connect(_zipTask, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            platform::mainQueue().async(this, [this] { processFailedToStart(); });
    });
    _startTime.start();
    _zipTask->start();
}

void LHZipFilesProgressViewController::readStandardOutput()
{
    if (!_zipTask)
        return;
    m_pendingOutput += _zipTask->readAllStandardOutput();
    qsizetype end = m_pendingOutput.lastIndexOf('\n');
    if (end < 0) {
        if (m_pendingOutput.size() < LongestPendingLine)
            return;
        end = m_pendingOutput.size();
    }
    const QByteArray complete = m_pendingOutput.left(end);
    m_pendingOutput.remove(0, qMin(end + 1, m_pendingOutput.size()));

    // The latest line that holds anything.
    qsizetype lineEnd = complete.size();
    QByteArray line;
    while (lineEnd > 0 && line.isEmpty()) {
        const qsizetype lineBegin = complete.lastIndexOf('\n', lineEnd - 1) + 1;
        line = complete.mid(lineBegin, lineEnd - lineBegin).trimmed();
        lineEnd = lineBegin - 1;
    }
    if (line.isEmpty())
        return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    // A line that is no UTF-8 leaves the shown one as it was.
    if (decoder.hasError())
        return;
    text.replace(u'\t', u' ');
    m_latestLine = text;
    m_showLine->trigger();
}

void LHZipFilesProgressViewController::readStandardError()
{
    if (!_zipTask)
        return;
    m_errorTail += _zipTask->readAllStandardError();
    if (m_errorTail.size() > ErrorTailBytes)
        m_errorTail.remove(0, m_errorTail.size() - ErrorTailBytes);
}

void LHZipFilesProgressViewController::showLatestLine()
{
    if (subtitleLabel())
        subtitleLabel()->setText(m_latestLine);
}

void LHZipFilesProgressViewController::processFinished(int exitCode,
                                                       QProcess::ExitStatus exitStatus)
{
    readStandardOutput();
    readStandardError();
    if (m_ended) {
        // Stopped or discarded while zip still ran: now its folder can go.
        removeTemporaryFolderWhenProgramEnded();
        return;
    }
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        m_ended = true;
        // The archive's folder is the window's now: Undo puts the archive back into it.
        m_temporaryFolder.clear();
        if (_delegate)
            _delegate
                ->zipFilesProgressViewControllerDidCompressFilesToTemporaryFileLocationHowLongDidItTake(
                    this, filesBeingCompressed(), _temporaryDestinationURL,
                    double(_startTime.nsecsElapsed()) / 1e9);
        return;
    }
    presentFailure(
        exitStatus == QProcess::CrashExit
            ? LHFMAK_LocalizedString(QStringLiteral("zip ended abnormally."))
            : LHProgressRowView::text("zip ended with status %@.", {QString::number(exitCode)}));
    endAsStopped();
}

void LHZipFilesProgressViewController::processFailedToStart()
{
    // The row ends as a stop does, but the user asked for an archive and gets none: say why.
    if (!m_ended)
        presentFailure(LHProgressRowView::text("zip could not be started: %@",
                                               {_zipTask ? _zipTask->errorString() : QString()}));
    endAsStopped();
}

void LHZipFilesProgressViewController::stopButtonAction()
{
    endAsStopped();
}

void LHZipFilesProgressViewController::endAsStopped()
{
    if (m_ended)
        return;
    m_ended = true;
    removeTemporaryFolderWhenProgramEnded();
    if (_delegate)
        _delegate->zipFilesProgressViewControllerWasCancelled(this);
}

void LHZipFilesProgressViewController::removeTemporaryFolderWhenProgramEnded()
{
    if (_zipTask && _zipTask->state() != QProcess::NotRunning) {
        // zip may still write into the folder; processFinished() comes back here once it ended.
        _zipTask->terminate();
        QTimer::singleShot(TerminateGraceMilliseconds, _zipTask, [task = _zipTask] {
            if (task && task->state() != QProcess::NotRunning)
                task->kill();
        });
        return;
    }
    removeFolderInBackground(m_temporaryFolder);
    m_temporaryFolder.clear();
    if (m_discarded)
        deleteLater();
}

void LHZipFilesProgressViewController::discard()
{
    m_discarded = true;
    _delegate = nullptr;
    delete m_view.data();
    if (!m_ended) {
        m_ended = true;
        removeTemporaryFolderWhenProgramEnded();
    } else if (!_zipTask || _zipTask->state() == QProcess::NotRunning) {
        deleteLater();
    }
}

void LHZipFilesProgressViewController::endForQuit()
{
    if (_zipTask && _zipTask->state() != QProcess::NotRunning) {
        disconnect(_zipTask, nullptr, this, nullptr);
        _zipTask->terminate();
        if (!_zipTask->waitForFinished(TerminateGraceMilliseconds / 3)) {
            _zipTask->kill();
            _zipTask->waitForFinished(TerminateGraceMilliseconds / 3);
        }
    }
    m_ended = true;
    _delegate = nullptr;
    if (!m_temporaryFolder.isEmpty())
        platform::PrivateTemporaryFolder::removeFolder(m_temporaryFolder);
    m_temporaryFolder.clear();
    if (m_discarded)
        deleteLater();
}

void LHZipFilesProgressViewController::presentFailure(const QString &howItEnded)
{
    QStringList names;
    for (const QUrl &url : filesBeingCompressed())
        names.append(LHProgressRowView::itemName(url));

    QStringList lines;
    const QList<QByteArray> errorLines = m_errorTail.split('\n');
    for (auto it = errorLines.crbegin(); it != errorLines.crend() && lines.size() < ErrorLinesShown;
         ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            lines.prepend(QString::fromUtf8(line));
    }
    QString informative = howItEnded;
    if (!lines.isEmpty())
        informative += QStringLiteral("\n\n") + lines.join(u'\n');

    platform::Alert alert;
    alert.setWindowTitle(LHFMAK_LocalizedString(QStringLiteral("Compress")));
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(
        LHProgressRowView::text("Could not compress %@", {names.join(QStringLiteral(", "))}));
    lhfmk_setPotentiallyLongInformativeText(alert, informative);
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("OK")));
    // The alert stands on its own: the row goes right after it.
    alert.beginSheetModalForWindow(nullptr, {});
}
