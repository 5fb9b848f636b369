/*
 * Runs the batch-rename sheet and the jobs behind it. The three mode controllers turn names into
 * new names; the chosen one feeds the example label and the Rename button. Pressing Rename works
 * out and sorts all new names on the main thread, then hands a copy of the input to a serial
 * queue, whose result comes back to the main thread to end the progress sheet, report failures and
 * tell the delegate. Undo takes the same path but answers through a completion. Widgets, m_running
 * and m_queues are touched on the main thread, while the job itself reports back through the
 * progress function.
 */
#include "LHBatchRenameFilesWindowController.h"

#include "LHBatchRenameJob_p.h"
#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/operations/LHBatchRenameFilesAddTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesReplaceTextModeViewController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <chrono>

namespace {

// Content heights of the sheet per mode, in points.
constexpr int ReplaceModeContentHeight = 137;
constexpr int AddModeContentHeight = 108;

const char *const BatchRenameQueueLabel = "com.lhfmak.batchrenamequeue";
const char *const UndoRedoBatchRenameQueueLabel = "com.lhfmak.undoredobatchrenamequeue";
const char *const BeginsWithDotKey =
    "COULD_NOT_RENAME_FILE_NAME_BEGINS_WITH_DOT_CHOOSE_ANOTHER_NAME";

// Keys are read as UTF-8 because some of them hold more than ASCII, such as the ellipsis in
// "Renaming…".
QString batchRenameText(const char *key)
{
    return LHFMAK_LocalizedString(QString::fromUtf8(key));
}

// Gives a null string for a null item, which the example shows as empty and the batch skips.
QString batchRenameFileNameOf(const LHFileURLImageBrowserItemPtr &item)
{
    if (!item)
        return QString();
    // A local item holds its path already: no reading it from the URL again for each name.
    if (item->isLocalFileURL())
        return platform::lastPathComponentView(item->factsPathView()).toString();
    return platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(item->fileURL()));
}

// `name` without the extension after its last period (a leading period is no extension).
QString deletingPathExtension(const QString &name)
{
    // The extra 1 is the period: "photo.jpeg" has 10 characters and an extension of 4, so the
    // first 5 are kept, "photo".
    const QString extension = lhfmk_pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

QString fillingPlaceholder(const QString &format, const QString &value)
{
    // Plain splicing instead of QString::arg, so a file name holding "%1" or "%@" comes through
    // unchanged. A translation that lacks the placeholder gets the value at its end.
    const qsizetype at = format.indexOf(QLatin1String("%@"));
    return at < 0 ? format + value : format.left(at) + value + format.mid(at + 2);
}

// Hands the newest count to the progress bar, at most one update waiting at a time, so that a job
// of many quick renames does not flood the main thread.
class ProgressRelay
{
public:
    // `apply` is copied only for the updates that are posted: this runs for every item.
    template<typename Apply>
    void post(QObject *context, const Apply &apply, qint64 value)
    {
        // Stored before either early return, so an update that is already waiting shows this newer
        // count when it runs. A job that finishes 5000 items in 160 ms posts about ten updates
        // instead of 5000.
        m_latest.store(value, std::memory_order_relaxed);
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastPost < ProgressInterval)
            return;
        // The exchange claims the single waiting slot. If an update has not run yet, that one will
        // pick up the value stored above.
        if (m_pending.exchange(true, std::memory_order_acq_rel))
            return;
        m_lastPost = now;
        // The block points to the relay by bare this, so whoever posts must keep the relay alive
        // until waiting updates have run; the jobs' finishing blocks do so by holding on to the
        // progress function.
        platform::mainQueue().async(context, [this, apply] {
            // Cleared before the count is read: a value stored after the read can then post an
            // update of its own instead of being lost behind a flag that is still set.
            m_pending.store(false, std::memory_order_release);
            apply(m_latest.load(std::memory_order_relaxed));
        });
    }

private:
    // About a display frame: the bar cannot show more.
    static constexpr std::chrono::milliseconds ProgressInterval {16};
    std::atomic<qint64> m_latest {0};
    std::atomic<bool> m_pending {false};
    // Read and written on the job's queue only.
    std::chrono::steady_clock::time_point m_lastPost;
};

