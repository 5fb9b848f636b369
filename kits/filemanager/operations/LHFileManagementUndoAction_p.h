// Disk tests and title helpers shared by the undo record classes.
#pragma once

#include "LHFileManagementUndoAction.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

namespace lhfmk_undo {
// The local path of a file URL, without a trailing slash; empty when the URL has none.
QString pathOf(const QUrl &url);
// Whether something is at the URL's path right now (links not followed); NO without a path.
bool itemExists(const QUrl &url);
// The last path component of the URL's path, empty when there is none.
QString lastPathComponent(const QUrl &url);
QString yesNo(bool value);
// Looks a title up and puts a count or a name in its one placeholder.
QString localizedWithCount(const char *key, qint64 count);
QString localizedWithName(const char *key, const QString &name);
QString localized(const char *key);
// Whether a promise made at `made` has waited its lifetime out by the promise clock.
bool hasPromiseLifetimePassed(const std::optional<LHUndoPromiseClock::TimePoint> &made);

// Record lists compare and hash element by element, by value.
template<typename List>
inline bool listsEqual(const List &a, const List &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (!a[i] || !b[i] || !a[i]->isEqual(*b[i]))
            return false;
    }
    return true;
}

template<typename List>
inline size_t listHash(const List &list)
{
    size_t seed = 0;
    for (const auto &action : list)
        seed = qHashMulti(seed, action ? action->hash() : size_t(0));
    return seed;
}
} // namespace lhfmk_undo
