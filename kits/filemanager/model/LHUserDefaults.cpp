/*
 * Keeps one suite of settings in a map in memory, read from a property list file when the object
 * is made and written back whole. The typed setters pass through setObjectForKey(), which marks
 * the map as changed and posts a notification; the typed getters convert whatever value is stored.
 * A save copies the map, writes the copy on the operation queue and settles its flags on the main
 * queue in finishSave() or failSave(). Requests made while a save runs are gathered into one
 * further save, and synchronize() blocks until its own write is done. The mutex covers the save
 * URL and suite name, not the map or the save flags.
 */
#include "LHUserDefaults.h"

#include "MainBundle_p.h"

#include "platform/archives/KeyedArchive.h"
#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"
#include "platform/files/FileNames.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *SyncQueueLabel = "com.lhuserdefaultssyncqueue";

// Booleans count as numbers, so a stored `true` reads as the integer 1 and as the string "1".
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatingPoint(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Converting a double outside the range of qint64 is undefined in C++, so the limits are tested
// first. The literal 9223372036854775807.0 rounds up to 2^63, which is why the test is >= and not
// >. Values within the range lose their fraction: -2.7 gives -2.
qint64 saturatedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

qint64 numberIntegerValue(const QVariant &value)
{
    if (isFloatingPoint(value))
        return saturatedInteger(value.toDouble());
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        // A plain conversion would turn values above the signed maximum negative; they are held at
        // the maximum instead.
        const quint64 number = value.toULongLong();
        return number > quint64(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(number);
    }
    return value.toLongLong();
}

// The leading decimal integer of a string after white space (0 when there is none), held at the
// limits of the type when it is longer.
qint64 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // One sign at most is taken: "  -42px" gives -42, while "+-5" stops at the second sign and
    // gives 0.
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    quint64 magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        const quint64 digit = quint64(text.at(i).unicode() - u'0');
        // Tested before multiplying, because the product itself could wrap around. With a
        // magnitude of 1844674407370955161, a next digit of 5 just fits into 64 bits and a 6 sets
        // the flag. The loop goes on after that, but the flag already decides the result.
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    // The negative side reaches one further than the positive: 2^63 against 2^63 - 1.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    if (overflow || magnitude > limit)
        magnitude = limit;
    // Negated as an unsigned number, because 2^63 has no positive signed form;
    // "-9223372036854775808" comes out as the exact minimum.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// The leading decimal number of a string after white space (0 when there is none).
double leadingDouble(const QString &text)
{
    // Takes "5", "5.", ".5" and "1.5e3", and leaves trailing text out, so "2em" gives 2. The sign
    // is captured apart because std::from_chars does not accept a leading "+".
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?)((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    const QByteArray digits = match.captured(2).toLatin1();
    double value = 0;
    // std::from_chars ignores the locale, so the decimal separator is a dot whatever language the
    // user has set.
    const auto result =
        std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    return match.captured(1) == QLatin1String("-") ? -value : value;
}

QString numberStringValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // The shortest form that reads back as the same double: 0.1 gives "0.1". A value stored from
    // the float 0.1f was widened first and gives "0.10000000149011612".
    if (isFloatingPoint(value))
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Kept apart from the signed case, where the largest 64-bit value would print as "-1".
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return QString::number(value.toULongLong());
    return QString::number(value.toLongLong());
}

// Moves a settings file that cannot be read aside under a name that is not taken yet, so that
// the next save does not destroy what it held. Answers the new path, or empty and `err`.
QString moveAside(const QString &path, int *err)
{
    // The stamp counts whole seconds, so two files moved aside within one second want the same
    // name. Later attempts add "-2", "-3" and so on, up to "-100".
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QByteArray source = platform::encodeFileName(path);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QString aside = path + QStringLiteral(".corrupt-") + stamp;
        if (attempt > 1)
            aside += QLatin1Char('-') + QString::number(attempt);
        const QByteArray target = platform::encodeFileName(aside);
        // The flag makes the rename fail with EEXIST when the target exists, where a plain rename
        // would replace an earlier damaged copy.
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        *err = errno;
        // A file system without RENAME_NOREPLACE: a hard link never replaces anything either.
        if (*err == EINVAL || *err == ENOSYS) {
            // The second name is made before the first is taken away, so the contents have a name
            // throughout.
            if (::link(source.constData(), target.constData()) == 0) {
                ::unlink(source.constData());
                return aside;
            }
            *err = errno;
        }
        // A taken name is the one error that another attempt can cure; other errors end the search
        // and stay in `err` for the caller's message.
        if (*err != EEXIST)
            return {};
    }
    return {};
}

