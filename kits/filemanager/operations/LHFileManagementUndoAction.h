// The record an undoable file operation is registered with: what went where, what the Edit menu
// calls the step, and whether the disk still looks as the operation left it. Subclasses cover
// each kind of operation; promises are records registered empty when a background job starts and
// filled when it ends.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

// The monotonic clock that promise ages are measured on, so that setting the wall clock neither
// expires nor revives a promise. Tests replace it to step time by hand.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHUndoPromiseClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static TimePoint now();
    // A null function goes back to the steady clock.
    static void setNowFunctionForTesting(std::function<TimePoint()> now);
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoAction
    : public std::enable_shared_from_this<LHFileManagementUndoAction>
{
public:
    LHFileManagementUndoAction(const QUrl &sourceURL, const QUrl &destinationURL,
                               bool isPlaceHolder);
    virtual ~LHFileManagementUndoAction();
    LHFileManagementUndoAction(const LHFileManagementUndoAction &) = delete;
    LHFileManagementUndoAction &operator=(const LHFileManagementUndoAction &) = delete;

    bool isDeadPlaceholderAction() const { return _isDeadPlaceholderAction; }
    QUrl sourceURL() const { return _sourceURL; }
    QUrl destinationURL() const { return _destinationURL; }
    void setDestinationURL(const QUrl &url) { _destinationURL = url; }

    // Titles are plain text and may carry file names; menus that show them escape "&" (the
    // Edit menu's own check doubles it).
    virtual QString actionName() const;
    static QString classActionName();
    virtual qint64 actionType() const;
    virtual bool isActionValid() const;
    virtual std::shared_ptr<LHFileManagementUndoAction> reverseAction();
    // Itself when already a dead placeholder, else a dead record of its own class with the
    // same source and destination.
    std::shared_ptr<LHFileManagementUndoAction> placeHolderVersion();
    virtual bool isPromise() const;
    virtual bool didPromiseExpire() const;

    // Value equality where a record class defines one, identity otherwise.
    virtual bool isEqual(const LHFileManagementUndoAction &other) const;
    virtual size_t hash() const;
    virtual QString description() const;

    // How long an unfilled move, trash or new-folder-with-selection promise may wait.
    static constexpr std::chrono::seconds PromiseLifetime {5};
    // Groups bigger than this are taken as valid without looking at the disk, so menu
    // validation stays quick.
    static constexpr qsizetype MaximumTestedGroupCount = 4000;

protected:
    virtual std::shared_ptr<LHFileManagementUndoAction>
    makePlaceholder(const QUrl &sourceURL, const QUrl &destinationURL) const;

private:
    bool _isDeadPlaceholderAction = false;
    QUrl _sourceURL;
    QUrl _destinationURL;
};

using LHFileManagementUndoActionPtr = std::shared_ptr<LHFileManagementUndoAction>;

inline bool operator==(const LHFileManagementUndoAction &a, const LHFileManagementUndoAction &b)
{
    return a.isEqual(b);
}

inline size_t qHash(const LHFileManagementUndoAction &action, size_t seed = 0)
{
    return qHashMulti(seed, action.hash());
}

// For hashed containers of shared records compared by value (std::unordered_set, QHash keyed by
// a wrapper).
struct LHFileManagementUndoActionHash
{
    size_t operator()(const std::shared_ptr<const LHFileManagementUndoAction> &action) const
    {
        return action ? action->hash() : 0;
    }
};

struct LHFileManagementUndoActionEqual
{
    bool operator()(const std::shared_ptr<const LHFileManagementUndoAction> &a,
                    const std::shared_ptr<const LHFileManagementUndoAction> &b) const
    {
        if (!a || !b)
            return a == b;
        return a->isEqual(*b);
    }
};

// Stands for a step registered by other code in the same window (typing in a field): always
// valid, so validation never blocks it.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHUndoActionAlwaysValidate
    : public LHFileManagementUndoAction
{
public:
    LHUndoActionAlwaysValidate();
    LHUndoActionAlwaysValidate(const QUrl &sourceURL, const QUrl &destinationURL,
                               bool isPlaceHolder);

    qint64 actionType() const override { return 0; }
    bool isActionValid() const override { return true; }

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;
};
