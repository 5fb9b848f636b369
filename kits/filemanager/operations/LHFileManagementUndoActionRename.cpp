/*
 * Keeps undo records of renames and moves, as a single record, as a group and as a promise of a
 * group. A record also holds whether the file's extension is hidden, looked up at its source or
 * handed in by the maker. A group has two lists: all records, which give the title, the equality
 * and the hash, and the top-level ones, which decide whether it is valid. Its reverse is built
 * from both lists and stored, or set beforehand from ready-made record reverses. A promise has to
 * get its records before the first reverseAction, or an empty reverse is stored.
 */
#include "LHFileManagementUndoActionRename.h"

#include <QHash>

#include "LHFileManagementUndoAction_p.h"
#include "platform/files/FileFacts.h"

using namespace lhfmk_undo;

// Keys for the context hints of a group, to be used with setContextHintValueForKey and its
// companions. The two texts must differ, because both hints share one dictionary.
const QString LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey =
    QStringLiteral("LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey");
const QString LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey =
    QStringLiteral("LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey");

// Rename record

std::shared_ptr<LHFileManagementUndoActionRename>
LHFileManagementUndoActionRename::renameActionWithSourceURL(const QUrl &sourceURL,
                                                            const QUrl &destinationURL)
{
    return std::make_shared<LHFileManagementUndoActionRename>(sourceURL, destinationURL);
}

LHFileManagementUndoActionRename::LHFileManagementUndoActionRename(const QUrl &sourceURL,
                                                                   const QUrl &destinationURL)
    : LHFileManagementUndoActionRename(sourceURL, destinationURL, false)
{ }

