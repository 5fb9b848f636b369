/*
 * Converts between QVariant trees and property lists through libplist, in memory and on disk.
 * Input passes a size limit and a check of its form before libplist parses it; Reader then walks
 * the node tree and builds the QVariant. Output goes the other way: Writer builds a node tree,
 * which is serialized whole before a file is touched. Reader and Writer both recurse with a depth
 * count and keep the reason for a refusal in `why`, which the public functions turn into an Error.
 * Dates and large integers take a detour through a node's binary form, where their exact value can
 * be seen.
 */
#include "PropertyList.h"

#include "PropertyListInputCheck.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileWriting.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 AbsoluteTimeEpochMSecs = Q_INT64_C(978307200000);
// Dates from the year 1 to the year 9999 (beyond them libplist's XML form goes wrong).
constexpr double MinAbsoluteTime = -63113904000.0; // 0001-01-01T00:00:00Z
constexpr double EndAbsoluteTime = 252423993600.0; // 10000-01-01T00:00:00Z

// The range is half open: the first instant of year 1 passes, the first instant of year 10000 does
// not.
bool isDateInRange(double seconds)
{
    // NaN and the infinities are refused first, so callers may round or convert an accepted value
    // to an integer.
    return std::isfinite(seconds) && seconds >= MinAbsoluteTime && seconds < EndAbsoluteTime;
}

// In the binary form the high half of this byte marks an integer and the low half gives its size
// as a power of two: 2^4 = 16 bytes.
constexpr uchar BinaryInt128Marker = 0x14;

// Frees a node together with everything below it. A PlistPtr must therefore hold only a root or a
// node not yet given to a parent, because a parent frees its own children.
struct PlistFree
{
    void operator()(plist_t node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// For memory that libplist hands over to be released with plain free(): the iterators and the
// copied dictionary keys.
struct MallocFree
{
    void operator()(void *p) const { std::free(p); }
};

// Fills from the last byte backwards, taking the lowest eight bits each time. The value 17 with
// size 8 gives seven zero bytes and then 0x11. Bits beyond `size` bytes are dropped.
void writeBigEndian(uchar *p, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i) {
        p[i] = uchar(value & 0xff);
        value >>= 8;
    }
}

Error readError(const QString &detail)
{
    return Error(QString::fromLatin1(CocoaErrorDomain), PropertyList::ReadCorruptError,
                 QStringLiteral("The property list couldn't be read: %1.").arg(detail));
}

Error writeInvalidError(const QString &detail)
{
    return Error(
        QString::fromLatin1(CocoaErrorDomain), PropertyList::WriteInvalidError,
        QStringLiteral("The value couldn't be written as a property list: %1.").arg(detail));
}

// Rebuilds the error with the path added. Other entries of the user info stay, and a path already
// there is replaced.
Error withPath(Error error, const QString &path)
{
    QVariantMap info = error.userInfo();
    info.insert(QString::fromLatin1(FilePathErrorKey), path);
    return Error(error.domain(), error.code(), error.localizedDescription(), info);
}

// The binary form of one node, as libplist writes it: a single object at offset 8. Used to learn
// what libplist's getters cannot tell (a date's exact value, an integer's width).
QByteArray binaryOfNode(plist_t node)
{
    // Stays null when libplist cannot serialize the node; the result is then empty, so callers
    // check the size before looking at a byte.
    char *buffer = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &buffer, &length);
    QByteArray bytes = buffer ? QByteArray(buffer, qsizetype(length)) : QByteArray();
    if (buffer)
        plist_to_bin_free(buffer);
    return bytes;
}

// plist_new_date() takes 32-bit whole seconds (ending in 2069) and plist_get_date_val() splits
// dates before 2001 ambiguously; the binary form holds the date as a double, so dates are made
// and read through it.
plist_t newDateNode(double seconds)
{
    // The smallest complete binary list: 8 bytes of header, the date (a marker and 8 bytes of
    // double), a one-byte offset table at 17 and a 32-byte trailer, 50 bytes in all.
    constexpr int ObjectOffset = 8;
    constexpr int TableOffset = ObjectOffset + 9;
    uchar bytes[TableOffset + 1 + 32] = {};
    std::memcpy(bytes, "bplist00", 8);
    bytes[ObjectOffset] = BinaryDateMarker;
    // The double is copied bit for bit into an integer so that writeBigEndian() can lay it out
    // whatever the byte order of the machine.
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    writeBigEndian(bytes + ObjectOffset + 1, bits, 8);
    // The table's only entry says that object 0 starts at byte 8.
    bytes[TableOffset] = ObjectOffset;
    uchar *trailer = bytes + TableOffset + 1;
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    writeBigEndian(trailer + 8, 1, 8); // object count
    writeBigEndian(trailer + 16, 0, 8); // top object
    writeBigEndian(trailer + 24, TableOffset, 8);
    // Stays null if libplist does not accept the bytes; otherwise the caller owns the node.
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char *>(bytes), uint32_t(sizeof bytes), &node);
    return node;
}