// The settings the file at `url` holds. A file that was read but is not a settings dictionary is
// damaged and moved aside; one that cannot be read at all (no permission, not a plain file) may
// still hold the user's settings, so it is left alone and `readOnly` is set: saving over it would
// lose them. `keptAside` gets where a damaged file went.
QVariantMap readSettingsFile(const QUrl &url, bool *readOnly, QString *keptAside)
{
    // Without a usable location the settings start empty. `readOnly` stays unset, and later saves
    // fail at their own test of the URL.
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    platform::Error error;
    const QVariant value = platform::PropertyList::fromFile(path, &error);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    // A missing file is the normal state before the first save, so it is neither reported nor made
    // read-only.
    if (error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError))
        return {};
    // Too large to be read whole is no proof of damage either.
    struct stat st
    { };
    // When stat() itself fails the file does not count as too large, and the read error alone
    // decides.
    const bool tooLarge = ::stat(platform::encodeFileName(path).constData(), &st) == 0 &&
        st.st_size > platform::PropertyList::MaxDataSize;
    // A list at the top level, for example, reads without an error but is no dictionary, so it
    // passes this test and is moved aside below as damaged.
    if (tooLarge ||
        (!error.isNull() &&
         !error.is(platform::CocoaErrorDomain, platform::PropertyList::ReadCorruptError))) {
        *readOnly = true;
        qWarning("LHUserDefaults: the settings file %s cannot be opened or read whole (%s); the "
                 "settings start empty and will not be saved until it can be read",
                 qPrintable(path), qPrintable(error.localizedDescription()));
        return {};
    }
    const QString reason = error.isNull() ? QStringLiteral("it does not hold a dictionary")
                                          : error.localizedDescription();
    int err = 0;
    const QString aside = moveAside(path, &err);
    if (aside.isEmpty()) {
        qWarning("LHUserDefaults: the settings file %s cannot be read (%s) and could not be moved "
                 "aside: %s",
                 qPrintable(path), qPrintable(reason), std::strerror(err));
    } else {
        qWarning("LHUserDefaults: the settings file %s cannot be read (%s); it was kept as %s and "
                 "the settings start empty",
                 qPrintable(path), qPrintable(reason), qPrintable(aside));
        *keptAside = aside;
    }
    return {};
}

} // namespace

// Created on the first call and not destroyed at exit. An object first asked for on a worker
// thread is moved to the application's thread. The application object must exist before that first
// call, because the quit and deactivation signals are connected in the constructor and are skipped
// without it.
LHUserDefaults *LHUserDefaults::standardUserDefaults()
{
    static LHUserDefaults *shared = [] {
        auto *defaults = new LHUserDefaults();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && defaults->thread() != app->thread())
            defaults->moveToThread(app->thread());
        return defaults;
    }();
    return shared;
}

// A null name selects the standard suite; an empty but non-null name is used as it is.
LHUserDefaults::LHUserDefaults(const QString &suiteName, QObject *parent)
    : QObject(parent)
    , _suiteName(suiteName.isNull() ? QString(LHUserDefaultsStandardDomainName) : suiteName)
    , _syncDataOpertionQueue(
          std::make_unique<platform::OperationQueue>(QString::fromLatin1(SyncQueueLabel), 1))
{
    _saveURL = urlForDefaultsPropertyListFileWithSuiteName(_suiteName);
    QString keptAside;
    _backingDict = readSettingsFile(_saveURL, &m_readOnly, &keptAside);
    if (!keptAside.isEmpty())
        m_keptAsideURL = QUrl::fromLocalFile(keptAside);
    setAutomaticallySynchornizeWhenAppResignsActive(true);
}