// Hands what a finished job leaves behind (for a large batch, tens of thousands of URLs and
// browser items) to a background queue to free once the main thread is done with it, so that
// the main thread does not stall freeing them.
template<typename Outcome>
class FreedInBackground
{
public:
    // Keeps a reference and takes the contents only on destruction, so the outcome must outlive
    // this object and stays fully usable until the scope ends.
    explicit FreedInBackground(Outcome &outcome)
        : m_outcome(outcome)
    { }
    ~FreedInBackground()
    {
        // Lives as long as the program: work still queued at exit needs no finishing.
        static auto *const queue =
            new platform::SerialQueue(QStringLiteral("com.lhfmak.batchrenamecleanupqueue"));
        // The outcome moves into shared storage, so the block can be copied without copying the
        // lists. The explicit reset frees it while the block runs on the cleanup queue, not
        // wherever the block itself is later destroyed.
        queue->async(
            [held = std::make_shared<Outcome>(std::move(m_outcome))]() mutable { held.reset(); });
    }
    // A copy would move out of the same outcome a second time.
    FreedInBackground(const FreedInBackground &) = delete;
    FreedInBackground &operator=(const FreedInBackground &) = delete;

private:
    Outcome &m_outcome;
};
} // namespace

LHBatchRenameFilesWindowControllerDelegate::~LHBatchRenameFilesWindowControllerDelegate() = default;

LHBatchRenameFilesWindowController::LHBatchRenameFilesWindowController(QObject *parent)
    : LHBatchRenameFilesWindowController(LHFileURLImageBrowserItemArray(), parent)
{ }

LHBatchRenameFilesWindowController::LHBatchRenameFilesWindowController(
    const LHFileURLImageBrowserItemArray &itemsToRename, QObject *parent)
    : QObject(parent)
    , _itemsToRename(itemsToRename)
    , _replaceTextModeViewController(new LHBatchRenameFilesReplaceTextModeViewController(this))
    , _addTextModeViewController(new LHBatchRenameFilesAddTextModeViewController(this))
    , _formatTextModeViewController(new LHBatchRenameFilesFormatTextModeViewController(this))
{ }

LHBatchRenameFilesWindowController::~LHBatchRenameFilesWindowController()
{
    // A job still running finishes first; what it posted back is dropped with this object.
    m_queues.clear();
    // The mode views are children of this window and go with it. The mode controllers are children
    // of this object and are destroyed later, when their view pointers are already null, so they
    // do not delete a view twice.
    delete m_window;
    delete _progressSheetWindow;
}

QComboBox *LHBatchRenameFilesWindowController::chooseRenameModePopUpButton() const
{
    return _chooseRenameModePopUpButton;
}

QPushButton *LHBatchRenameFilesWindowController::renameButton() const
{
    return _renameButton;
}

QPushButton *LHBatchRenameFilesWindowController::cancelButton() const
{
    return m_cancelButton;
}

QLabel *LHBatchRenameFilesWindowController::exampleLabel() const
{
    return _exampleLabel;
}

QProgressBar *LHBatchRenameFilesWindowController::progressBar() const
{
    return _progressBar;
}

QLabel *LHBatchRenameFilesWindowController::progressStatusLabel() const
{
    return _progressStatusLabel;
}

// Builds the sheet on first use; code that needs the pop-up, the buttons or the progress bar calls
// this first.
QWidget *LHBatchRenameFilesWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window;
}