// Reads the double back from the node's binary form. `seconds` is written only when the answer is
// true.
bool dateSeconds(plist_t node, double *seconds)
{
    const QByteArray bytes = binaryOfNode(node);
    // 17 bytes are the header (8), the marker (1) and the double (8); anything shorter cannot be
    // read at offset 9.
    if (bytes.size() < 17 || uchar(bytes.at(8)) != BinaryDateMarker)
        return false;
    const quint64 bits = readBigEndian(reinterpret_cast<const uchar *>(bytes.constData()) + 9, 8);
    std::memcpy(seconds, &bits, sizeof bits);
    return true;
}

// libplist keeps integers unsigned and remembers whether one was read as a 128-bit value (an
// unsigned number above the signed range) or as a 64-bit one (negative numbers).
bool isUnsignedAboveSignedRange(plist_t node, quint64 value)
{
    // Values that fit the signed range are settled here, which spares the common case a
    // serialization.
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return false;
    // The number alone does not decide: 2^64-1 may be a stored -1 or a true large unsigned value.
    // Only the width in the binary form tells them apart.
    const QByteArray bytes = binaryOfNode(node);
    return bytes.size() > 8 && uchar(bytes.at(8)) == BinaryInt128Marker;
}

// Strict decoding: broken UTF-8 or a NUL character gives std::nullopt rather than altered text.
// Refusing NUL matches encodeUtf8(), so text that was read can also be written.
std::optional<QString> decodeUtf8(const char *bytes, qsizetype length)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. ConvertInitialBom keeps a leading byte order mark as part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless |
                               QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, length));
    // hasError() means something only after the conversion to QString above has run.
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

// The bytes go to libplist as C strings, so a NUL inside would cut the text short: "a", NUL, "b"
// would be stored as "a". An unpaired surrogate is refused as well.
std::optional<QByteArray> encodeUtf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8,
                           QStringEncoder::Flag::Stateless |
                               QStringEncoder::Flag::ConvertInitialBom);
    QByteArray bytes = encoder(text);
    if (encoder.hasError() || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

// Turns a parsed node tree into a QVariant. It borrows the nodes and frees none of them; one
// refused value anywhere refuses the whole tree.
class Reader
{
public:
    QString why;

    // `depth` counts the containers around `node`, 0 for the root. Only arrays and dictionaries
    // add to it, so a plain value inside the deepest allowed container is still read. `out` is set
    // only on success.
    bool read(plist_t node, int depth, QVariant *out)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            *out = QVariant(value != 0);
            return true;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Must come before the cast to qint64, which would turn 2^63 into a negative number. A
            // negative number passes this test and gets its sign back from the cast.
            if (isUnsignedAboveSignedRange(node, value))
                return fail(QStringLiteral("an integer is out of range"));
            *out = QVariant(qint64(value));
            return true;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            *out = QVariant(value);
            return true;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *bytes = plist_get_string_ptr(node, &length);
            const std::optional<QString> text =
                decodeUtf8(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
            if (!text)
                return fail(QStringLiteral("a string is not valid text"));
            *out = QVariant(*text);
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            // Empty data becomes an empty but non-null QByteArray, even when libplist gives no
            // pointer.
            const char *bytes = plist_get_data_ptr(node, &length);
            *out = QVariant(bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray("", 0));
            return true;
        }
        case PLIST_DATE: {
            double seconds = 0;
            if (!dateSeconds(node, &seconds) || !isDateInRange(seconds))
                return fail(QStringLiteral("a date is out of range"));
            // Checked again in milliseconds, as the date will be written back.
            const qint64 msecs = qint64(std::llround(seconds * 1000.0));
            // Rounding can cross the end of the range: 252423993599.9996 passes the first check,
            // rounds to 252423993600000 ms and is then exactly the excluded end.
            if (!isDateInRange(double(msecs) / 1000.0))
                return fail(QStringLiteral("a date is out of range"));
            *out =
                QVariant(QDateTime::fromMSecsSinceEpoch(AbsoluteTimeEpochMSecs + msecs, Qt::UTC));
            return true;
        }
        case PLIST_ARRAY:
            return readArray(node, depth + 1, out);
        case PLIST_DICT:
            return readDict(node, depth + 1, out);
        // These node types have no QVariant counterpart here and are refused, not skipped.
        case PLIST_KEY:
        case PLIST_UID:
        case PLIST_NONE:
            break;
        }
        return fail(QStringLiteral("it holds a value of an unsupported type"));
    }

