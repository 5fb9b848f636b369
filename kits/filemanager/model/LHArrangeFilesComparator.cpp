/*
 * Turns an arrange policy number into an order over items and applies it to plain lists and to
 * sets that are already sorted. Items are first reduced to SortKeys, and compareKeys then decides
 * on the keys alone, going to tieBreak when the main key is equal. Bulk sorting in sortItems also
 * packs the start of each title into two integers, which compareTitles tries before it compares
 * names in full. Insertion, lookup and merging share the binary search in lowerBound, so they need
 * a set sorted by an equal comparator beforehand.
 */
#include "LHArrangeFilesComparator.h"

#include "LHFileItemOrderedSet.h"
#include "LHFileURLImageBrowserItem.h"

#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"

#include <QChar>

#include <algorithm>
#include <bit>

using platform::FileFacts;

namespace {

// The keys of policies 1 to 7; 21 to 27 take the key of the number minus 20.
constexpr LHArrangeFilesComparator::Key PolicyKeys[] = {
    LHArrangeFilesComparator::Key::Name,        LHArrangeFilesComparator::Key::DateModified,
    LHArrangeFilesComparator::Key::DateCreated, LHArrangeFilesComparator::Key::DateLastOpened,
    LHArrangeFilesComparator::Key::Kind,        LHArrangeFilesComparator::Key::Size,
    LHArrangeFilesComparator::Key::DateAdded,
};
constexpr qint64 DescendingOffset = 20;

bool isAsciiDigit(char16_t c)
{
    // Only 0 to 9 count as digits; digits of other scripts are compared as ordinary characters.
    return c >= u'0' && c <= u'9';
}

// The code point at `i` (a surrogate pair read as one), case-folded; advances `i` past it.
char32_t foldedCodePoint(QStringView s, qsizetype &i)
{
    char32_t c = s[i].unicode();
    ++i;
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    if (QChar::isHighSurrogate(c) && i < s.size() && s[i].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), s[i++].unicode());
    // Folding maps one code point to one code point, so a letter is never expanded into several
    // and the index stays in step with the name.
    return QChar::toCaseFolded(c);
}

// The bytes of a name prefix.
constexpr int NamePrefixBytes = 16;