void LHBatchRenameFilesWindowController::loadWindow()
{
    auto *window = new QWidget(nullptr, Qt::Dialog);
    // Set before anything else is built, because windowDidLoad() below ends in modeDidChange(),
    // which sizes m_window.
    m_window = window;
    window->setWindowTitle(LHFMAK_LocalizedString(QStringLiteral("Rename Items")));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);

    auto *modeRow = new QHBoxLayout;
    _chooseRenameModePopUpButton = new QComboBox(window);
    _chooseRenameModePopUpButton->addItem(batchRenameText("Replace Text"),
                                          LHBatchRenameModeReplaceText);
    _chooseRenameModePopUpButton->addItem(batchRenameText("Add Text"), LHBatchRenameModeAddText);
    _chooseRenameModePopUpButton->addItem(batchRenameText("Format"), LHBatchRenameModeFormat);
    modeRow->addWidget(_chooseRenameModePopUpButton);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    // All three views are made up front and share one column; modeDidChange() shows the one that
    // belongs to the chosen mode. Once parented here they belong to the window, which the mode
    // controllers' destructor recognizes by the parent.
    for (QWidget *view :
         {_replaceTextModeViewController->view(), _addTextModeViewController->view(),
          _formatTextModeViewController->view()}) {
        view->setParent(window);
        layout->addWidget(view);
    }
    layout->addStretch();

    _exampleLabel = new QLabel(window);
    // File names are arbitrary text: with automatic format detection a name such as "<b>a</b>.txt"
    // would be rendered as markup.
    _exampleLabel->setTextFormat(Qt::PlainText);
    // The width hint is ignored so that a long example name does not widen the sheet.
    _exampleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(_exampleLabel);

    _bottomControlsContainerView = new QWidget(window);
    auto *buttons = new QHBoxLayout(_bottomControlsContainerView);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    m_cancelButton = new QPushButton(batchRenameText("Cancel"), _bottomControlsContainerView);
    _renameButton = new QPushButton(batchRenameText("Rename"), _bottomControlsContainerView);
    _renameButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(_renameButton);
    layout->addWidget(_bottomControlsContainerView);

    // activated fires for a choice by the user, not for setCurrentIndex(), which is why
    // chooseRenameMode() calls the action itself.
    connect(_chooseRenameModePopUpButton, &QComboBox::activated, this,
            [this] { chooseRenameModePopUpButtonAction(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonAction(); });
    connect(_renameButton, &QPushButton::clicked, this, [this] { renameButtonAction(); });

    loadProgressSheet();
    windowDidLoad();
}

// Makes the progress dialog without a parent; beginProgressSheet() places it over a window and
// sets the range. It is also called again from there when the dialog no longer exists.
void LHBatchRenameFilesWindowController::loadProgressSheet()
{
    auto *progressSheet = new QWidget(nullptr, Qt::Dialog);
    _progressSheetWindow = progressSheet;
    progressSheet->setWindowTitle(batchRenameText("Renaming"));
    auto *progressLayout = new QVBoxLayout(progressSheet);
    _progressStatusLabel = new QLabel(batchRenameText("Renaming…"), progressSheet);
    _progressBar = new QProgressBar(progressSheet);
    _progressBar->setTextVisible(false);
    _progressBar->setMinimumWidth(260);
    progressLayout->addWidget(_progressStatusLabel);
    progressLayout->addWidget(_progressBar);
}

void LHBatchRenameFilesWindowController::windowDidLoad()
{
    // The examples are made before the signals are connected, so these first changes do not each
    // refresh the label. The modeDidChange() call at the end does that once. An empty list gives a
    // null item and so an empty example.
    _doSetViewControllersExampleStringUsingItem(_itemsToRename.value(0));
    // Connects one mode's signals to the shared refresh. The handlers compare tags because all
    // three modes remake their examples when the sample name changes, while the label shows the
    // chosen mode alone. The format mode's enable signal is left out since its value does not
    // change.
    const auto observe = [this](auto *controller, int tag) {
        using Controller = std::remove_pointer_t<decltype(controller)>;
        connect(controller, &Controller::fileNameAfterTransformationExampleStringChanged, this,
                [this, tag] {
                    if (selectedModeTag() == tag)
                        _doUpdateExampleStringAndRenameButtonEnableState();
                });
        if (tag != LHBatchRenameModeFormat)
            connect(controller, &Controller::enableRenameButtonChanged, this, [this, tag] {
                if (selectedModeTag() == tag)
                    _doUpdateExampleStringAndRenameButtonEnableState();
            });
    };
    observe(_replaceTextModeViewController.data(), LHBatchRenameModeReplaceText);
    observe(_addTextModeViewController.data(), LHBatchRenameModeAddText);
    observe(_formatTextModeViewController.data(), LHBatchRenameModeFormat);
    modeDidChange(selectedModeTag());
}

