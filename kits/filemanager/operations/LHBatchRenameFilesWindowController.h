// The batch-rename sheet: the user picks a mode, sees the first new name as an example and
// presses Rename; the new names are checked, extension changes are asked about, and the files are
// renamed on a background queue behind a progress sheet. The outcome and a ready undo record go
// to the delegate. The same object undoes and redoes a batch rename. Main thread only.
#pragma once

#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/operations/LHBatchRenameFilesAddTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesReplaceTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameSuccessResult.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHRenamedFileInBatchPreparedResult.h"
#include "lhfilemanagerapplicationkit_export.h"
#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class LHBatchRenameFilesWindowController;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace platform {
class SerialQueue;
}

// Tags of the mode pop-up.
inline constexpr int LHBatchRenameModeReplaceText = 0;
inline constexpr int LHBatchRenameModeAddText = 1;
inline constexpr int LHBatchRenameModeFormat = 2;

// The display controller that shows the sheet. Every call comes on the main thread.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesWindowControllerDelegate
{
public:
    virtual ~LHBatchRenameFilesWindowControllerDelegate();

    // Cancel, nothing to rename, or a job that renamed nothing: the delegate ends the sheet.
    virtual void batchRenameFilesWindowControllerWasCancelled(
        LHBatchRenameFilesWindowController *controller) = 0;
    // At least one item was renamed: the delegate applies the outcome, registers `undoAction` and
    // ends the sheet. The below-root current URLs have their own order.
    virtual void batchRenameFilesWindowControllerDidFinish(
        LHBatchRenameFilesWindowController *controller,
        const LHBatchRenameSuccessResultPtr &renamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsRootLevel,
        const QList<QUrl> &urlsForRenamedItemsRootLevel,
        const QList<QUrl> &urlsForOldItemsDescendantLevel,
        const QList<QUrl> &urlsForRenamedItemsDescendantLevel,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) = 0;
    // Whether a job builds the children of renamed folders and the expansion recommendations.
    virtual bool
    shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *controller) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesWindowController : public QObject
{
    Q_OBJECT
public:
    // All succeeded, any succeeded, the outcome, old and new root-level URLs, old and current
    // below-root URLs, and the record that reverses what was just done.
    using UndoCompletion = std::function<void(
        bool allSucceeded, bool anySucceeded, const LHBatchRenameSuccessResultPtr &result,
        const QList<QUrl> &oldRootLevelURLs, const QList<QUrl> &newRootLevelURLs,
        const QList<QUrl> &oldDescendantURLs, const QList<QUrl> &currentDescendantURLs,
        const LHFileManagementUndoActionRenameFilesGroupPtr &nextStep)>;

    explicit LHBatchRenameFilesWindowController(QObject *parent = nullptr);
    explicit LHBatchRenameFilesWindowController(const LHFileURLImageBrowserItemArray &itemsToRename,
                                                QObject *parent = nullptr);
    ~LHBatchRenameFilesWindowController() override;

    // The sheet, made on first use.
    QWidget *window();
    bool isWindowLoaded() const { return !m_window.isNull(); }
    // Shows the sheet window-modal on `parentWindow`; the delegate ends it.
    void beginSheetOnWindow(QWidget *parentWindow);
    void endSheet();

    LHBatchRenameFilesWindowControllerDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHBatchRenameFilesWindowControllerDelegate *delegate)
    {
        _delegate.reset(delegate);
    }
    LHFileURLImageBrowserItemArray itemsToRename() const { return _itemsToRename; }
    void setItemsToRename(const LHFileURLImageBrowserItemArray &items);
    QUrl rootURL() const { return _rootURL; }
    void setRootURL(const QUrl &url) { _rootURL = url; }

    LHBatchRenameFilesReplaceTextModeViewController *replaceTextModeViewController() const
    {
        return _replaceTextModeViewController;
    }
    LHBatchRenameFilesAddTextModeViewController *addTextModeViewController() const
    {
        return _addTextModeViewController;
    }
    LHBatchRenameFilesFormatTextModeViewController *formatTextModeViewController() const
    {
        return _formatTextModeViewController;
    }

    // Outlets (null until the window is loaded). Pop-up items carry their tag as item data.
    QComboBox *chooseRenameModePopUpButton() const;
    QPushButton *renameButton() const;
    QPushButton *cancelButton() const;
    QLabel *exampleLabel() const;
    QWidget *bottomControlsContainerView() const { return _bottomControlsContainerView; }
    QWidget *progressSheetWindow() const { return _progressSheetWindow; }
    QProgressBar *progressBar() const;
    QLabel *progressStatusLabel() const;

    // The selected mode's example name.
    QString currentFilenameExampleString() const;
    // Whether a rename or undo job runs.
    bool isRunning() const { return m_running > 0; }

    void chooseRenameModePopUpButtonAction();
    // Selects the mode with `tag` in the pop-up and acts on it.
    void chooseRenameMode(int tag);
    void renameButtonAction();
    void cancelButtonAction();

    void
    performRenameFilesGroupUndoAction(const LHFileManagementUndoActionRenameFilesGroupPtr &group,
                                      const QUrl &rootURLContext, QWidget *parentWindow,
                                      UndoCompletion completion);

    // Whether `name` can be given to an item without it leaving its folder: no "/", no NUL, not
    // "." or "..".
    static bool isValidNewFileName(const QString &name);

protected:
    virtual void windowDidLoad();

private:
    void loadWindow();
    void loadProgressSheet();
    void _doSetViewControllersExampleStringUsingItem(const LHFileURLImageBrowserItemPtr &item);
    void _doUpdateExampleStringAndRenameButtonEnableState();
    void _doPresentErrorAlertForFailedResults(
        const LHRenamedFileInBatchPreparedResultArray &failedResults);
    void _doPresentErrorAlertWithFailureReasonString(const QString &failureReason);
    int selectedModeTag() const;
    void modeDidChange(int tag);
    void beginProgressSheet(QWidget *over, qint64 maximum);
    void endProgressSheet();
    bool delegateWantsAncestorsPrepopulated();
    // A new job's queue labelled `label`, kept (and counted as running) until its outcome is back.
    std::shared_ptr<platform::SerialQueue> startJobQueue(const char *label);
    // What a job reports, handed on to the progress bar at most about once a frame. The relay
    // it holds must outlive the updates it queued: keep a copy until the job's outcome is back.
    std::function<void(qint64)> progressToBar();

    platform::WeakInterface<LHBatchRenameFilesWindowControllerDelegate> _delegate;
    LHFileURLImageBrowserItemArray _itemsToRename;
    QUrl _rootURL;
    QPointer<LHBatchRenameFilesReplaceTextModeViewController> _replaceTextModeViewController;
    QPointer<LHBatchRenameFilesAddTextModeViewController> _addTextModeViewController;
    QPointer<LHBatchRenameFilesFormatTextModeViewController> _formatTextModeViewController;

    QPointer<QWidget> m_window;
    QPointer<QComboBox> _chooseRenameModePopUpButton;
    QPointer<QPushButton> _renameButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QLabel> _exampleLabel;
    QPointer<QWidget> _bottomControlsContainerView;
    QPointer<QWidget> _progressSheetWindow;
    QPointer<QProgressBar> _progressBar;
    QPointer<QLabel> _progressStatusLabel;
    int m_running = 0;
    // Each run's queue lives until its outcome reached the main thread.
    QList<std::shared_ptr<platform::SerialQueue>> m_queues;
};