// Nothing is saved here, so changes since the last save are lost unless synchronize() was called
// before.
LHUserDefaults::~LHUserDefaults()
{
    if (_automaticallySynchornizeWhenAppResignsActive)
        unRegisterForAppDidResignActiveAndAppWillTerminateNotifications();
}

// Creates the folder as well as naming it, so a call can touch the disk. An empty URL means there
// is no place to save.
QUrl LHUserDefaults::saveUserDefaultContainerDirectory()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (support.isEmpty()) {
        qWarning("Failed to get App Support directory.");
        return {};
    }
    // own path: the program's settings folder
    // own path: the program's settings folder
    const QString folder =
        // own path: the program's settings folder
        QDir(support).filePath(QString::fromLatin1(filemanagerkit::MainBundleIdentifier) +
                               QLatin1Char('/') + QString(LHUserDefaultsStandardDomainName));
    // Cleared so that the message below does not show an error left by some earlier call when
    // mkpath() fails without setting one.
    errno = 0;
    // own path: the program's settings folder
    if (!QDir().mkpath(folder)) {
        qWarning("Failed to create container diretory for LHUserDefaults: %s",
                 errno ? std::strerror(errno) : "the folder could not be made");
        return {};
    }
    // The trailing slash lets urlForDefaultsPropertyListFileWithSuiteName() append the file name
    // directly: suite "demo" becomes "demo.plist" in this folder.
    return QUrl::fromLocalFile(folder + QLatin1Char('/'));
}

QUrl LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(const QString &suiteName)
{
    const QUrl folder = saveUserDefaultContainerDirectory();
    if (folder.isEmpty())
        return {};
    const QString suite =
        suiteName.isNull() ? QString(LHUserDefaultsStandardDomainName) : suiteName;
    return QUrl::fromLocalFile(folder.toLocalFile() + suite + QStringLiteral(".plist"));
}

// A missing key gives an invalid QVariant, which the typed getters turn into std::nullopt, zero,
// false or an empty URL.
QVariant LHUserDefaults::objectForKey(const QString &key) const
{
    return _backingDict.value(key);
}

// An invalid value removes the key, and counts as a change only if the key was there. Storing a
// value equal to the old one still counts as a change and posts the notification.
void LHUserDefaults::setObjectForKey(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        if (_backingDict.remove(key) > 0)
            markChanged();
        return;
    }
    // Refused here, one bad value costs only itself and the key's old value stays. In the map it
    // would be part of the next write of the whole file.
    if (!platform::PropertyList::isPropertyList(value)) {
        qWarning("LHUserDefaults: refusing a value of type %s for \"%s\"; a settings file cannot "
                 "hold it",
                 value.typeName(), qPrintable(key));
        return;
    }
    _backingDict.insert(key, value);
    markChanged();
}

void LHUserDefaults::removeObjectForKey(const QString &key)
{
    setObjectForKey(QVariant(), key);
}

// Defaults go into the same map as the user's settings, so they are saved to the file and
// announced like other changes. A key that already has a value keeps it, so a default altered
// later does not reach a file that already holds the old one.
void LHUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!objectForKey(it.key()).isValid())
            setObjectForKey(it.value(), it.key());
    }
}

void LHUserDefaults::markChanged()
{
    // The count lets finishSave() see whether anything changed after its snapshot. Both fields are
    // set before posting, so an observer that saves at once finds the settings marked as unsaved.
    ++_changeCount;
    _defaultDirty = true;
    platform::NotificationCenter::defaultCenter().post(LHUserDefaultsDidChangeNotification, this);
}

std::optional<QString> LHUserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value))
        return numberStringValue(value);
    return std::nullopt;
}

std::optional<QVariantList> LHUserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList)
        return value.toList();
    return std::nullopt;
}

std::optional<QVariantMap> LHUserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return std::nullopt;
}