private:
    // Answers false so that a caller can record the reason and give up in one statement.
    bool fail(const QString &reason)
    {
        why = reason;
        return false;
    }

    // Answers true when the limit is passed, with the reason already recorded. A container at
    // depth 512 is read, one at 513 is not, which bounds the recursion.
    bool tooDeep(int depth)
    {
        return depth > PropertyList::MaxDepth &&
            !fail(QStringLiteral("the property list is nested too deeply"));
    }

    bool readArray(plist_t node, int depth, QVariant *out)
    {
        if (tooDeep(depth))
            return false;
        const uint32_t count = plist_array_get_size(node);
        QVariantList list;
        list.reserve(qsizetype(count));
        // Walked with an iterator: a parsed array has no index, so fetching item i walks i links.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        // Frees the iterator on the early returns too.
        const std::unique_ptr<void, MallocFree> iterGuard(iter);
        for (uint32_t i = 0; i < count; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter, &item);
            QVariant value;
            // The array gave fewer items than its size promised.
            if (!item)
                return fail(QStringLiteral("an array is malformed"));
            if (!read(item, depth, &value))
                return false;
            list.append(value);
        }
        *out = QVariant(list);
        return true;
    }

    bool readDict(plist_t node, int depth, QVariant *out)
    {
        if (tooDeep(depth))
            return false;
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        const std::unique_ptr<void, MallocFree> iterGuard(iter);
        for (;;) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            // The key is a copy that belongs to this loop, while `item` still belongs to the
            // dictionary. The guard stands before the checks so that each way out frees the key.
            const std::unique_ptr<char, MallocFree> keyGuard(rawKey);
            // No item means the end of the dictionary, so this is tested before a missing key is
            // treated as an error.
            if (!item)
                break;
            if (!rawKey)
                return fail(QStringLiteral("a dictionary key is missing"));
            const std::optional<QString> key = decodeUtf8(rawKey, qsizetype(std::strlen(rawKey)));
            if (!key)
                return fail(QStringLiteral("a dictionary key is not valid text"));
            // QVariantMap::insert() would silently replace the earlier value, so a repeated key
            // refuses the list instead.
            if (map.contains(*key))
                return fail(QStringLiteral("the dictionary key \"%1\" appears twice").arg(*key));
            QVariant value;
            if (!read(item, depth, &value))
                return false;
            map.insert(*key, value);
        }
        *out = QVariant(map);
        return true;
    }
};

// Turns a QVariant into a node tree. The format matters only for dates, which are cut to whole
// seconds for XML.
class Writer
{
public:
    explicit Writer(PropertyList::Format format)
        : m_format(format)
    { }

    QString why;

    // The caller owns the returned node. Null means the value was refused, and the depth is
    // counted as in Reader::read().
    plist_t build(const QVariant &value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return buildDict(value.toMap(), depth + 1);
        case QMetaType::QVariantHash: {
            // A hash has no fixed order; going through a map sorts the keys, so equal hashes are
            // built in the same order.
            const QVariantHash hash = value.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return buildDict(map, depth + 1);
        }
        case QMetaType::QVariantList:
        // toList() turns each string into a QVariant, so string lists take the same path as other
        // arrays.
        case QMetaType::QStringList:
            return buildArray(value.toList(), depth + 1);
        case QMetaType::QString: {
            const std::optional<QByteArray> bytes = encodeUtf8(value.toString());
            if (!bytes)
                return fail(QStringLiteral("a string holds a NUL character or broken text"));
            return plist_new_string(bytes->constData());
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
        }
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("a date is invalid"));
            // Counted in UTC whatever zone the QDateTime carries; the zone itself is not kept.
            // Half a second before 2001 gives -0.5, which XML stores as -1, the start of that
            // second, and not as 0.
            double seconds = double(date.toMSecsSinceEpoch() - AbsoluteTimeEpochMSecs) / 1000.0;
            // The XML form keeps whole seconds, and libplist would cut them toward 2001.
            if (m_format == PropertyList::Format::Xml)
                seconds = std::floor(seconds);
            // Checked after the rounding down, on the very number that will be stored.
            if (!isDateInRange(seconds))
                return fail(QStringLiteral("a date is out of range"));
            return newDateNode(seconds);
        }
        case QMetaType::Bool:
            return plist_new_bool(value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            // libplist takes an unsigned number, so a negative one is passed as its 64-bit
            // pattern: -1 becomes 2^64-1.
            return plist_new_uint(uint64_t(value.toLongLong()));
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort: {
            const quint64 number = value.toULongLong();
            // Keeps to the range Reader accepts: 2^63-1 is written, 2^63 is refused.
            if (number > quint64(std::numeric_limits<qint64>::max()))
                return fail(QStringLiteral("the integer %1 is out of range").arg(number));
            return plist_new_uint(uint64_t(number));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return plist_new_real(value.toDouble());
        default:
            break;
        }
        // An invalid QVariant has no type to name, so it gets its own message.
        if (!value.isValid())
            return fail(QStringLiteral("it holds an empty value"));
        return fail(QStringLiteral("it holds a value of type %1")
                        .arg(QString::fromLatin1(value.typeName())));
    }