void LHBatchRenameFilesWindowController::beginSheetOnWindow(QWidget *parentWindow)
{
    QWidget *sheet = window();
    // Qt::Dialog keeps the sheet a window of its own although it has a parent. Changing the parent
    // hides a widget, and a modality set on a visible window has no effect until it is shown
    // again, so show() comes last.
    sheet->setParent(parentWindow ? parentWindow->window() : nullptr, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void LHBatchRenameFilesWindowController::endSheet()
{
    if (!m_window)
        return;
    m_window->hide();
    // Owned by this controller again, so that closing the caller's window leaves it alone.
    m_window->setParent(nullptr, Qt::Dialog);
}

void LHBatchRenameFilesWindowController::setItemsToRename(
    const LHFileURLImageBrowserItemArray &items)
{
    // Before the window is loaded storing the list is enough, because windowDidLoad() takes its
    // first item for the example.
    _itemsToRename = items;
    if (isWindowLoaded())
        _doSetViewControllersExampleStringUsingItem(_itemsToRename.value(0));
}

void LHBatchRenameFilesWindowController::_doSetViewControllersExampleStringUsingItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    // Names are stored as shown: the example is made from the name itself.
    const QString name = batchRenameFileNameOf(item);
    _replaceTextModeViewController->setOriginalFilenameForExampleString(name);
    _addTextModeViewController->setOriginalFilenameForExampleString(name);
    _formatTextModeViewController->setOriginalFilenameForExampleString(name);
}

int LHBatchRenameFilesWindowController::selectedModeTag() const
{
    // Without a pop-up the answer is the mode that will be its first entry, so the tag is the same
    // just before and just after loading.
    if (!_chooseRenameModePopUpButton)
        return LHBatchRenameModeReplaceText;
    return _chooseRenameModePopUpButton->currentData().toInt();
}

// The chosen mode's last computed example; it also serves renameButtonAction() as a first check of
// the new names.
QString LHBatchRenameFilesWindowController::currentFilenameExampleString() const
{
    switch (selectedModeTag()) {
    case LHBatchRenameModeReplaceText:
        return _replaceTextModeViewController->fileNameAfterTransformationExampleString();
    case LHBatchRenameModeAddText:
        return _addTextModeViewController->fileNameAfterTransformationExampleString();
    case LHBatchRenameModeFormat:
        return _formatTextModeViewController->fileNameAfterTransformationExampleString();
    default:
        return QString();
    }
}

// Refreshes the button and the label together from the chosen mode, so after a switch of mode
// neither still reflects the previous one.
void LHBatchRenameFilesWindowController::_doUpdateExampleStringAndRenameButtonEnableState()
{
    if (!isWindowLoaded())
        return;
    bool enable = false;
    switch (selectedModeTag()) {
    case LHBatchRenameModeReplaceText:
        enable = _replaceTextModeViewController->enableRenameButton();
        break;
    case LHBatchRenameModeAddText:
        enable = _addTextModeViewController->enableRenameButton();
        break;
    case LHBatchRenameModeFormat:
        enable = _formatTextModeViewController->enableRenameButton();
        break;
    default:
        break;
    }
    _renameButton->setEnabled(enable);
    _exampleLabel->setText(fillingPlaceholder(batchRenameText("Example Batch Renamed File: %@"),
                                              currentFilenameExampleString()));
}

void LHBatchRenameFilesWindowController::chooseRenameModePopUpButtonAction()
{
    modeDidChange(selectedModeTag());
}

void LHBatchRenameFilesWindowController::chooseRenameMode(int tag)
{
    // Loads the window so that the pop-up exists. A tag that is not in it leaves the current mode
    // as it is.
    window();
    const int index = _chooseRenameModePopUpButton->findData(tag);
    if (index < 0)
        return;
    _chooseRenameModePopUpButton->setCurrentIndex(index);
    chooseRenameModePopUpButtonAction();
}

// Shows one mode's fields and fits the sheet to them. It is the common end of loading, of a choice
// by the user and of chooseRenameMode().
void LHBatchRenameFilesWindowController::modeDidChange(int tag)
{
    QWidget *replaceView = _replaceTextModeViewController->view();
    QWidget *addView = _addTextModeViewController->view();
    QWidget *formatView = _formatTextModeViewController->view();
    replaceView->setVisible(tag == LHBatchRenameModeReplaceText);
    addView->setVisible(tag == LHBatchRenameModeAddText);
    formatView->setVisible(tag == LHBatchRenameModeFormat);

    int height = ReplaceModeContentHeight;
    // The replace and add modes have fixed heights. The format mode's height is the replace height
    // plus the difference between the two views' size hints: with hints of 120 and 60, for
    // example, it is 137 + 120 - 60 = 197.
    if (tag == LHBatchRenameModeAddText)
        height = AddModeContentHeight;
    else if (tag == LHBatchRenameModeFormat)
        height = ReplaceModeContentHeight + formatView->sizeHint().height() -
            replaceView->sizeHint().height();
    // The sheet is never resized vertically: the content height is the mode's.
    m_window->setMinimumHeight(height);
    // Equal minimum and maximum pin the height, while the width stays as the user left it.
    m_window->setMaximumHeight(height);
    m_window->resize(m_window->width(), height);

    _doUpdateExampleStringAndRenameButtonEnableState();
}

// Refuses what cannot be a single path component: with a slash, "a/b.txt" would point into another
// folder, a NUL would end the path early in system calls, and "." and ".." name directories. An
// empty name passes this test.
bool LHBatchRenameFilesWindowController::isValidNewFileName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
        name != QLatin1String(".") && name != QLatin1String("..");
}

