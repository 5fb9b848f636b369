#include "LHCopyFilesProgressViewController.h"

#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/SoundExtras.h"
#include "platform/desktop/Alert.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <chrono>

namespace {

// The row's layout, in the view's coordinates (top-left origin).
constexpr int ProgressIndicatorX = 62;
// The bar sits 22 points above the view's bottom edge.
constexpr int ProgressIndicatorBottomMargin = 22;
constexpr int ProgressIndicatorHeight = 20;
constexpr int StopButtonSize = 20;
constexpr int RightMargin = 14;

QString rowLocalPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

QString rowItemName(const QUrl &url)
{
    return platform::lastPathComponent(rowLocalPath(url));
}

QString rowTextWithArgument(const char *key, const QString &argument)
{
    QString text = LHFMAK_LocalizedString(QString::fromUtf8(key));
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

// Why an item could not be copied, as the end alert lists it.
QString rowFailureReason(const platform::Error &error)
{
    QString reason = error.localizedDescription();
    if (error.is(platform::CocoaErrorDomain, platform::FileWriteOutOfSpaceError) &&
        !reason.contains(QLatin1String("out of space"), Qt::CaseInsensitive)) {
        const QString outOfSpace =
            LHFMAK_LocalizedString(QStringLiteral("The volume is out of space."));
        reason = reason.isEmpty() ? outOfSpace : reason + QLatin1Char(' ') + outOfSpace;
    }
    return reason;
}

} // namespace

// Input

std::shared_ptr<LHCopyFilesWaitingInfoObject>
LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(const QList<QUrl> &sourceURLs,
                                                              const QUrl &destinationDirectory)
{
    return std::make_shared<LHCopyFilesWaitingInfoObject>(sourceURLs, destinationDirectory);
}

LHCopyFilesWaitingInfoObject::LHCopyFilesWaitingInfoObject(const QList<QUrl> &sourceURLs,
                                                           const QUrl &destinationDirectory)
    : _sourceURLsToCopy(sourceURLs)
    , _destinationDirectory(destinationDirectory)
{ }

LHCopyFilesProgressViewControllerDelegate::~LHCopyFilesProgressViewControllerDelegate() = default;

// Row

QUrl LHCopyFilesProgressViewController::targetURLForSource(const QUrl &folder, const QUrl &source)
{
    return QUrl::fromLocalFile(platform::childPath(rowLocalPath(folder), rowItemName(source)));
}

LHCopyFilesProgressViewController::LHCopyFilesProgressViewController(
    std::shared_ptr<LHCopyFilesWaitingInfoObject> info,
    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise> promiseCopyActionToPopulate,
    QObject *parent)
    : QObject(parent)
    , _waitingInfoObject(std::move(info))
    , _groupCopyFilesUndoAction(std::move(promiseCopyActionToPopulate))
{
    if (_waitingInfoObject) {
        const QUrl folder = _waitingInfoObject->destinationDirectory();
        for (const QUrl &source : _waitingInfoObject->sourceURLsToCopy())
            _urlsBeingCopiedTargetDestinationArray.append(
                LHCopyFilesProgressViewController::targetURLForSource(folder, source));
    }
}

LHCopyFilesProgressViewController::~LHCopyFilesProgressViewController()
{
    delete m_view.data();
}

QWidget *LHCopyFilesProgressViewController::view()
{
    if (!m_view) {
        m_view = new QWidget;
        m_view->setFixedHeight(preferredContentSize().height());
        m_view->resize(preferredContentSize());
        m_view->setMinimumWidth(preferredContentSize().width());
        viewDidLoad();
    }
    return m_view;
}

QLabel *LHCopyFilesProgressViewController::titleLabel() const
{
    return _titleLabel;
}

QProgressBar *LHCopyFilesProgressViewController::progressIndicator() const
{
    return _progressIndicator;
}

QToolButton *LHCopyFilesProgressViewController::stopButton() const
{
    return _stopButton;
}

QLabel *LHCopyFilesProgressViewController::subtitleLabel() const
{
    return _subtitleLabel;
}

void LHCopyFilesProgressViewController::viewDidLoad()
{
    QWidget *view = m_view;
    auto *icon = new QLabel(view);
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("edit-copy"),
                                     view->style()->standardIcon(QStyle::SP_FileIcon))
                        .pixmap(32, 32));
    icon->setGeometry(16, 18, 32, 32);

    const int textWidth = view->width() - ProgressIndicatorX - RightMargin;
    _titleLabel = new QLabel(view);
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setGeometry(ProgressIndicatorX, 6, textWidth, 18);

    _progressIndicator = new QProgressBar(view);
    _progressIndicator->setTextVisible(false);

    _stopButton = new QToolButton(view);
    _stopButton->setAutoRaise(true);
    _stopButton->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                          view->style()->standardIcon(QStyle::SP_BrowserStop)));
    _stopButton->setToolTip(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    _stopButton->setAccessibleName(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    _stopButton->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: %1px; }").arg(StopButtonSize / 2));
    connect(_stopButton, &QToolButton::clicked, this, [this] { stopButtonAction(); });

    _subtitleLabel = new QLabel(view);
    _subtitleLabel->setTextFormat(Qt::PlainText);
    QFont small = _subtitleLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _subtitleLabel->setFont(small);
    _subtitleLabel->setGeometry(ProgressIndicatorX, view->height() - ProgressIndicatorBottomMargin,
                                textWidth, 18);

    view->installEventFilter(this);
    placeProgressIndicator();

    _moveFileSound = lhfmk_moveFileSound();

    const QList<QUrl> sources =
        _waitingInfoObject ? _waitingInfoObject->sourceURLsToCopy() : QList<QUrl>();
    if (sources.size() == 1) {
        _titleLabel->setText(
            rowTextWithArgument("Preparing to Copy: %@", rowItemName(sources.first())));
    } else {
        QString title = LHFMAK_LocalizedString(QStringLiteral("Preparing to Copy %li Files"));
        title.replace(QLatin1String("%li"), QLocale().toString(sources.size()));
        _titleLabel->setText(title);
    }
    _subtitleLabel->setText(LHFMAK_LocalizedString(QStringLiteral("Preparing…")));
    // Indeterminate (animated) while the row waits; start() makes it determinate.
    _progressIndicator->setRange(0, 0);
    if (_copyOperationInProgress) {
        _progressIndicator->setRange(0, 1000);
        _stopButton->hide();
    }
}

