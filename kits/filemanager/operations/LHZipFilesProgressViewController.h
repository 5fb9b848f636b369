// One compression job and its row in the compress window: runs zip for the job in a private
// temporary folder, shows zip's latest output line below an always-moving indicator, and tells
// the window when the archive is complete or when the row ended without one. A job that is
// stopped or fails takes its temporary folder (and the partial archive in it) away; a failure is
// told in an alert with zip's status and its last error lines. Main thread only.
#pragma once

#include "filemanager/operations/LHProgressRowView.h"
#include "filemanager/operations/LHZipFilesWaitingInfoObject.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QUrl>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace platform {
class CoalescingTrigger;
}

class LHZipFilesProgressViewController;

// The compress window's side of a row; both are sent once at most, on the main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHZipFilesProgressViewControllerDelegate
{
public:
    virtual ~LHZipFilesProgressViewControllerDelegate();
    // The row ended without an archive: stopped, failed, or its program never ran.
    virtual void
    zipFilesProgressViewControllerWasCancelled(LHZipFilesProgressViewController *row) = 0;
    // The archive is complete at `temporaryFileLocation`; the window now owns its folder.
    virtual void
    zipFilesProgressViewControllerDidCompressFilesToTemporaryFileLocationHowLongDidItTake(
        LHZipFilesProgressViewController *row, const QList<QUrl> &files,
        const QUrl &temporaryFileLocation, double howLongDidItTake) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHZipFilesProgressViewController : public QObject
{
    Q_OBJECT
public:
    explicit LHZipFilesProgressViewController(QObject *parent = nullptr);
    ~LHZipFilesProgressViewController() override;

    static QSize preferredContentSize() { return LHProgressRowView::preferredContentSize(); }
    // The indicator's lower left corner, from the row's lower left corner.
    static constexpr QPoint ProgressIndicatorOrigin {60, 23};
    // How long zip may take to end after it was asked to, before it is killed.
    static constexpr int TerminateGraceMilliseconds = 3000;

    // The row's view, made on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    QLabel *titleLabel() const { return m_row ? m_row->titleLabel() : nullptr; }
    QProgressBar *progressIndicator() const { return m_row ? m_row->progressIndicator() : nullptr; }
    QToolButton *stopButton() const { return m_row ? m_row->stopButton() : nullptr; }
    QLabel *subtitleLabel() const { return m_row ? m_row->subtitleLabel() : nullptr; }

    LHZipFilesProgressViewControllerDelegate *delegate() const { return _delegate; }
    void setDelegate(LHZipFilesProgressViewControllerDelegate *delegate) { _delegate = delegate; }

    LHZipFilesWaitingInfoObjectPtr zipInfoObject() const { return _zipInfoObject; }
    QList<QUrl> filesBeingCompressed() const;
    QString senderContextToken() const;
    bool canCompressFilesBeAtDifferentLevels() const;
    QProcess *zipTask() const { return _zipTask; }
    QUrl temporaryDestinationURL() const { return _temporaryDestinationURL; }

    // Stores the job and starts zip for it. A job without items, without a temporary folder or
    // whose zip cannot start ends as a stopped row, in a later event-loop turn.
    void compressFilesForZipInfoObject(const LHZipFilesWaitingInfoObjectPtr &info);
    void stopButtonAction();

    // The window is done with the row: its view goes now, the controller once zip has ended.
    void discard();
    // At quit: zip is ended (killed when it does not end at once) and its folder removed before
    // this returns. A placed archive's folder is not this row's any more and stays.
    void endForQuit();

    // The program run in zip's place, for tests; empty restores "/usr/bin/zip".
    static void setZipProgramPathForTesting(const QString &path);
    static QString zipProgramPath();

private:
    void viewDidLoad();
    void readStandardOutput();
    void readStandardError();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processFailedToStart();
    // Ends the row without an archive: zip is asked to end and the folder goes once it has.
    void endAsStopped();
    // One alert: the items, how zip ended (a sentence) and its last error lines.
    void presentFailure(const QString &howItEnded);
    void removeTemporaryFolderWhenProgramEnded();
    void showLatestLine();

    LHZipFilesProgressViewControllerDelegate *_delegate = nullptr;
    LHZipFilesWaitingInfoObjectPtr _zipInfoObject;
    QPointer<QProcess> _zipTask;
    QUrl _temporaryDestinationURL;
    QElapsedTimer _startTime;

    QPointer<QWidget> m_view;
    QPointer<LHProgressRowView> m_row;
    // The private folder the archive is built in; empty once it is gone or handed over.
    QString m_temporaryFolder;
    // The row told its delegate how it ended (or was stopped); nothing more is told.
    bool m_ended = false;
    bool m_discarded = false;
    // Output not yet ending in a line break, and the latest whole line that decoded.
    QByteArray m_pendingOutput;
    QString m_latestLine;
    platform::CoalescingTrigger *m_showLine = nullptr;
    // The end of zip's error output, for the failure alert.
    QByteArray m_errorTail;
};