void LHBatchRenameFilesWindowController::renameButtonAction()
{
    if (isRunning())
        return;
    // The example comes from the first item, so a text that spoils it stops the whole batch here
    // with one alert. Names that turn out invalid later in the list are collected as individual
    // failures instead.
    if (!isValidNewFileName(currentFilenameExampleString())) {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(batchRenameText("Invalid Filename"));
        alert.setInformativeText(batchRenameText(
            "Try using a name with fewer characters, or with no punctuation marks."));
        alert.runModal();
        return;
    }
    if (_itemsToRename.isEmpty())
        return;

    // New names, on the main thread: only string work per item.
    LHRenamedFileInBatchPreparedResultArray toRename;
    // The loop sorts items into three lists: ready to rename, refused with a reason, and waiting
    // for the user's answer about a changed extension.
    LHRenamedFileInBatchPreparedResultArray failed;
    LHRenamedFileInBatchPreparedResultArray changingExtension;
    const int tag = selectedModeTag();
    // In this case the new names differ in nothing but their extensions, so the job is told about
    // it through its input.
    const bool dateWithoutOriginalName = tag == LHBatchRenameModeFormat &&
        _formatTextModeViewController->isCurrentFormatModeDateWithoutOriginalName();
    quint64 numberInBatch = 0;
    const QString invalidFilename = batchRenameText("Invalid Filename");
    const QString beginsWithDot = batchRenameText(BeginsWithDotKey);
    // Whether an extension counts depends on the extension alone; the type lookup behind it is
    // the dearest step of a name, and a batch has few distinct extensions.
    QHash<QString, QString> validExtensions;
    const auto validExtensionOf = [&validExtensions](const QString &name) {
        const QString extension = lhfmk_pathExtension(name);
        if (extension.isEmpty())
            return extension;
        // The key is the extension as written, so ten thousand photos ending in "jpg" or "png"
        // need two lookups; "JPG" counts as a further key. The name passed in matters only for its
        // extension.
        auto found = validExtensions.constFind(extension);
        if (found == validExtensions.constEnd())
            found = validExtensions.insert(extension, validPathExtension(name));
        return *found;
    };
    toRename.reserve(_itemsToRename.size());
    for (const LHFileURLImageBrowserItemPtr &item : std::as_const(_itemsToRename)) {
        const QString name = batchRenameFileNameOf(item);
        if (name.isEmpty())
            continue;
        QString newName;
        switch (tag) {
        case LHBatchRenameModeReplaceText:
            newName = _replaceTextModeViewController->applyRenameTransformationToName(name);
            // A name without a match stays as it is and is neither renamed nor reported as a
            // failure.
            if (newName == name)
                continue;
            break;
        case LHBatchRenameModeAddText:
            newName = _addTextModeViewController->applyRenameTransformationToName(name);
            if (newName == name)
                continue;
            break;
        case LHBatchRenameModeFormat:
            // The number goes up for each named item before the checks below, so an item refused
            // there still uses up its number and the ones after it are not shifted.
            newName = _formatTextModeViewController->applyRenameTransformationToName(
                name, numberInBatch++);
            break;
        default:
            continue;
        }
        // Every name is checked, not only the example: a later name may hold what the first
        // one does not.
        if (!isValidNewFileName(newName)) {
            failed.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                item, QString(), invalidFilename, false));
            continue;
        }
        // A leading period would hide the file. Names made of whitespace alone are refused with
        // the same message.
        if (isStringAllWhitespace(newName) || newName.startsWith(QLatin1Char('.'))) {
            failed.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                item, QString(), beginsWithDot, false));
            continue;
        }
        // Compares the extensions that count as valid, ignoring case. Provided these all count,
        // "a.JPG" to "b.jpg" is ready at once, "a.jpg" to "a" is ready with the last argument
        // true, and "a.txt" to "a.md" waits for the question below, as does "a" to "a.md".
        const QString newExtension = validExtensionOf(newName);
        const QString oldExtension = validExtensionOf(name);
        if (newExtension.compare(oldExtension, Qt::CaseInsensitive) == 0)
            toRename.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                item, newName, QString(), false));
        else if (newExtension.isEmpty())
            toRename.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                item, newName, QString(), true));
        else
            changingExtension.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                item, newName, QString(), false));
    }

    // One question covers the whole batch, so the answer applies to all the items in this list.
    if (!changingExtension.isEmpty()) {
        platform::Alert alert;
        if (changingExtension.size() == 1) {
            alert.setMessageText(
                batchRenameText("Are you sure you want to change the file extension?"));
            alert.setInformativeText(batchRenameText(
                "If you make this change, your document may open in a different application."));
        } else {
            alert.setMessageText(batchRenameText(
                "Are you sure you want to change the file extension on multiple documents?"));
            alert.setInformativeText(batchRenameText(
                "If you make this change, your documents may open in a different application."));
        }
        // The order of the buttons matters: "Change" is added second and is recognized by
        // SecondButtonReturn, so any other outcome keeps the extensions.
        alert.addButtonWithTitle(batchRenameText("Cancel"));
        alert.addButtonWithTitle(batchRenameText("Change"));
        alert.setFloating(true);
        if (alert.runModal() == platform::Alert::SecondButtonReturn) {
            // These items are appended behind the ones that needed no question, so toRename need
            // not follow the order of the original list.
            for (const auto &result : std::as_const(changingExtension)) {
                result->setIsChangingFileExtension(true);
                toRename.append(result);
            }
        } else {
            // The rename goes ahead with the present extensions.
            for (const auto &result : std::as_const(changingExtension)) {
                // Puts the old extension back on the new name: "a.txt" that was to become
                // "notes.md" becomes "notes.txt". If the original has no valid extension, the new
                // one is just dropped.
                QString name = deletingPathExtension(result->renamedItemName());
                const QString extension =
                    validPathExtension(batchRenameFileNameOf(result->originalItem()));
                if (!extension.isEmpty())
                    name += QLatin1Char('.') + extension;
                toRename.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
                    result->originalItem(), name, QString(), false));
            }
        }
    }

    // With nothing to rename no job is started: refused names are reported and the sheet ends as
    // if it had been cancelled.
    if (toRename.isEmpty()) {
        if (!failed.isEmpty())
            _doPresentErrorAlertForFailedResults(failed);
        cancelButtonAction();
        return;
    }

    // What the job needs from this controller and its delegate is gathered here on the main
    // thread, so that the job works from its own copy and not from members that may change
    // meanwhile.
    beginProgressSheet(m_window, toRename.size());
    lhbatchrename::RenameJobInput input;
    input.results = toRename;
    input.rootURL = _rootURL;
    input.dateWithoutOriginalName = dateWithoutOriginalName;
    input.prepopulate = delegateWantsAncestorsPrepopulated();

    const auto queue = startJobQueue(BatchRenameQueueLabel);
    const auto progress = progressToBar();
    // The queue is captured weakly. A strong reference would let the queue own itself through its
    // own block, and the last release could then happen on the queue's own thread.
    queue->async([this, input, progress, queue = std::weak_ptr(queue), failed] {
        auto outcome = lhbatchrename::runRenameJob(input, progress);
        // progress is captured without being called: it keeps the relay alive for updates that
        // still point to it. The block is mutable so that the outcome can be moved out at the end.
        platform::mainQueue().async(
            this, [this, outcome = std::move(outcome), failed, queue, progress]() mutable {
                // Declared first so that it is destroyed last, after the alerts, the delegate call
                // and the other locals are done with the outcome.
                const FreedInBackground freed(outcome);
                --m_running;
                m_queues.removeOne(queue.lock());
                // The progress sheet goes before the failure alert, which is modal and would
                // otherwise run with the sheet still up.
                endProgressSheet();
                // Names refused before the job come first, followed by the renames that failed in
                // it, all in one alert.
                LHRenamedFileInBatchPreparedResultArray failures = failed;
                failures.append(outcome.failures);
                if (!failures.isEmpty())
                    _doPresentErrorAlertForFailedResults(failures);
                // Without a single rename there is nothing to undo or to announce, so the delegate
                // hears of a cancellation instead.
                if (outcome.renamedNothing()) {
                    cancelButtonAction();
                    return;
                }
                auto undoAction = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
                    outcome.allRecords, outcome.topLevelRecords, false);
                // The root folder is stored with the undo action before the delegate receives it.
                // An empty root adds no hint.
                if (!_rootURL.isEmpty())
                    undoAction->setContextHintValueForKey(
                        QVariant(_rootURL),
                        LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
                // Read now and not captured with the job, so whichever delegate is set when the
                // job ends is the one told.
                if (auto *finishDelegate = _delegate.get())
                    finishDelegate->batchRenameFilesWindowControllerDidFinish(
                        this, outcome.successResult, outcome.oldRootLevelURLs,
                        outcome.newRootLevelURLs, outcome.oldDescendantURLs,
                        outcome.currentDescendantURLs, undoAction);
                _itemsToRename.clear();
            });
    });
}

