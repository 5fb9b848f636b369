// The order of a folder's items under an arrange policy (1-7 ascending by name, date modified,
// date created, date last opened, kind, size, date added; 21-27 the same keys descending).
// Items are compared on keys taken once per item (a sort reads the disk once per item, never
// while it compares), with a tie-break on a hash of the URL that is the same in every run and
// then on the URL itself, so that the order is total and the same every time.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class LHFileItemOrderedSet;
class LHFileURLImageBrowserItem;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHArrangeFilesComparator
{
public:
    enum class Key { Name, DateModified, DateCreated, DateLastOpened, Kind, Size, DateAdded };

    // What one item is compared by. The views point into the item's URL key, so a key is valid
    // while its item lives.
    struct SortKey
    {
        const LHFileURLImageBrowserItem *item = nullptr;
        QStringView text; // the title (name order) or the extension (kind order)
        QStringView url; // the URL key, the last tie-break
        qint64 value = 0; // a date (dates) or the size (size order)
        quint64 hash = 0;
        bool hasText = false;
        bool hasValue = false;
        bool isLocal = true;
        bool isFolderNotPackage = false;
        // The start of the title in a form whose byte order is compareNames' order, big-endian
        // and zero-padded (see addNamePrefix): a bulk sort settles most comparisons on it
        // without reading titles that lie all over memory.
        quint64 namePrefix[2] = {0, 0};
        quint8 namePrefixLength = 0; // bytes taken; 0 when there is none
        bool namePrefixIsWhole = false; // the title's whole form fits
    };

    // Null for 0 and for every number that names no policy.
    static std::optional<LHArrangeFilesComparator> forPolicy(qint64 policy, bool keepFoldersOnTop);
    // The order whose answer does not depend on file metadata: none, name and kind.
    static bool doesPolicyRequireResortWhenMetadataChanges(qint64 policy);

    qint64 policy() const { return m_policy; }
    Key key() const { return m_key; }
    bool isAscending() const { return m_ascending; }
    bool keepsFoldersOnTop() const { return m_keepFoldersOnTop; }

    // Takes the item's key; dates and sizes come from the shared file facts (may read the disk).
    SortKey sortKeyForItem(const LHFileURLImageBrowserItem &item) const;
    // Adds the name prefix to a key of the name order (nothing for other orders): worth it for
    // keys compared many times, as in a sort.
    void addNamePrefix(SortKey &key) const;
    // -1: `a` goes first; 1: `b` goes first; 0 only for two keys of the same URL.
    int compareKeys(const SortKey &a, const SortKey &b) const;
    int compare(const LHFileURLImageBrowserItem &a, const LHFileURLImageBrowserItem &b) const;

    // Sorts on keys taken once before the sort.
    void sortItems(QList<std::shared_ptr<LHFileURLImageBrowserItem>> &items) const;
    // Where `item` goes in a set sorted by this comparator (binary search).
    qsizetype insertionIndex(const LHFileItemOrderedSet &set,
                             const LHFileURLImageBrowserItem &item) const;
    // The position of `item` in a set sorted by this comparator; -1 when absent.
    qsizetype indexOfItemInSortedSet(const LHFileItemOrderedSet &set,
                                     const LHFileURLImageBrowserItem &item) const;
    // Places each item where a binary search puts it, as one-by-one placement would, in one pass
    // over the set; items the set already holds are skipped.
    void placeItems(LHFileItemOrderedSet &set,
                    const QList<std::shared_ptr<LHFileURLImageBrowserItem>> &items) const;

    // Brings a copy sorted in the background up to date with the collection it was taken from:
    // what left the collection meanwhile leaves the copy, what arrived is placed in order.
    void reconcileSortedCopy(LHFileItemOrderedSet &sorted, const LHFileItemOrderedSet &live) const;

    // Case-insensitive, with runs of digits compared by their value ("a2" before "a10").
    static int compareNames(QStringView a, QStringView b);
    // The title the name order uses: the last path component of the URL key.
    static QStringView titleOfKey(QStringView urlKey);
    // The extension the kind order uses; empty when the name has none.
    static QStringView extensionOfKey(QStringView urlKey);

private:
    LHArrangeFilesComparator() = default;
    int tieBreak(const SortKey &a, const SortKey &b) const;
    // compareNames' answer for two keys, from their prefixes where they tell.
    static int compareTitles(const SortKey &a, const SortKey &b);
    int directed(int order) const { return m_ascending ? order : -order; }
    qsizetype lowerBound(const LHFileItemOrderedSet &set, const SortKey &key) const;

    qint64 m_policy = 0;
    Key m_key = Key::Name;
    bool m_ascending = true;
    bool m_keepFoldersOnTop = false;
};