private:
    PropertyList::Format m_format;

    plist_t fail(const QString &reason)
    {
        why = reason;
        return nullptr;
    }

    plist_t buildArray(const QVariantList &list, int depth)
    {
        if (depth > PropertyList::MaxDepth)
            return fail(QStringLiteral("the value is nested too deeply"));
        // Owns the unfinished array: when an item is refused, returning frees it with the children
        // already added.
        PlistPtr array(plist_new_array());
        for (const QVariant &item : list) {
            plist_t child = build(item, depth);
            if (!child)
                return nullptr;
            // The array takes over the child here, so the child needs no guard of its own.
            plist_array_append_item(array.get(), child);
        }
        // Ownership passes to the caller, which adds the node to its parent or holds it as the
        // root.
        return array.release();
    }

    plist_t buildDict(const QVariantMap &map, int depth)
    {
        if (depth > PropertyList::MaxDepth)
            return fail(QStringLiteral("the value is nested too deeply"));
        PlistPtr dict(plist_new_dict());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The key is encoded before the child is built, so refusing it leaves no child to
            // free.
            const std::optional<QByteArray> key = encodeUtf8(it.key());
            if (!key)
                return fail(
                    QStringLiteral("a dictionary key holds a NUL character or broken text"));
            plist_t child = build(it.value(), depth);
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), key->constData(), child);
        }
        return dict.release();
    }
};

// `err` is an errno value, or 0 when no system call failed; 0 and unlisted values give the general
// read code.
Error fileReadError(const QString &path, int err, const QString &detail)
{
    qint64 code = FileReadUnknownError;
    if (err == ENOENT || err == ENOTDIR)
        code = FileNoSuchFileError;
    else if (err == EACCES || err == EPERM)
        code = FileReadNoPermissionError;
    // Both parts are filled in by one arg() call, so a file name that itself contains "%2" is left
    // as it is.
    return Error(QString::fromLatin1(CocoaErrorDomain), code,
                 QStringLiteral("The file “%1” couldn't be read: %2.")
                     .arg(QFileInfo(path).fileName(), detail),
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

// The counterpart of fileReadError() for saving; the message is taken from `err` itself.
Error fileWriteError(const QString &path, int err)
{
    qint64 code = FileWriteUnknownError;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        code = FileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
        code = FileWriteNoPermissionError;
        break;
    case EROFS:
        code = FileWriteVolumeReadOnlyError;
        break;
    // A used-up quota is reported like a full disk.
    case ENOSPC:
    case EDQUOT:
        code = FileWriteOutOfSpaceError;
        break;
    default:
        break;
    }
    return Error(QString::fromLatin1(CocoaErrorDomain), code,
                 QStringLiteral("The file “%1” couldn't be saved: %2.")
                     .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(err))),
                 {{QString::fromLatin1(FilePathErrorKey), path}});
}

} // namespace