// Tells the delegate and then forgets the items. It does not hide the sheet, so that is left to
// the delegate's side. renameButtonAction() also ends here when nothing was left to rename or
// nothing got renamed.
void LHBatchRenameFilesWindowController::cancelButtonAction()
{
    if (auto *delegate = _delegate.get())
        delegate->batchRenameFilesWindowControllerWasCancelled(this);
    _itemsToRename.clear();
}

void LHBatchRenameFilesWindowController::_doPresentErrorAlertForFailedResults(
    const LHRenamedFileInBatchPreparedResultArray &failedResults)
{
    // One line per failed item, in the order given.
    QStringList entries;
    entries.reserve(failedResults.size());
    for (const auto &result : failedResults)
        entries.append(lhbatchrename::failureEntry(result));
    _doPresentErrorAlertWithFailureReasonString(entries.join(QLatin1Char('\n')));
}

// Shared by the rename path, which joins its lines above, and by undo, whose job delivers finished
// text. runModal() returns once the alert is dismissed, so the code after a call waits for the
// user.
void LHBatchRenameFilesWindowController::_doPresentErrorAlertWithFailureReasonString(
    const QString &failureReason)
{
    platform::beep();
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Critical);
    alert.setMessageText(batchRenameText("Failed to rename multiple items."));
    lhfmk_setPotentiallyLongInformativeText(alert, failureReason);
    alert.runModal();
}

