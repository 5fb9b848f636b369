/*
 * Answers two questions for the icon grid: which kind of file a URL names, and which ICNS size
 * suits a wanted edge length. Both rest on tables that are filled once and only read afterwards.
 * The type tests first turn the URL into a MIME name and then look that name up, so a URL without
 * a type fails each of them.
 */
#include "LHImageBrowserKitFoundation.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/thumbnails/Thumbnailer.h"

#include <QFile>
#include <QMimeDatabase>

#include <cmath>
#include <mutex>

namespace {

constexpr const char *IcnsType = "image/x-icns";

// Written only inside the call_once block of load() and read only after load() has returned, which
// is why readers on several threads need no lock.
struct Tables
{
    QList<qint64> icnsSizes;
    QSet<QString> quicklookTypes;
};

// The static is built on the first call, so it does not depend on the order in which other globals
// are initialised.
Tables &tables()
{
    static Tables t;
    return t;
}

} // namespace

void LHImageBrowserKitFoundation::load()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Tables &t = tables();
        if (t.icnsSizes.isEmpty())
            t.icnsSizes = {16, 32, 64, 128, 256, 512, 1024};
        if (t.quicklookTypes.isEmpty()) {
            // What the generators read at this moment, plus the two drawing types.
            const QStringList readable = platform::Thumbnailer::supportedMimeTypes();
            t.quicklookTypes = QSet<QString>(readable.begin(), readable.end());
            t.quicklookTypes.insert(QStringLiteral("application/illustrator"));
            t.quicklookTypes.insert(QStringLiteral("image/svg+xml"));
        }
    });
}

const QList<qint64> &LHImageBrowserKitFoundation::icnsSizes()
{
    load();
    return tables().icnsSizes;
}

const QSet<QString> &LHImageBrowserKitFoundation::quicklookTypes()
{
    load();
    return tables().quicklookTypes;
}

const QList<qint64> &lhibvk_allPossibleICNSSizes()
{
    return LHImageBrowserKitFoundation::icnsSizes();
}

QString lhibvk_getFileUTIFromFileURL(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return {};
    const QString name = platform::lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot counts only with text on both sides: "a.txt" has an extension, while ".profile" (dot
    // at 0) and "name." (dot at the end) have none and go on to the content check.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    QMimeDatabase db;
    if (!hasExtension) {
        const platform::FileFacts::Facts target = platform::FileFacts::readTarget(path);
        if (!target.exists())
            return {};
        if (target.isDirectory())
            return QStringLiteral("inode/directory");
        // The contents tell the type, read by the name's own bytes.
        QFile file;
        // Only a regular file is opened, so a pipe or device is never read just to learn its type.
        // When opening fails, the name alone decides below.
        if (target.isRegular() && platform::openForReading(file, path))
            return db.mimeTypeForFileNameAndData(name, &file).name();
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    }
    // Nothing on disk is looked at here, so a name with an extension gets a type even when no such
    // file exists.
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
}

bool lhibvk_isFileURLTypeRecommendingQuicklookPreview(const QUrl &fileURL)
{
    const QString type = lhibvk_getFileUTIFromFileURL(fileURL);
    return !type.isEmpty() && LHImageBrowserKitFoundation::quicklookTypes().contains(type);
}

bool lhibvk_isFileURLICNSFileType(const QUrl &fileURL)
{
    const QString type = lhibvk_getFileUTIFromFileURL(fileURL);
    return !type.isEmpty() && type.compare(QLatin1String(IcnsType), Qt::CaseInsensitive) == 0;
}

// Relies on the table being in ascending order and not empty. 0 and negative sizes give the first
// entry.
qint64 lhibvk_nearestICNSSizeFromSize(qint64 size)
{
    const QList<qint64> &sizes = lhibvk_allPossibleICNSSizes();
    if (size <= sizes.first())
        return sizes.first();
    if (size > sizes.last())
        return sizes.last();
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        const qint64 lower = sizes[i - 1];
        const qint64 upper = sizes[i];
        // The strict comparison sends a tie upwards. For 700 the neighbours are 512 and 1024, and
        // 188 < 324 gives 512; for 768 both distances are 256, so 1024 wins. An exact size such as
        // 128 has distance 0 to the upper one and is returned as it is.
        if (size > lower && size <= upper)
            return (size - lower < upper - size) ? lower : upper;
    }
    return sizes.last();
}

qreal lhibvk_pointDistance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

bool lhibvk_IsOnSierraOrLater()
{
    return true;
}

bool lhibvk_IsOnHighSierraOrLater()
{
    return true;
}