std::optional<QByteArray> LHUserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

// All or nothing: one element that is not a string makes the whole result std::nullopt. An empty
// stored list gives std::nullopt too, so callers cannot tell it from a missing key.
std::optional<QStringList> LHUserDefaults::stringArrayForKey(const QString &key) const
{
    const std::optional<QVariantList> array = arrayForKey(key);
    if (!array || array->isEmpty())
        return std::nullopt;
    QStringList strings;
    strings.reserve(array->size());
    for (const QVariant &element : *array) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

// Strings are read up to the first character that does not fit, so "12abc" gives 12 and "YES"
// gives 0.
qint64 LHUserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (isNumber(value))
        return numberIntegerValue(value);
    if (value.typeId() == QMetaType::QString)
        return leadingInteger(value.toString());
    return 0;
}

float LHUserDefaults::floatForKey(const QString &key) const
{
    return float(doubleForKey(key));
}

double LHUserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return leadingDouble(value.toString());
    return 0;
}

bool LHUserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    // Compared as a double, because the integer route would cut 0.5 down to 0 and answer false.
    if (isFloatingPoint(value))
        return value.toDouble() != 0;
    if (isNumber(value))
        return numberIntegerValue(value) != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact: "yes", "true" and "2" all read as false, although the number 2 reads
        // as true.
        return text == QLatin1String("YES") || text == QLatin1String("1");
    }
    return false;
}

// Two stored forms are understood: a string is taken as a local path, and bytes as the archive
// that setURLForKey() writes. Bytes that do not unarchive to a URL give an empty one.
QUrl LHUserDefaults::URLForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString) {
        const QString path = value.toString();
        return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    }
    if (value.typeId() == QMetaType::QByteArray)
        return platform::KeyedUnarchiver::unarchivedObjectOfClass<QUrl>(value.toByteArray())
            .value_or(QUrl());
    return {};
}