void LHBatchRenameFilesWindowController::beginProgressSheet(QWidget *over, qint64 maximum)
{
    // The bar is made together with the sheet, so undo also works when the sheet has not been
    // opened yet.
    window();
    if (!_progressSheetWindow)
        loadProgressSheet();
    // Both callers make sure there is at least one item; a range of 0 to 0 would turn the bar into
    // a busy indicator. The value is reset because the bar is reused from job to job.
    _progressBar->setRange(0, int(maximum));
    _progressBar->setValue(0);
    _progressSheetWindow->setParent(over ? over->window() : nullptr, Qt::Dialog);
    _progressSheetWindow->setWindowModality(Qt::WindowModal);
    _progressSheetWindow->show();
}

void LHBatchRenameFilesWindowController::endProgressSheet()
{
    if (!_progressSheetWindow)
        return;
    // Detached after hiding, as in endSheet(), so the dialog can be reused and is not destroyed
    // along with the window it was shown over.
    _progressSheetWindow->hide();
    _progressSheetWindow->setParent(nullptr, Qt::Dialog);
}

// Asked on the main thread before a job starts, since the job cannot call the delegate from its
// own queue. No delegate counts as no.
bool LHBatchRenameFilesWindowController::delegateWantsAncestorsPrepopulated()
{
    LHBatchRenameFilesWindowControllerDelegate *delegate = _delegate.get();
    return delegate &&
        delegate
            ->shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
                this);
}