// Appends `c` in UTF-8 (lone surrogates too), whose byte order is the code points' order.
void appendUtf8(char32_t c, unsigned char *out, int &length)
{
    // Writes up to four bytes without checking for room, so the caller must leave that much space
    // after `length`.
    if (c < 0x80) {
        out[length++] = uchar(c);
    } else if (c < 0x800) {
        out[length++] = uchar(0xC0 | (c >> 6));
        out[length++] = uchar(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[length++] = uchar(0xE0 | (c >> 12));
        out[length++] = uchar(0x80 | ((c >> 6) & 0x3F));
        out[length++] = uchar(0x80 | (c & 0x3F));
    } else {
        out[length++] = uchar(0xF0 | (c >> 18));
        out[length++] = uchar(0x80 | ((c >> 12) & 0x3F));
        out[length++] = uchar(0x80 | ((c >> 6) & 0x3F));
        out[length++] = uchar(0x80 | (c & 0x3F));
    }
}

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

std::optional<LHArrangeFilesComparator> LHArrangeFilesComparator::forPolicy(qint64 policy,
                                                                            bool keepFoldersOnTop)
{
    qint64 keyNumber = policy;
    bool ascending = true;
    // Policy 23 becomes key number 3, date created, descending. Policy 20 is not above the offset,
    // stays 20 and is refused by the range check below, as are 8, 28 and negative numbers.
    if (policy > DescendingOffset) {
        keyNumber = policy - DescendingOffset;
        ascending = false;
    }
    if (keyNumber < 1 || keyNumber > qint64(std::size(PolicyKeys)))
        return std::nullopt;
    LHArrangeFilesComparator comparator;
    comparator.m_policy = policy;
    comparator.m_key = PolicyKeys[keyNumber - 1];
    comparator.m_ascending = ascending;
    comparator.m_keepFoldersOnTop = keepFoldersOnTop;
    return comparator;
}

bool LHArrangeFilesComparator::doesPolicyRequireResortWhenMetadataChanges(qint64 policy)
{
    return !(policy == 0 || policy == 1 || policy == 21 || policy == 5 || policy == 25);
}

QStringView LHArrangeFilesComparator::titleOfKey(QStringView urlKey)
{
    return platform::lastPathComponentView(urlKey);
}

QStringView LHArrangeFilesComparator::extensionOfKey(QStringView urlKey)
{
    const QStringView title = titleOfKey(urlKey);
    const qsizetype dot = title.lastIndexOf(u'.');
    // A dot at the very start or end makes no extension: ".profile" and "notes." have none, while
    // "a.tar.gz" gives "gz".
    if (dot <= 0 || dot >= title.size() - 1)
        return {};
    return title.sliced(dot + 1);
}

// Walks both names together, one folded code point or one whole run of digits at a time. Digit
// runs are compared as text and never converted, so a run of any length cannot overflow. The
// answer can be 0 for names that are not identical, such as "A01" and "a1"; compareKeys then goes
// on to tieBreak.
int LHArrangeFilesComparator::compareNames(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i].unicode()) && isAsciiDigit(b[j].unicode())) {
            qsizetype endA = i;
            while (endA < a.size() && isAsciiDigit(a[endA].unicode()))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && isAsciiDigit(b[endB].unicode()))
                ++endB;
            // Leading zeros do not change a number's value.
            while (i < endA - 1 && a[i] == u'0')
                ++i;
            while (j < endB - 1 && b[j] == u'0')
                ++j;
            // With leading zeros gone, the longer run is the larger number: "2" is below "10"
            // because it has one digit against two. The loops above keep the last digit, so "000"
            // still counts as the one digit 0.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            j = endB;
            continue;
        }
        // A digit facing a non-digit also ends up here and is compared as a plain character.
        const char32_t ca = foldedCodePoint(a, i);
        const char32_t cb = foldedCodePoint(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One name is the start of the other, and the longer one goes after it.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// The form compared: each folded code point in UTF-8, and each run of digits as '0' (where a
// digit meets any other character, the digit's side is below every letter above '9' and above
// every character below '0', as compareNames has it), then the count of its digits without
// leading zeros, then those digits as bytes 0 to 9. Two such forms compare as compareNames
// compares their names, byte by byte, a form that ends first going first.
void LHArrangeFilesComparator::addNamePrefix(SortKey &key) const
{
    key.namePrefix[0] = key.namePrefix[1] = 0;
    key.namePrefixLength = 0;
    key.namePrefixIsWhole = false;
    if (m_key != Key::Name || !key.hasText)
        return;
    // Room for one more code point past the end, so that only the end is checked.
    unsigned char bytes[NamePrefixBytes + 4] = {};
    int length = 0;
    const QStringView name = key.text;
    qsizetype i = 0;
    while (i < name.size() && length < NamePrefixBytes) {
        if (isAsciiDigit(name[i].unicode())) {
            qsizetype end = i;
            while (end < name.size() && isAsciiDigit(name[end].unicode()))
                ++end;
            while (i < end - 1 && name[i] == u'0')
                ++i;
            // The digit count has to fit in one byte. Stopping here leaves `i` short of the end,
            // so the prefix is not marked whole and compareTitles can still turn to the full
            // names.
            if (end - i > 255)
                break;
            bytes[length++] = '0';
            // "a2" becomes 'a', '0', 1, 2 and "a10" becomes 'a', '0', 2, 1, 0. The third byte, the
            // count, already puts "a2" first.
            if (length < NamePrefixBytes)
                bytes[length++] = uchar(end - i);
            for (; i < end && length < NamePrefixBytes; ++i)
                bytes[length++] = uchar(name[i].unicode() - u'0');
            // A run cut short leaves `i` inside it, so the form does not count as whole.
            continue;
        }
        appendUtf8(foldedCodePoint(name, i), bytes, length);
    }
    // The last code point may run past the limit: three bytes added at length 15 give 18. The form
    // is then cut to 16 bytes and is not whole, even though the name was read to its end.
    const bool whole = i == name.size() && length <= NamePrefixBytes;
    length = std::min(length, NamePrefixBytes);
    // Byte 0 goes into the top bits of the first word and byte 9 is shifted by 48 in the second,
    // so comparing the words as unsigned integers compares the bytes in order.
    for (int at = 0; at < NamePrefixBytes; ++at)
        key.namePrefix[at / 8] |= quint64(at < length ? bytes[at] : 0) << (56 - 8 * (at % 8));
    key.namePrefixLength = quint8(length);
    key.namePrefixIsWhole = whole;
}

int LHArrangeFilesComparator::compareTitles(const SortKey &a, const SortKey &b)
{
    if (a.namePrefixLength > 0 && b.namePrefixLength > 0) {
        // The first byte where the prefixes differ.
        int differ = NamePrefixBytes;
        int word = 0;
        for (; word < 2; ++word) {
            if (const quint64 bits = a.namePrefix[word] ^ b.namePrefix[word]) {
                // Equal leading bytes cancel to zero bits, so the count of those bits gives the
                // differing byte: 20 zero bits in the second word mean byte 8 + 2 = 10.
                differ = 8 * word + std::countl_zero(bits) / 8;
                break;
            }
        }
        const int shorter = std::min(a.namePrefixLength, b.namePrefixLength);
        // Only a difference within both prefixes is decided here. Past the shorter one lies zero
        // padding, which looks the same as a stored digit 0, so the lengths have to settle it.
        if (differ < shorter)
            return a.namePrefix[word] < b.namePrefix[word] ? -1 : 1;
        // Equal as far as the shorter prefix goes: if that is its whole form, its name ended
        // where the other's goes on.
        if (a.namePrefixLength != b.namePrefixLength) {
            const SortKey &first = a.namePrefixLength < b.namePrefixLength ? a : b;
            if (first.namePrefixIsWhole)
                return &first == &a ? -1 : 1;
        } else if (differ == NamePrefixBytes && a.namePrefixIsWhole && b.namePrefixIsWhole) {
            return 0;
        }
    }
    // Reached when a key has no prefix, as in keys made for a binary search, or when a prefix was
    // cut short before the names differed.
    return compareNames(a.text, b.text);
}

LHArrangeFilesComparator::SortKey
LHArrangeFilesComparator::sortKeyForItem(const LHFileURLImageBrowserItem &item) const
{
    SortKey key;
    key.item = &item;
    key.url = item.urlKeyString();
    key.hash = item.hash();
    key.isLocal = item.isLocalFileURL();
    switch (m_key) {
    case Key::Name:
        key.text = titleOfKey(key.url);
        key.hasText = !key.text.isEmpty();
        // The folder question is asked only when the answer can matter to compareKeys; otherwise
        // the flag stays false.
        if (m_keepFoldersOnTop && key.hasText)
            key.isFolderNotPackage = item.doesFileURLRepresentDirectoryButNotPackage();
        return key;
    case Key::Kind:
        // No extension is the empty extension, which goes first in ascending order.
        key.text = extensionOfKey(key.url);
        key.hasText = true;
        return key;
    case Key::DateAdded:
        if (key.isLocal) {
            const platform::FileTime added = FileFacts::timeAdded(item.factsPath());
            key.hasValue = added.isValid();
            key.value = key.hasValue ? added.toNSecsSinceEpoch() : 0;
        }
        return key;
    default:
        break;
    }
    // Items that are not local, or whose file does not exist, keep hasValue false. compareKeys
    // puts them after the items with a value in ascending order and before them in descending
    // order.
    if (!key.isLocal)
        return key;
    const FileFacts::SortFacts facts = item.sortFacts();
    if (!facts.exists())
        return key;
    switch (m_key) {
    case Key::DateModified:
        key.hasValue = true;
        key.value = facts.modificationTime.toNSecsSinceEpoch();
        break;
    case Key::DateCreated:
        key.hasValue = facts.birthTime.isValid();
        key.value = key.hasValue ? facts.birthTime.toNSecsSinceEpoch() : 0;
        break;
    case Key::DateLastOpened:
        key.hasValue = true;
        key.value = facts.accessTime.toNSecsSinceEpoch();
        break;
    case Key::Size:
        key.hasValue = true;
        // Folders all count as size 0, so among themselves, and beside empty files, they are
        // ordered by tieBreak.
        key.value = facts.isDirectory() ? 0 : qint64(facts.size);
        break;
    default:
        break;
    }
    return key;
}

// Each step is turned by the direction, so items with equal main keys also swap places when a
// policy is reversed. The URL text comes last and decides when two hashes collide.
int LHArrangeFilesComparator::tieBreak(const SortKey &a, const SortKey &b) const
{
    if (a.hash != b.hash)
        return directed(a.hash < b.hash ? -1 : 1);
    if (a.isLocal != b.isLocal)
        return directed(a.isLocal ? -1 : 1);
    return directed(sign(a.url.compare(b.url)));
}

int LHArrangeFilesComparator::compareKeys(const SortKey &a, const SortKey &b) const
{
    switch (m_key) {
    case Key::Name:
        if (a.hasText && b.hasText) {
            // Folders on top in both directions.
            if (m_keepFoldersOnTop && a.isFolderNotPackage != b.isFolderNotPackage)
                return a.isFolderNotPackage ? -1 : 1;
            const int order = compareTitles(a, b);
            return order != 0 ? directed(order) : tieBreak(a, b);
        }
        if (a.hasText != b.hasText)
            return directed(a.hasText ? -1 : 1);
        return tieBreak(a, b);
    case Key::Kind: {
        if (a.text == b.text)
            return tieBreak(a, b);
        const int order = compareNames(a.text, b.text);
        return order != 0 ? directed(order) : tieBreak(a, b);
    }
    default:
        // The values are compared rather than subtracted, so distant dates cannot overflow.
        if (a.hasValue && b.hasValue) {
            if (a.value == b.value)
                return tieBreak(a, b);
            return directed(a.value < b.value ? -1 : 1);
        }
        if (a.hasValue != b.hasValue)
            return directed(a.hasValue ? -1 : 1);
        return tieBreak(a, b);
    }
}

int LHArrangeFilesComparator::compare(const LHFileURLImageBrowserItem &a,
                                      const LHFileURLImageBrowserItem &b) const
{
    return compareKeys(sortKeyForItem(a), sortKeyForItem(b));
}

// Every entry must be non-null, since each is dereferenced for its key.
void LHArrangeFilesComparator::sortItems(
    QList<std::shared_ptr<LHFileURLImageBrowserItem>> &items) const
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const auto &item : items) {
        keys.push_back(sortKeyForItem(*item));
        addNamePrefix(keys.back());
    }
    std::sort(keys.begin(), keys.end(),
              [this](const SortKey &a, const SortKey &b) { return compareKeys(a, b) < 0; });
    QList<std::shared_ptr<LHFileURLImageBrowserItem>> sorted;
    sorted.reserve(items.size());
    for (const SortKey &key : keys)
        sorted.append(
            std::const_pointer_cast<LHFileURLImageBrowserItem>(key.item->shared_from_this()));
    // The keys hold raw pointers and views into the items, so the old list has to keep owning them
    // until the new one is complete.
    items = std::move(sorted);
}