bool LHCopyFilesProgressViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        placeProgressIndicator();
    return QObject::eventFilter(watched, event);
}

void LHCopyFilesProgressViewController::placeProgressIndicator()
{
    if (!m_view)
        return;
    const int width = m_view->width();
    const int barY = m_view->height() - ProgressIndicatorBottomMargin - ProgressIndicatorHeight;
    const int barWidth = width - ProgressIndicatorX - RightMargin - StopButtonSize - 8;
    _progressIndicator->setGeometry(ProgressIndicatorX, barY, barWidth, ProgressIndicatorHeight);
    _stopButton->setGeometry(width - RightMargin - StopButtonSize, barY, StopButtonSize,
                             StopButtonSize);
}

void LHCopyFilesProgressViewController::start()
{
    view();
    _progressIndicator->setRange(0, 1000);
    _progressIndicator->setValue(0);
    if (_waitingInfoObject) {
        copyFileAtURLsToDirectory(_waitingInfoObject->sourceURLsToCopy(),
                                  _waitingInfoObject->destinationDirectory());
    }
}

void LHCopyFilesProgressViewController::copyFileAtURLsToDirectory(const QList<QUrl> &sourceURLs,
                                                                  const QUrl &destinationDirectory)
{
    if (_copyOperationInProgress || m_finished)
        return;
    view();
    _stopButton->hide();
    _copyOperationInProgress = true;
    _shouldPlayMoveFileSoundOnCompletion = true;
    m_folderName = rowItemName(destinationDirectory);
    m_reportNextBegin = true;
    m_itemStart.reset();
    _fileManager = new LHFileManager(this);
    _fileManager->setFilesCopyDelegate(this);
    _fileManager->copyItemsOnBackgroundThreadAtURLs(
        sourceURLs, destinationDirectory,
        [this](bool *stop, qint64 filesLeft, const QUrl &source, const QUrl &destination,
               double group,
               double item) { groupProgress(stop, filesLeft, source, destination, group, item); },
        [this](const QUrl &source, const platform::Error &error,
               LHFileManager::AnswerBlock answer) { handleError(source, error, answer); });
}