LHFileManagementUndoActionRename::LHFileManagementUndoActionRename(const QUrl &sourceURL,
                                                                   const QUrl &destinationURL,
                                                                   bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{
    // The flag is looked up at the source, so a record has to be made while the item is at
    // sourceURL. Without a path there is no lookup and the flag is false.
    const QString path = pathOf(sourceURL);
    _shouldHideFileExtension = !path.isEmpty() && platform::FileFacts::hasHiddenExtension(path);
}

// Takes the flag as given and doesn't look at the file, for callers that know it already.
LHFileManagementUndoActionRename::LHFileManagementUndoActionRename(const QUrl &sourceURL,
                                                                   const QUrl &destinationURL,
                                                                   bool isPlaceHolder,
                                                                   bool shouldHideFileExtension)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
    , _shouldHideFileExtension(shouldHideFileExtension)
{ }

std::shared_ptr<LHFileManagementUndoActionRename>
LHFileManagementUndoActionRename::reverseActionOfMovedItem() const
{
    // Unlike reverseAction, this hands on the flag of this record instead of looking it up again.
    // A record /a/x to /b/x with the flag true gives /b/x to /a/x, also true.
    return std::make_shared<LHFileManagementUndoActionRename>(destinationURL(), sourceURL(), false,
                                                              _shouldHideFileExtension);
}

QString LHFileManagementUndoActionRename::actionName() const
{
    return classActionName();
}

QString LHFileManagementUndoActionRename::classActionName()
{
    return localized("Rename");
}

bool LHFileManagementUndoActionRename::isActionValid() const
{
    // After a rename of /a/x to /a/y, the step can be undone while /a/y exists.
    if (isDeadPlaceholderAction() || !itemExists(destinationURL()))
        return false;
    // The old name must be known and free, or the item couldn't go back to it.
    return !pathOf(sourceURL()).isEmpty() && !itemExists(sourceURL());
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionRename::reverseAction()
{
    // Goes through the constructor that looks up the flag. The reverse's source is this record's
    // destination, so call it when the item has arrived there.
    return renameActionWithSourceURL(destinationURL(), sourceURL());
}

bool LHFileManagementUndoActionRename::isEqual(const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *rename = dynamic_cast<const LHFileManagementUndoActionRename *>(&other);
    // The extension flag counts here: two records with the same URLs but different flags are
    // unequal.
    return rename && rename->sourceURL() == sourceURL() &&
        rename->destinationURL() == destinationURL() &&
        rename->shouldHideFileExtension() == shouldHideFileExtension();
}

size_t LHFileManagementUndoActionRename::hash() const
{
    // Uses the same three values as isEqual, so equal records have equal hashes.
    return qHash(sourceURL().toString() + QLatin1Char(' ') + destinationURL().toString() +
                 QLatin1Char(' ') + yesNo(shouldHideFileExtension()));
}

QString LHFileManagementUndoActionRename::description() const
{
    // All four values go into one arg call, which fills the markers in a single pass. With chained
    // calls, a "%2" inside a file name could be taken for a marker.
    return QStringLiteral("%1 action destination: %2\nSource: %3\nHide File Extension: %4")
        .arg(actionName(), destinationURL().toString(), sourceURL().toString(),
             yesNo(shouldHideFileExtension()));
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionRename::makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const
{
    // This constructor looks up the extension flag too, if the source URL has a path.
    return std::make_shared<LHFileManagementUndoActionRename>(sourceURL, destinationURL, true);
}

// Rename group

LHFileManagementUndoActionRenameFilesGroup::LHFileManagementUndoActionRenameFilesGroup(
    const LHFileManagementUndoActionRenameList &actions,
    const LHFileManagementUndoActionRenameList &topLevel, bool usesMoveActionTitle)
    : LHFileManagementUndoActionRenameFilesGroup(actions, false, topLevel, usesMoveActionTitle)
{ }

// The group's own URLs stay empty, since the places are in the records. The top-level list is
// meant to be a part of the full list, holding the same record objects; nothing here checks that.
LHFileManagementUndoActionRenameFilesGroup::LHFileManagementUndoActionRenameFilesGroup(
    const LHFileManagementUndoActionRenameList &actions, bool isPlaceholder,
    const LHFileManagementUndoActionRenameList &topLevel, bool usesMoveActionTitle)
    : LHFileManagementUndoAction(QUrl(), QUrl(), isPlaceholder)
    , _usesMoveActionTitle(usesMoveActionTitle)
    , _groupRenameFileActions(actions)
    , _topLevelGroupRenameFileActions(topLevel)
{ }

// Both lists stay empty, so the group isn't valid.
LHFileManagementUndoActionRenameFilesGroup::LHFileManagementUndoActionRenameFilesGroup(
    const QUrl &sourceURL, const QUrl &destinationURL, bool isPlaceHolder)
    : LHFileManagementUndoAction(sourceURL, destinationURL, isPlaceHolder)
{ }

bool LHFileManagementUndoActionRenameFilesGroup::areAllActionsTopLevel() const
{
    // Compares sizes, which is enough as long as the top-level records are a part of all records.
    // Five records with two top-level ones give false; two empty lists give true.
    return _groupRenameFileActions.size() == _topLevelGroupRenameFileActions.size();
}

void LHFileManagementUndoActionRenameFilesGroup::setContextHintValueForKey(const QVariant &value,
                                                                           const QString &key)
{
    // The dictionary is made with the first hint, so a group without hints carries none.
    if (!_userInfoBackingDict)
        _userInfoBackingDict.emplace();
    _userInfoBackingDict->insert(key, value);
}

QVariant
LHFileManagementUndoActionRenameFilesGroup::getContextHintValueForKey(const QString &key) const
{
    // An invalid QVariant is the answer both when no hint was set at all and when just this key is
    // missing.
    return _userInfoBackingDict ? _userInfoBackingDict->value(key) : QVariant();
}

void LHFileManagementUndoActionRenameFilesGroup::removeContextHintValueForKey(const QString &key)
{
    if (_userInfoBackingDict)
        _userInfoBackingDict->remove(key);
}

void LHFileManagementUndoActionRenameFilesGroup::clearAllContextValues()
{
    // Empties the dictionary but keeps it, so hints can be set again right after.
    if (_userInfoBackingDict)
        _userInfoBackingDict->clear();
}

QString LHFileManagementUndoActionRenameFilesGroup::actionName() const
{
    return groupActionName();
}

// Makes the title from the records. It is separate from actionName so that the promise, which
// overrides actionName, can still ask for this title.
QString LHFileManagementUndoActionRenameFilesGroup::groupActionName() const
{
    const qsizetype count = _groupRenameFileActions.size();
    if (_usesMoveActionTitle) {
        if (count > 1)
            return localizedWithCount("Move %li Items...", count);
        // One move is named after its source: /a/x.txt gives "Move x.txt". A null record or a
        // source without a last component falls through to the plain "Move".
        if (count == 1) {
            const QString name = _groupRenameFileActions.first()
                ? lastPathComponent(_groupRenameFileActions.first()->sourceURL())
                : QString();
            if (!name.isEmpty())
                return localizedWithName("Move %@", name);
        }
        return actionNameMoveMode();
    }
    // Without move titles, no records give the class name, one record gives its own name, and two
    // or more give the counted title.
    if (count < 2) {
        if (count == 1 && _groupRenameFileActions.first())
            return _groupRenameFileActions.first()->actionName();
        return classActionName();
    }
    return localizedWithCount("Rename %li Items...", count);
}

QString LHFileManagementUndoActionRenameFilesGroup::classActionName()
{
    return localized("Rename");
}

QString LHFileManagementUndoActionRenameFilesGroup::actionNameMoveMode()
{
    return localized("Move");
}

bool LHFileManagementUndoActionRenameFilesGroup::isActionValid() const
{
    // An empty group isn't valid, unlike an empty trash group, which passes.
    if (isDeadPlaceholderAction() || _groupRenameFileActions.isEmpty())
        return false;
    // The limit goes by the top-level records: a group of thousands of records with three
    // top-level ones still has those three tested. Above the limit the group counts as valid
    // without any test.
    if (_topLevelGroupRenameFileActions.size() > MaximumTestedGroupCount)
        return true;
    // The records below the top level aren't tested, which keeps the cost down when a group lists
    // many of them.
    for (const auto &action : _topLevelGroupRenameFileActions) {
        if (!action || !action->isActionValid())
            return false;
    }
    return true;
}

// The reverse of each record, made once per record: a record that is also among the top-level
// ones gets the same reverse there (each reverse reads its file's flag from the disk).
static LHFileManagementUndoActionRenameList reversesOf(
    const LHFileManagementUndoActionRenameList &actions,
    QHash<const LHFileManagementUndoActionRename *, LHFileManagementUndoActionRenamePtr> *made)
{
    LHFileManagementUndoActionRenameList reverses;
    reverses.reserve(actions.size());
    for (const auto &action : actions) {
        if (!action)
            continue;
        // The subscript adds a null entry for a record not seen before, and writing through the
        // reference fills it. Nothing else is added to the hash while the reference is in use,
        // which keeps it valid. The raw pointers work as keys because the lists keep the records
        // alive.
        auto &reverse = (*made)[action.get()];
        if (!reverse)
            reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(
                action->reverseAction());
        // A record without a usable reverse is left out, so the result can be shorter than the
        // list that came in.
        if (reverse)
            reverses.append(reverse);
    }
    return reverses;
}

LHFileManagementUndoActionPtr LHFileManagementUndoActionRenameFilesGroup::reverseAction()
{
    if (!_cachedReverseAction) {
        // One hash serves both calls below. With a hash for each, a top-level record would get a
        // second reverse object, and its flag would be looked up twice.
        QHash<const LHFileManagementUndoActionRename *, LHFileManagementUndoActionRenamePtr> made;
        made.reserve(_groupRenameFileActions.size());
        auto reverses = reversesOf(_groupRenameFileActions, &made);
        auto topLevelReverses = reversesOf(_topLevelGroupRenameFileActions, &made);
        // A plain group, also when this object is a promise. It keeps the title mode, but the
        // context hints aren't copied to it.
        _cachedReverseAction = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
            reverses, topLevelReverses, _usesMoveActionTitle);
    }
    return _cachedReverseAction;
}

void LHFileManagementUndoActionRenameFilesGroup::setReverseFromRecordReverses(
    const LHFileManagementUndoActionRenameList &reverses)
{
    QHash<const LHFileManagementUndoActionRename *, LHFileManagementUndoActionRenamePtr> made;
    made.reserve(_groupRenameFileActions.size());
    // Pairs records and reverses by position, so the reverses have to be in the order of the full
    // list, with a place for null records too. With three records and two reverses, the third
    // record stays unpaired and reversesOf makes its reverse through reverseAction. A null reverse
    // is made up for in the same way.
    for (qsizetype i = 0; i < _groupRenameFileActions.size() && i < reverses.size(); ++i) {
        if (_groupRenameFileActions.at(i))
            made.insert(_groupRenameFileActions.at(i).get(), reverses.at(i));
    }
    auto all = reversesOf(_groupRenameFileActions, &made);
    auto topLevel = reversesOf(_topLevelGroupRenameFileActions, &made);
    // Replaces a reverse stored earlier, and later reverseAction calls answer this one.
    _cachedReverseAction = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        all, topLevel, _usesMoveActionTitle);
}

bool LHFileManagementUndoActionRenameFilesGroup::isEqual(
    const LHFileManagementUndoAction &other) const
{
    if (this == &other)
        return true;
    const auto *group = dynamic_cast<const LHFileManagementUndoActionRenameFilesGroup *>(&other);
    // The top-level list and the title mode aren't compared: two groups with the same records in
    // the full list are equal when their placeholder states match.
    return group && group->isDeadPlaceholderAction() == isDeadPlaceholderAction() &&
        listsEqual(group->_groupRenameFileActions, _groupRenameFileActions);
}

size_t LHFileManagementUndoActionRenameFilesGroup::hash() const
{
    // Uses the full list that isEqual compares, so equal groups hash alike.
    return listHash(_groupRenameFileActions);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionRenameFilesGroup::makePlaceholder(const QUrl &sourceURL,
                                                            const QUrl &destinationURL) const
{
    return std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(sourceURL, destinationURL,
                                                                        true);
}

// Rename-group promise

std::shared_ptr<LHFileManagementUndoActionRenameFilesGroupPromise>
LHFileManagementUndoActionRenameFilesGroupPromise::makePromiseWithPromiseCount(
    quint64 promiseCount, bool usesMoveActionTitle, const QString &nameOfPromisedMoveFile)
{
    return std::make_shared<LHFileManagementUndoActionRenameFilesGroupPromise>(
        promiseCount, usesMoveActionTitle, nameOfPromisedMoveFile);
}

std::shared_ptr<LHFileManagementUndoActionRenameFilesGroupPromise>
LHFileManagementUndoActionRenameFilesGroupPromise::
    makePromiseWithPromiseCountNameOfPromisedMoveFile(quint64 promiseCount,
                                                      const QString &nameOfPromisedMoveFile)
{
    // A name for the promised file makes sense for a move title alone, so this form turns that
    // title on.
    return makePromiseWithPromiseCount(promiseCount, true, nameOfPromisedMoveFile);
}

// Both lists start empty; the count and the name serve for the title until the records arrive, and
// the date starts the promise's lifetime.
LHFileManagementUndoActionRenameFilesGroupPromise::
    LHFileManagementUndoActionRenameFilesGroupPromise(quint64 promiseCount,
                                                      bool usesMoveActionTitle,
                                                      const QString &nameOfPromisedMoveFile)
    : LHFileManagementUndoActionRenameFilesGroup(LHFileManagementUndoActionRenameList(),
                                                 LHFileManagementUndoActionRenameList(),
                                                 usesMoveActionTitle)
    , _promiseCount(promiseCount)
    , _nameOfPromisedMoveFile(nameOfPromisedMoveFile)
    , _promisedMadeDate(LHUndoPromiseClock::now())
{ }

// Sets no count, name or date, and the object still counts as a promise.
LHFileManagementUndoActionRenameFilesGroupPromise::
    LHFileManagementUndoActionRenameFilesGroupPromise(const QUrl &sourceURL,
                                                      const QUrl &destinationURL,
                                                      bool isPlaceHolder)
    : LHFileManagementUndoActionRenameFilesGroup(sourceURL, destinationURL, isPlaceHolder)
{ }

void LHFileManagementUndoActionRenameFilesGroupPromise::turnPromiseIntoRealWithGroupRenameActions(
    const LHFileManagementUndoActionRenameList &actions,
    const LHFileManagementUndoActionRenameList &topLevel)
{
    // Ends the promise state, after which title and validity come from the records. A reverse
    // stored before this call isn't reset.
    _hasBeenTurnedIntoReal = true;
    setGroupRenameFileActions(actions);
    setTopLevelGroupRenameFileActions(topLevel);
}

void LHFileManagementUndoActionRenameFilesGroupPromise::turnPromiseIntoRealWithGroupRenameActions(
    const LHFileManagementUndoActionRenameList &actions,
    const LHFileManagementUndoActionRenameList &topLevel,
    const LHFileManagementUndoActionRenameList &reverses)
{
    // The records have to be in place before the reverses are paired with them. In the other order
    // a new promise would pair against its empty list and store an empty reverse.
    turnPromiseIntoRealWithGroupRenameActions(actions, topLevel);
    setReverseFromRecordReverses(reverses);
}

QString LHFileManagementUndoActionRenameFilesGroupPromise::actionName() const
{
    // The promised count matters just for an unfilled move. An unfilled rename promise for five
    // items is titled "Rename", since its list is still empty.
    if (!usesMoveActionTitle() || !isPromise())
        return groupActionName();
    // A promise of three gives "Move 3 Items...". One item with a known name gives "Move" and that
    // name; a count of 0, or one item without a name, gives plain "Move".
    if (_promiseCount > 1)
        return localizedWithCount("Move %li Items...", qint64(_promiseCount));
    if (_promiseCount == 1 && !_nameOfPromisedMoveFile.isEmpty())
        return localizedWithName("Move %@", _nameOfPromisedMoveFile);
    return actionNameMoveMode();
}

bool LHFileManagementUndoActionRenameFilesGroupPromise::isActionValid() const
{
    // An unfilled promise can't be undone, because the places of its items aren't known yet.
    return !isPromise() && LHFileManagementUndoActionRenameFilesGroup::isActionValid();
}

bool LHFileManagementUndoActionRenameFilesGroupPromise::isPromise() const
{
    return !_hasBeenTurnedIntoReal;
}

bool LHFileManagementUndoActionRenameFilesGroupPromise::didPromiseExpire() const
{
    // The age matters while the records are missing; a filled promise answers false whatever its
    // date.
    return isPromise() && hasPromiseLifetimePassed(_promisedMadeDate);
}

LHFileManagementUndoActionPtr
LHFileManagementUndoActionRenameFilesGroupPromise::makePlaceholder(const QUrl &sourceURL,
                                                                   const QUrl &destinationURL) const
{
    // Keeps the promise class for the placeholder, where the group's version would make a plain
    // group.
    return std::make_shared<LHFileManagementUndoActionRenameFilesGroupPromise>(
        sourceURL, destinationURL, true);
}
