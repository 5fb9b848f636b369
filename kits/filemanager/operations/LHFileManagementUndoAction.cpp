/*
 * Supplies the common ground of undo actions: a base action holding a source and a destination,
 * helpers for paths and texts, and the clock by which promises expire. On its own the base action
 * is inert, with no name, no reverse and never valid, so a concrete action has to replace those
 * answers. Placeholders keep the two URLs of an action without its behaviour.
 */
#include "LHFileManagementUndoAction.h"

#include "LHFileManagementUndoAction_p.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"

#include <mutex>

namespace {
std::mutex clockMutex;
// Returns a reference to shared state, so callers must hold clockMutex while they use it.
std::function<LHUndoPromiseClock::TimePoint()> &clockFunction()
{
    static std::function<LHUndoPromiseClock::TimePoint()> function;
    return function;
}
} // namespace

LHUndoPromiseClock::TimePoint LHUndoPromiseClock::now()
{
    // Copied under the lock but called after it is released, so the function may itself use this
    // clock's setter without deadlocking.
    std::function<TimePoint()> function;
    {
        const std::lock_guard lock(clockMutex);
        function = clockFunction();
    }
    return function ? function() : std::chrono::steady_clock::now();
}

// Passing an empty function brings the steady clock back.
void LHUndoPromiseClock::setNowFunctionForTesting(std::function<TimePoint()> now)
{
    const std::lock_guard lock(clockMutex);
    clockFunction() = std::move(now);
}

namespace lhfmk_undo {

QString pathOf(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

// A URL without a local path counts as missing, and the disk is not asked.
bool itemExists(const QUrl &url)
{
    const QString path = pathOf(url);
    return !path.isEmpty() && platform::FileFacts::read(path).exists();
}

QString lastPathComponent(const QUrl &url)
{
    return platform::lastPathComponent(pathOf(url));
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString localized(const char *key)
{
    return LHFMAK_LocalizedString(QString::fromUtf8(key));
}

// Replaces both spellings of the count, so a text may use either: with 3, "%li items" and "%lu
// items" both become "3 items".
QString localizedWithCount(const char *key, qint64 count)
{
    QString text = localized(key);
    text.replace(QLatin1String("%li"), QString::number(count));
    text.replace(QLatin1String("%lu"), QString::number(count));
    return text;
}

QString localizedWithName(const char *key, const QString &name)
{
    QString text = localized(key);
    // Only the first place is filled, by position, so a name that itself contains "%@" goes in
    // unchanged.
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0)
        text.replace(at, 2, name);
    return text;
}

} // namespace lhfmk_undo

LHFileManagementUndoAction::LHFileManagementUndoAction(const QUrl &sourceURL,
                                                       const QUrl &destinationURL,
                                                       bool isPlaceHolder)
    : _isDeadPlaceholderAction(isPlaceHolder)
    , _sourceURL(sourceURL)
    , _destinationURL(destinationURL)
{ }

LHFileManagementUndoAction::~LHFileManagementUndoAction() = default;

QString LHFileManagementUndoAction::actionName() const
{
    return {};
}

QString LHFileManagementUndoAction::classActionName()
{
    return {};
}

qint64 LHFileManagementUndoAction::actionType() const
{
    return 0;
}

bool LHFileManagementUndoAction::isActionValid() const
{
    return false;
}

LHFileManagementUndoActionPtr LHFileManagementUndoAction::reverseAction()
{
    return nullptr;
}

LHFileManagementUndoActionPtr LHFileManagementUndoAction::placeHolderVersion()
{
    // A placeholder is its own placeholder. shared_from_this() requires that the action is already
    // owned by a shared_ptr.
    if (_isDeadPlaceholderAction)
        return shared_from_this();
    return makePlaceholder(_sourceURL, _destinationURL);
}

bool LHFileManagementUndoAction::isPromise() const
{
    return false;
}

// By this default a promise counts as expired from the start; a promise that should live for a
// while has to answer for itself.
bool LHFileManagementUndoAction::didPromiseExpire() const
{
    return isPromise();
}

bool LHFileManagementUndoAction::isEqual(const LHFileManagementUndoAction &other) const
{
    return this == &other;
}

// Built from the address, as isEqual compares addresses, so equal actions have equal hashes.
size_t LHFileManagementUndoAction::hash() const
{
    return std::hash<const void *>()(this);
}

QString LHFileManagementUndoAction::description() const
{
    return actionName();
}

LHFileManagementUndoActionPtr
LHFileManagementUndoAction::makePlaceholder(const QUrl &sourceURL, const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoAction>(sourceURL, destinationURL, true);
}

LHUndoActionAlwaysValidate::LHUndoActionAlwaysValidate()
    : LHFileManagementUndoAction(QUrl(), QUrl(), false)
{ }

LHUndoActionAlwaysValidate::LHUndoActionAlwaysValidate(const QUrl &sourceURL,
                                                       const QUrl &destinationURL,
                                                       bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

LHFileManagementUndoActionPtr
LHUndoActionAlwaysValidate::makePlaceholder(const QUrl &sourceURL, const QUrl &destinationURL) const
{
    return std::make_shared<LHUndoActionAlwaysValidate>(sourceURL, destinationURL, true);
}

// No time recorded means not passed. The limit itself counts as passed: a promise made at t has
// expired at exactly t + PromiseLifetime.
bool lhfmk_undo::hasPromiseLifetimePassed(const std::optional<LHUndoPromiseClock::TimePoint> &made)
{
    return made && LHUndoPromiseClock::now() - *made >= LHFileManagementUndoAction::PromiseLifetime;
}