void LHUserDefaults::setIntegerForKey(qint64 value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void LHUserDefaults::setFloatForKey(float value, const QString &key)
{
    // Widening to double is exact, so floatForKey() gives back the same float.
    setObjectForKey(QVariant(double(value)), key);
}

void LHUserDefaults::setDoubleForKey(double value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void LHUserDefaults::setBoolForKey(bool value, const QString &key)
{
    setObjectForKey(QVariant(value), key);
}

void LHUserDefaults::setURLForKey(const QUrl &url, const QString &key)
{
    if (url.isEmpty()) {
        removeObjectForKey(key);
        return;
    }
    // Archived and not stored as text, since URLForKey() would read a string as a local path and
    // spoil a URL that is not a file.
    setObjectForKey(platform::KeyedArchiver::archivedDataWithRootObject(url), key);
}

// `error` is filled in when the bookmark cannot be resolved, but not when the key is missing or
// holds no bytes; both cases return an empty URL. Renewing a stale bookmark saves through
// synchronize(), so the call can block on the disk.
QUrl LHUserDefaults::URLForSecurityScopedBookmarkDataForKey(const QString &key,
                                                            bool autoUpdateStaleBookmark,
                                                            platform::Error *error)
{
    const std::optional<QByteArray> data = dataForKey(key);
    if (!data)
        return {};
    bool isStale = false;
    platform::Error resolveError;
    const QUrl url = platform::Bookmark::URLByResolvingBookmarkData(*data, &isStale, &resolveError);
    if (url.isEmpty()) {
        platform::setError(error, resolveError);
        return {};
    }
    if (autoUpdateStaleBookmark && isStale) {
        const QByteArray renewed = platform::Bookmark::bookmarkDataForURL(url);
        // If no new bookmark can be made, the stale one stays stored, since it did still resolve.
        if (!renewed.isEmpty()) {
            setObjectForKey(renewed, key);
            synchronize();
        }
    }
    return url;
}

// Writes the current settings and waits for the result. It must not be called from an operation on
// the save queue, completions run there included, because it would wait for itself. finishSave()
// may not have run yet when this returns, so the settings can still be marked as unsaved for a
// while.
bool LHUserDefaults::synchronize()
{
    if (!_defaultDirty)
        return true;
    QList<std::function<void(bool)>> pending;
    // The running save may have copied the map before the latest changes, so it is waited for and
    // a new one follows. Its finishSave() may still be pending on the main queue, so the flags are
    // reset by hand; otherwise the new request would just be queued behind a save that has ended.
    // The waiting completions move over to the new save.
    if (_hasRunningSyncOp) {
        _needToRerunSyncOp = false;
        _syncDataOpertionQueue->waitUntilAllOperationsAreFinished();
        _hasRunningSyncOp = false;
        _defaultDirty = true;
        pending.swap(_pendingCompletions);
    }
    // The result is taken from the operation itself and not from finishSave(), which needs the
    // main queue to run and may not get the chance while this thread waits or the program quits.
    auto recorded = std::make_shared<std::atomic<bool>>(false);
    saveInBackgroundCompletion([recorded, pending](bool success) {
        recorded->store(success);
        for (const auto &completion : pending)
            completion(success);
    });
    _syncDataOpertionQueue->waitUntilAllOperationsAreFinished();
    return recorded->load();
}

// Where the completion runs depends on the path: in the caller when there is nothing to save or
// the file is read-only, on the save queue after a write, and on the main queue when failSave()
// answers it.
void LHUserDefaults::saveInBackgroundCompletion(std::function<void(bool success)> completion)
{
    if (!_defaultDirty) {
        if (completion)
            completion(true);
        return;
    }
    if (m_readOnly) {
        qWarning("LHUserDefaults: not saving the settings to %s: the file there could not be "
                 "read, and saving would replace the settings it holds",
                 qPrintable(saveURL().toLocalFile()));
        if (completion)
            completion(false);
        return;
    }
    if (_hasRunningSyncOp) {
        // The running save may hold an older copy, so this request is answered by the follow-up
        // save and not by the current one.
        _needToRerunSyncOp = true;
        if (completion)
            _pendingCompletions.append(std::move(completion));
        return;
    }
    _hasRunningSyncOp = true;
    const QUrl url = saveURL();
    // The operation works on copies of the map, URL and hook, so the settings may change or the
    // object go away while it writes. The count is taken together with the map, so that the two
    // match.
    const QVariantMap snapshot = _backingDict;
    const quint64 snapshotChangeCount = _changeCount;
    const std::function<void()> hook = _willWriteHook;
    const QPointer<LHUserDefaults> guard(this);
    _syncDataOpertionQueue->addOperation([=, completion = std::move(completion)] {
        if (hook)
            hook();
        platform::Error error;
        // An empty save URL, left when the settings folder could not be made, fails here without a
        // write.
        const bool success = url.isLocalFile() &&
            platform::PropertyList::writeToFile(snapshot, url.toLocalFile(),
                                                platform::PropertyList::Format::Binary, &error);
        // The save flags are settled on the main queue and not on the worker. The guard is tested
        // there because the object may have been destroyed in the meantime.
        platform::mainQueue().async([guard, success, snapshotChangeCount] {
            if (!guard)
                return;
            if (success)
                guard->finishSave(snapshotChangeCount);
            else
                guard->failSave();
        });
        if (completion)
            completion(success);
    });
}

void LHUserDefaults::finishSave(quint64 snapshotChangeCount)
{
    // The flags are reset before the new request: with the running flag still set it would queue
    // itself again, and without the dirty flag it would return with no write. Three requests made
    // during one save lead to one more write, whose result answers all three completions.
    if (_needToRerunSyncOp) {
        _defaultDirty = true;
        _hasRunningSyncOp = false;
        _needToRerunSyncOp = false;
        QList<std::function<void(bool)>> pending;
        pending.swap(_pendingCompletions);
        saveInBackgroundCompletion(pending.isEmpty() ? std::function<void(bool)>()
                                                     : [pending](bool success) {
                                                           for (const auto &completion : pending)
                                                               completion(success);
                                                       });
        return;
    }
    _hasRunningSyncOp = false;
    _needToRerunSyncOp = false;
    // A snapshot taken at count 7 with the count now at 9 leaves two changes unsaved, so the
    // settings stay dirty.
    _defaultDirty = _changeCount != snapshotChangeCount;
}

// Waiting requests are told of the failure without a new attempt. The settings stay dirty, so the
// next save request tries again.
void LHUserDefaults::failSave()
{
    _defaultDirty = true;
    _hasRunningSyncOp = false;
    _needToRerunSyncOp = false;
    QList<std::function<void(bool)>> pending;
    // Emptied before the calls, so a completion that asks for another save adds to a fresh list
    // and not to the one being walked.
    pending.swap(_pendingCompletions);
    for (const auto &completion : pending)
        completion(false);
}

void LHUserDefaults::registerForAppDidResignActiveAndAppWillTerminateNotifications()
{
    // Dropping old connections first keeps a repeated call from saving twice for one event.
    unRegisterForAppDidResignActiveAndAppWillTerminateNotifications();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    _applicationConnections.append(connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        appDidResignActiveOrWillTerminateEvent(ApplicationEvent::WillTerminate);
    }));
    if (auto *guiApp = qobject_cast<QGuiApplication *>(app)) {
        // Remembered now so that the first state change is compared with the real state. Without a
        // GUI application there is no such state, and quitting alone triggers a save.
        _lastApplicationState = QGuiApplication::applicationState();
        _applicationConnections.append(connect(guiApp, &QGuiApplication::applicationStateChanged,
                                               this, &LHUserDefaults::onApplicationStateChanged));
    }
}

