#include "documents/DocumentVersions.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace DocumentVersions {

namespace {

constexpr const char *StoreKeyAttribute = "quillbox.versions-key";
constexpr const char *DateFormat = "yyyy-MM-ddTHH-mm-ss.zzz";

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QDateTime dateOfVersionName(const QString &name)
{
    QDateTime date = QDateTime::fromString(
        name.left(QLatin1String("yyyy-MM-ddTHH-mm-ss.zzz").size()), QLatin1String(DateFormat));
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace

QString versionsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QLatin1String("/Penwick-Works-Inc.QuillboxPlus/Versions");
}

QString autosavedFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QLatin1String("/Penwick-Works-Inc.QuillboxPlus/Autosaved");
}

QString newAutosavedCopyPath(const QString &name, const QString &suffix, const QDateTime &date)
{
    const QString folder = autosavedFolder();
    if (!makePrivateFolder(folder))
        return {};
    const QString dated = QStringLiteral("%1 (unsaved %2)")
                              .arg(name, date.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString path = folder + QLatin1Char('/') + dated + dotSuffix;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder + QLatin1Char('/') + dated + QStringLiteral(" %1").arg(n) + dotSuffix;
    return path;
}

QString storeKeyForFile(const QString &path)
{
    if (const std::optional<QByteArray> key =
            platform::ExtendedAttributes::value(path, QLatin1String(StoreKeyAttribute));
        key && !key->isEmpty() && !key->contains('/') && !key->startsWith('.'))
        return QString::fromLatin1(*key);
    const platform::FileIdentity identity = platform::FileIdentity::ofTarget(path);
    if (!identity.isValid())
        return {};
    const QString key = QStringLiteral("%1-%2").arg(identity.device()).arg(identity.inode());
    platform::ExtendedAttributes::setValue(path, QLatin1String(StoreKeyAttribute), key.toLatin1());
    return key;
}

platform::Error keepVersion(const QString &path, const QString &storeKey, const QDateTime &date)
{
    const QString folder = versionsFolder() + QLatin1Char('/') + storeKey;
    if (storeKey.isEmpty() || !makePrivateFolder(versionsFolder()) || !makePrivateFolder(folder))
        return platform::FileOps::errorForErrno(errno ? errno : EINVAL, folder,
                                                platform::FileOps::Access::Write);
    QString name = date.toUTC().toString(QLatin1String(DateFormat));
    const QString suffix = QFileInfo(path).completeSuffix();
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    QString destination = folder + QLatin1Char('/') + name;
    for (int n = 2; QFileInfo::exists(destination); ++n)
        destination = folder + QLatin1Char('/') + QString::number(n) + QLatin1Char('-') + name;
    return platform::FileOps::copyItem(path, destination);
}

QList<Version> versionsForKey(const QString &storeKey)
{
    QList<Version> versions;
    if (storeKey.isEmpty())
        return versions;
    const QDir folder(versionsFolder() + QLatin1Char('/') + storeKey);
    const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        QString dated = name;
        // "2-…" when two were kept in the same millisecond.
        if (const qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0 && dash < 4)
            dated = name.mid(dash + 1);
        const QDateTime date = dateOfVersionName(dated);
        if (date.isValid())
            versions.append({QUrl::fromLocalFile(folder.filePath(name)), date});
    }
    std::stable_sort(versions.begin(), versions.end(),
                     [](const Version &a, const Version &b) { return a.date > b.date; });
    return versions;
}

void removeVersionsOlderThan(const QDateTime &cutoff)
{
    const QDir store(versionsFolder());
    const QStringList keys = store.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &key : keys) {
        for (const Version &version : versionsForKey(key)) {
            if (version.date < cutoff)
                QFile::remove(version.url.toLocalFile());
        }
        store.rmdir(key);
    }
}

} // namespace DocumentVersions