// Gives the first position whose item does not go before `key`, or the count when all of them do.
// Each probe takes a fresh key, so a set of 1000 items costs about 10 keys rather than 1000.
qsizetype LHArrangeFilesComparator::lowerBound(const LHFileItemOrderedSet &set,
                                               const SortKey &key) const
{
    // A plain loop rather than std::lower_bound: the probes' dates are read now, and a file that
    // changed since the set was sorted must not make the search undefined.
    qsizetype low = 0;
    qsizetype high = set.count();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (compareKeys(sortKeyForItem(*set.rawAt(middle)), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype LHArrangeFilesComparator::insertionIndex(const LHFileItemOrderedSet &set,
                                                   const LHFileURLImageBrowserItem &item) const
{
    return lowerBound(set, sortKeyForItem(item));
}

qsizetype
LHArrangeFilesComparator::indexOfItemInSortedSet(const LHFileItemOrderedSet &set,
                                                 const LHFileURLImageBrowserItem &item) const
{
    const SortKey key = sortKeyForItem(item);
    const qsizetype index = lowerBound(set, key);
    // The search gives a position for an absent item too, possibly one past the end, so the item
    // found there has to be checked.
    if (index < set.count() && set.rawAt(index)->isEqual(item))
        return index;
    return -1;
}

void LHArrangeFilesComparator::placeItems(
    LHFileItemOrderedSet &set, const QList<std::shared_ptr<LHFileURLImageBrowserItem>> &items) const
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const auto &item : items) {
        if (item && !set.contains(*item))
            keys.push_back(sortKeyForItem(*item));
    }
    if (keys.empty())
        return;
    std::sort(keys.begin(), keys.end(),
              [this](const SortKey &a, const SortKey &b) { return compareKeys(a, b) < 0; });
    QList<std::shared_ptr<LHFileURLImageBrowserItem>> sorted;
    QList<qsizetype> positions;
    sorted.reserve(qsizetype(keys.size()));
    positions.reserve(qsizetype(keys.size()));
    qsizetype previous = 0;
    // Positions refer to the set as it is before the merge. Placing a, c and e into b, d gives 0,
    // 1 and 2, with no shift for items placed earlier.
    for (const SortKey &key : keys) {
        // The set should be sorted; where a file changed since, keep the positions in order.
        previous = std::max(previous, lowerBound(set, key));
        positions.append(previous);
        sorted.append(
            std::const_pointer_cast<LHFileURLImageBrowserItem>(key.item->shared_from_this()));
    }
    set.mergeSortedItems(sorted, positions);
}

void LHArrangeFilesComparator::reconcileSortedCopy(LHFileItemOrderedSet &sorted,
                                                   const LHFileItemOrderedSet &live) const
{
    QList<std::shared_ptr<LHFileURLImageBrowserItem>> gone;
    // Departed items are gathered first and removed after the loop, so the set does not change
    // while it is being walked. The list also shares ownership, which keeps them alive during the
    // removal.
    for (LHFileURLImageBrowserItem *item : sorted.rawItems()) {
        if (!live.contains(*item))
            gone.append(item->shared_from_this());
    }
    sorted.removeItems(gone);
    QList<std::shared_ptr<LHFileURLImageBrowserItem>> arrived;
    for (LHFileURLImageBrowserItem *item : live.rawItems()) {
        if (!sorted.contains(*item))
            arrived.append(item->shared_from_this());
    }
    // Placing comes after the removal, so the searches meet only items that `live` still holds.
    placeItems(sorted, arrived);
}