void LHUserDefaults::unRegisterForAppDidResignActiveAndAppWillTerminateNotifications()
{
    for (const QMetaObject::Connection &connection : std::as_const(_applicationConnections))
        disconnect(connection);
    _applicationConnections.clear();
}

void LHUserDefaults::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only leaving the active state counts, so going on from inactive to hidden does not save
    // again.
    const bool resigned =
        _lastApplicationState == Qt::ApplicationActive && state != Qt::ApplicationActive;
    _lastApplicationState = state;
    if (resigned)
        appDidResignActiveOrWillTerminateEvent(ApplicationEvent::DidResignActive);
}

void LHUserDefaults::appDidResignActiveOrWillTerminateEvent(ApplicationEvent event)
{
    // Losing focus saves in the background so that the interface does not stall. Quitting has to
    // block, because the process could end before a queued write is finished.
    switch (event) {
    case ApplicationEvent::DidResignActive:
        saveInBackgroundCompletion({});
        break;
    case ApplicationEvent::WillTerminate:
        synchronize();
        break;
    }
}

bool LHUserDefaults::automaticallySynchornizeWhenAppResignsActive() const
{
    return _automaticallySynchornizeWhenAppResignsActive;
}

void LHUserDefaults::setAutomaticallySynchornizeWhenAppResignsActive(bool flag)
{
    if (flag == _automaticallySynchornizeWhenAppResignsActive)
        return;
    _automaticallySynchornizeWhenAppResignsActive = flag;
    if (flag)
        registerForAppDidResignActiveAndAppWillTerminateNotifications();
    else
        unRegisterForAppDidResignActiveAndAppWillTerminateNotifications();
}

QUrl LHUserDefaults::saveURL() const
{
    QMutexLocker lock(&_propertyMutex);
    return _saveURL;
}

// Redirects later saves only: nothing is read from the new place, the settings are not marked as
// changed, and a save already started keeps the URL it copied. A read-only state found at
// construction also stays.
void LHUserDefaults::setSaveURL(const QUrl &url)
{
    QMutexLocker lock(&_propertyMutex);
    _saveURL = url;
}

QString LHUserDefaults::suiteName() const
{
    QMutexLocker lock(&_propertyMutex);
    return _suiteName;
}

// Runs on the save queue just before the write. A save copies the hook when it is requested, so a
// new hook does not affect one already queued.
void LHUserDefaults::setWillWriteHookForTesting(std::function<void()> hook)
{
    _willWriteHook = std::move(hook);
}
