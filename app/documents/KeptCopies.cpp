/*
 * Compares the modification times of the autosaved copies with one stored date, which is set anew
 * once the user has been alerted. The copies carry no mark of their own, so one modified after
 * that date is told of again.
 */
#include "documents/KeptCopies.h"

#include "documents/DocumentStrings.h"
#include "documents/DocumentVersions.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/files/FileNames.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeptCopies, "quillbox.documents.kept", QtInfoMsg)

namespace KeptCopies {

namespace {

QDateTime toldDate()
{
    // Stored in seconds and read back in milliseconds: 1.5 becomes 1500. A stored 0 gives the
    // start of 1970, so copies modified after that count as untold.
    const double seconds =
        LHUserDefaults::standardUserDefaults()->doubleForKey(QLatin1String(ToldDateKey));
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

} // namespace

QStringList untoldCopies()
{
    const QDateTime told = toldDate();
    QStringList names;
    for (const DocumentVersions::AutosavedCopy &copy : DocumentVersions::autosavedCopies()) {
        // A copy modified exactly at the noted time counts as told.
        if (copy.modified > told)
            names.append(copy.name);
    }
    return names;
}

void noteTold(const QDateTime &date)
{
    LHUserDefaults::standardUserDefaults()->setDoubleForKey(double(date.toMSecsSinceEpoch()) / 1000,
                                                            QLatin1String(ToldDateKey));
}

bool tellOnce(QWidget *window)
{
    const QStringList copies = untoldCopies();
    // Returning before noteTold() leaves the copies untold, so a later call can still tell of
    // them.
    if (copies.isEmpty() || !platform::Alert::canBeAnswered())
        return false;
    const QString folder = DocumentVersions::autosavedFolder();
    qCInfo(lcKeptCopies, "Changes kept when the program last ended are in %s: %s",
           qPrintable(folder), qPrintable(copies.join(QLatin1String(", "))));
    QStringList shown;
    for (const QString &copy : copies)
        shown.append(platform::displayFileName(copy));
    platform::Alert alert;
    alert.setMessageText(documentsText("Changes that were not saved were kept when Quillbox Plus "
                                       "last ended."));
    // One arg() call fills both places, so a “%2” in the folder's name is not replaced.
    alert.setInformativeText(
        documentsText("They are in the folder “%1”:\n%2")
            .arg(platform::displayFileName(folder), shown.join(QLatin1Char('\n'))));
    alert.addButtonWithTitle(documentsText("OK"));
    alert.beginSheetModalForWindow(window, {});
    noteTold();
    return true;
}

} // namespace KeptCopies