void LHCopyFilesProgressViewController::groupProgress(bool *stop, qint64 filesLeft,
                                                      const QUrl &source, const QUrl &destination,
                                                      double groupProgress, double itemProgress)
{
    if (m_reportNextBegin) {
        m_reportNextBegin = false;
        if (!destination.isEmpty()) {
            platform::mainQueue().async(this, [this, destination] {
                m_itemStart.emplace();
                m_itemStart->start();
                if (_stopButton)
                    _stopButton->show();
                if (_delegate)
                    _delegate->copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
                        this, destination);
            });
        }
    }
    if (_stopCopying) {
        if (stop)
            *stop = true;
        _stopCopying = false;
        _shouldPlayMoveFileSoundOnCompletion = false;
    }
    platform::mainQueue().async(this, [this, filesLeft, source, groupProgress, itemProgress] {
        updateTitleLabelWithNumberOfFilesLeftToBeCopied(quint64(qMax<qint64>(filesLeft, 0)),
                                                        m_folderName);
        if (_progressIndicator)
            _progressIndicator->setValue(int(qBound(0.0, groupProgress, 1.0) * 1000));
        updateSubtitleLabelWithDisplayNameOfCurrentFile(rowItemName(source), itemProgress);
    });
    if (groupProgress >= 1) {
        platform::mainQueue().async(this, [this, source, destination] {
            itemEnded(source, destination);
            tellDelegateWeFinishedCopyingAndPlayMoveFileSoundIfWeShould();
        });
    } else if (itemProgress >= 1) {
        platform::mainQueue().async(
            this, [this, source, destination] { itemEnded(source, destination); });
        if (filesLeft > 0)
            m_reportNextBegin = true;
    }
}

void LHCopyFilesProgressViewController::itemEnded(const QUrl &source, const QUrl &destination)
{
    if (_waitingInfoObject)
        _urlsBeingCopiedTargetDestinationArray.removeOne(
            LHCopyFilesProgressViewController::targetURLForSource(
                _waitingInfoObject->destinationDirectory(), source));
    if (destination.isEmpty())
        return;
    double seconds = 0;
    if (m_itemStart) {
        seconds = double(m_itemStart->nsecsElapsed()) / 1e9;
        m_itemStart.reset();
    }
    if (_groupCopyFilesUndoAction) {
        auto record = std::make_shared<LHFileManagementUndoActionCopy>(source, destination, false);
        if (!_groupCopyFilesUndoAction->containsCopyAction(record)) {
            const auto state = _fileManager
                ? _fileManager->finishedCopyStateForDestination(destination)
                : CopyFileInBackgroundFileManager::FinishedCopyState();
            if (state.isValid()) {
                record->setCopiedItemIdentityAndModificationTime(state.identity,
                                                                 state.modificationTime);
                record->setCopyFinishedTime(state.finishedAt);
            } else {
                record->recordCopiedItemState();
                record->setCopyFinishedTime(
                    platform::FileTime(std::chrono::system_clock::now().time_since_epoch()));
            }
            _groupCopyFilesUndoAction->insertPromisedCopyAction(record);
        }
    }
    if (_delegate)
        _delegate->copyFilesProgressViewControllerDidCopyFileToDestination(this, destination,
                                                                           source, seconds);
}

void LHCopyFilesProgressViewController::
    tellDelegateWeFinishedCopyingAndPlayMoveFileSoundIfWeShould()
{
    if (m_finished)
        return;
    if (_shouldPlayMoveFileSoundOnCompletion)
        _moveFileSound.play();
    finish();
    _urlsBeingCopiedTargetDestinationArray.clear();
}

// The one end of every job: the promise holds what was copied, failures are told, the window
// hears of it once.
void LHCopyFilesProgressViewController::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (_groupCopyFilesUndoAction)
        _groupCopyFilesUndoAction->turnPromiseIntoReal();
    presentFailures();
    if (_delegate)
        _delegate->copyFilesProgessViewControllerDidFinish(this);
}