std::shared_ptr<platform::SerialQueue>
LHBatchRenameFilesWindowController::startJobQueue(const char *label)
{
    // A fresh queue for each job. m_queues holds the owning reference until the finishing block
    // removes it and lowers m_running; a job path that skipped either step would leave the
    // controller counting a job that has ended.
    auto queue = std::make_shared<platform::SerialQueue>(QString::fromLatin1(label));
    m_queues.append(queue);
    ++m_running;
    return queue;
}

// Makes the function a job calls with its count of finished items. Its copies share one relay, so
// the throttling holds across them. The call comes from the job's queue, but the bar is looked at
// and changed in the posted block on the main thread, where a bar deleted meanwhile is skipped.
std::function<void(qint64)> LHBatchRenameFilesWindowController::progressToBar()
{
    auto relay = std::make_shared<ProgressRelay>();
    QPointer<QProgressBar> bar = _progressBar;
    const auto apply = [bar](qint64 value) {
        if (bar)
            bar->setValue(int(value));
    };
    return [this, relay, apply](qint64 done) { relay->post(this, apply, done); };
}

void LHBatchRenameFilesWindowController::performRenameFilesGroupUndoAction(
    const LHFileManagementUndoActionRenameFilesGroupPtr &group, const QUrl &rootURLContext,
    QWidget *parentWindow, UndoCompletion completion)
{
    // An empty group is answered at once, before this method returns, with both success flags
    // false and no further undo step. Otherwise the completion comes later, from the main queue.
    if (!group || group->groupRenameFileActions().isEmpty()) {
        if (completion)
            completion(false, false, nullptr, {}, {}, {}, {}, nullptr);
        return;
    }
    beginProgressSheet(parentWindow, group->groupRenameFileActions().size());
    const bool prepopulate = delegateWantsAncestorsPrepopulated();

    const auto queue = startJobQueue(UndoRedoBatchRenameQueueLabel);
    const auto progress = progressToBar();
    // Built like the rename job: the queue is held weakly, and the group and root folder are
    // captured by value so that they stay valid while the job runs.
    queue->async([this, group, rootURLContext, prepopulate, progress, queue = std::weak_ptr(queue),
                  completion = std::move(completion)] {
        auto outcome = lhbatchrename::runUndoJob(group, rootURLContext, prepopulate, progress);
        platform::mainQueue().async(
            this,
            [this, outcome = std::move(outcome), rootURLContext, queue, progress,
             completion]() mutable {
                const FreedInBackground freed(outcome);
                --m_running;
                m_queues.removeOne(queue.lock());
                if (!outcome.failureText.isEmpty())
                    _doPresentErrorAlertWithFailureReasonString(outcome.failureText);
                // nextStep is the group for going the other way. It gets the same root folder, so
                // that a later undo or redo has the same context as this one. It may be null.
                if (outcome.nextStep && !rootURLContext.isEmpty())
                    outcome.nextStep->setContextHintValueForKey(
                        QVariant(rootURLContext),
                        LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
                endProgressSheet();
                // Called last, when the progress sheet is gone and the job no longer counts as
                // running, so the caller may start another from here. The delegate's finish method
                // is not called for undo; the results go to the completion.
                if (completion)
                    completion(outcome.allSucceeded, outcome.anySucceeded, outcome.successResult,
                               outcome.oldRootLevelURLs, outcome.newRootLevelURLs,
                               outcome.oldDescendantURLs, outcome.currentDescendantURLs,
                               outcome.nextStep);
            });
    });
}