QVariant PropertyList::fromData(const QByteArray &data, Error *error, Format *format)
{
    if (data.isEmpty()) {
        setError(error, readError(QStringLiteral("the data is empty")));
        return {};
    }
    // Besides limiting the work, this keeps the casts to uint32_t below exact: 64 MiB is far under
    // 2^32.
    if (data.size() > MaxDataSize) {
        setError(error,
                 readError(QStringLiteral("the data is larger than %1 bytes").arg(MaxDataSize)));
        return {};
    }
    const bool binary = plist_is_binary(data.constData(), uint32_t(data.size())) != 0;
    QString why;
    // The check for the detected form must accept the data before libplist parses it; it supplies
    // the reason otherwise.
    if (binary ? !checkBinaryInput(data, &why) : !checkXmlInput(data, &why)) {
        setError(error, readError(why));
        return {};
    }
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    // Takes the tree before the null test, so the returns below need not free it. The QVariant
    // holds its own copies and outlives the tree.
    const PlistPtr guard(root);
    if (!root) {
        setError(
            error,
            readError(binary ? QStringLiteral("the binary form is malformed")
                             : QStringLiteral("it is neither a binary nor an XML property list")));
        return {};
    }
    Reader reader;
    QVariant value;
    if (!reader.read(root, 0, &value)) {
        setError(error, readError(reader.why));
        return {};
    }
    // Set only on success; after an error the caller's `format` is unchanged.
    if (format)
        *format = binary ? Format::Binary : Format::Xml;
    return value;
}

QVariant PropertyList::fromFile(const QString &path, Error *error, Format *format)
{
    // Never through a link, and never waiting on a pipe or a device: only a plain file is read.
    const int fd = ::open(encodeFileName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        const int err = errno;
        setError(error, fileReadError(path, err, QString::fromLocal8Bit(std::strerror(err))));
        return {};
    }
    struct stat st
    { };
    // Asks about the open descriptor, not the path, so the file tested is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, fileReadError(path, 0, QStringLiteral("it is not a plain file")));
        return {};
    }
    QFile file;
    // Once this succeeds the QFile closes the descriptor, so later returns must not. When it
    // fails, the descriptor is still closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, fileReadError(path, 0, file.errorString()));
        return {};
    }
    if (file.size() > MaxDataSize) {
        setError(
            error,
            withPath(readError(QStringLiteral("the file is larger than %1 bytes").arg(MaxDataSize)),
                     path));
        return {};
    }
    // Cleared so that a failed read that sets no errno does not report a leftover one.
    errno = 0;
    // Asks for one byte over the limit: a file that grew after the size test is then refused by
    // fromData() as too large instead of being cut and parsed. An empty file is also refused
    // there.
    const QByteArray data = file.read(MaxDataSize + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(error, fileReadError(path, errno, file.errorString()));
        return {};
    }
    // Kept apart from `error` so that the path can be added before the caller sees it.
    Error parseError;
    QVariant value = fromData(data, &parseError, format);
    if (!value.isValid())
        setError(error, withPath(parseError, path));
    return value;
}

QByteArray PropertyList::toData(const QVariant &value, Format format, Error *error)
{
    Writer writer(format);
    const PlistPtr root(writer.build(value, 0));
    if (!root) {
        setError(error, writeInvalidError(writer.why));
        return {};
    }
    // Each form has its own function to free the buffer, so the bytes are copied out and the
    // buffer released within the branch.
    char *buffer = nullptr;
    uint32_t length = 0;
    QByteArray bytes;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &buffer, &length);
        if (buffer) {
            bytes = QByteArray(buffer, qsizetype(length));
            plist_to_bin_free(buffer);
        }
    } else {
        plist_to_xml(root.get(), &buffer, &length);
        if (buffer) {
            bytes = QByteArray(buffer, qsizetype(length));
            plist_to_xml_free(buffer);
        }
    }
    // A serialized list has at least some bytes, so empty means that libplist failed.
    // writeToFile() relies on this to recognize failure.
    if (bytes.isEmpty()) {
        setError(error, writeInvalidError(QStringLiteral("it could not be serialized")));
        return {};
    }
    return bytes;
}

bool PropertyList::writeToFile(const QVariant &value, const QString &path, Format format,
                               Error *error)
{
    // Everything is serialized before the file is touched, so a value that cannot be written
    // leaves the old file alone. toData() has then already set the error.
    const QByteArray bytes = toData(value, format, error);
    if (bytes.isEmpty())
        return false;
    // Zero means success; anything else is passed on as an errno value.
    if (const int err = writeFileAtomically(path, bytes)) {
        setError(error, fileWriteError(path, err));
        return false;
    }
    return true;
}

bool PropertyList::isPropertyList(const QVariant &value)
{
    // Builds the whole tree and throws it away, so the cost grows with the value. The answer holds
    // for XML too: the date limits are whole seconds, so rounding down moves no date across them.
    Writer writer(Format::Binary);
    const PlistPtr root(writer.build(value, 0));
    return root != nullptr;
}

} // namespace platform