void LHCopyFilesProgressViewController::presentFailures()
{
    if (m_failures.isEmpty())
        return;
    QStringList lines;
    for (const auto &[name, reason] : std::as_const(m_failures))
        lines.append(name + QStringLiteral(": ") + reason);
    m_failures.clear();
    platform::Alert alert;
    alert.setMessageText(LHFMAK_LocalizedString(QStringLiteral("Some items could not be copied.")));
    lhfmk_setPotentiallyLongInformativeText(alert, lines.join(QLatin1Char('\n')));
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("OK")));
    // The window may close with this row, so the alert stands on its own.
    alert.beginSheetModalForWindow(nullptr, {});
}

void LHCopyFilesProgressViewController::stopButtonAction()
{
    if (m_finished)
        return;
    if (!_copyOperationInProgress) {
        finish();
        return;
    }
    _stopCopying = true;
}

void LHCopyFilesProgressViewController::fileMangerAbortedCopyOperation(LHFileManager *)
{
    platform::mainQueue().async(this, [this] { finish(); });
}

void LHCopyFilesProgressViewController::handleError(const QUrl &source,
                                                    const platform::Error &error,
                                                    const LHFileManager::AnswerBlock &answer)
{
    const bool clash = error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError);
    const QUrl folder = _waitingInfoObject ? _waitingInfoObject->destinationDirectory() : QUrl();
    if (clash && platform::parentPath(rowLocalPath(source)) == rowLocalPath(folder)) {
        // A duplicate in the item's own folder: keep both without asking.
        answer(2);
        return;
    }
    if (!clash) {
        _shouldPlayMoveFileSoundOnCompletion = false;
        m_failures.append({rowItemName(source), rowFailureReason(error)});
        answer(0);
        return;
    }
    QWidget *window = m_view ? m_view->window() : nullptr;
    const bool isKey = window && window->isVisible() && window->isActiveWindow();
    platform::beep();
    platform::Alert alert;
    alert.setMessageText(
        rowTextWithArgument("A file named %@ already exists in this location. Do you want "
                            "to replace it with the newer file you are copying?",
                            rowItemName(source)));
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Replace")));
    QPointer<LHCopyFilesProgressViewController> self(this);
    alert.beginSheetModalForWindow(isKey ? window : nullptr, [self, answer](int response) {
        if (response == platform::Alert::SecondButtonReturn) {
            answer(1);
            return;
        }
        // Stop ends the whole job once the group copier hears of it; what was copied stays.
        if (self) {
            self->_stopCopying = true;
            self->_shouldPlayMoveFileSoundOnCompletion = false;
        }
        answer(0);
    });
}

void LHCopyFilesProgressViewController::updateTitleLabelWithNumberOfFilesLeftToBeCopied(
    quint64 count, const QString &folderName)
{
    if (!_titleLabel)
        return;
    QString title;
    if (count == 1) {
        title = rowTextWithArgument("Copying 1 file to %@", folderName);
    } else {
        title = LHFMAK_LocalizedString(QStringLiteral("Copying %li files to %@"));
        title.replace(QLatin1String("%li"), QLocale().toString(count));
        const qsizetype at = title.indexOf(QLatin1String("%@"));
        if (at >= 0)
            title.replace(at, 2, folderName);
    }
    _titleLabel->setText(title);
}

void LHCopyFilesProgressViewController::updateSubtitleLabelWithDisplayNameOfCurrentFile(
    const QString &fileName, double fraction)
{
    if (!_subtitleLabel)
        return;
    const QLocale locale;
    const QString percent = locale.toString(fraction * 100, 'f', 0) + locale.percent();
    QString text = LHFMAK_LocalizedString(QStringLiteral("%@ Copying %@"));
    qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0) {
        text.replace(at, 2, percent);
        at = text.indexOf(QLatin1String("%@"), at + percent.size());
        if (at >= 0)
            text.replace(at, 2, fileName);
    }
    _subtitleLabel->setText(text);
}
