/*
 * Reports a settings file that was kept aside, using the settings themselves as the memory of what
 * is still untold. The path is first stored under a key, then read back from there, so a path left
 * by an earlier start is reported the same way as a new one. The key is removed only after the
 * alert has been put up.
 */
#include "shell/SettingsKeptAside.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/LocalizedString.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettingsKeptAside, "quillbox.settings.keptaside", QtInfoMsg)

namespace SettingsKeptAside {

namespace {

QString keptAsideText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

} // namespace

bool tellOnce(QWidget *window)
{
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    const QString key = QLatin1String(UntoldPathKey);
    // Kept in the new settings until told: a start that can show no alert leaves it to the next.
    const QUrl keptNow = store->settingsFileKeptAsideURL();
    // Once per process: otherwise a later call would store the path again after it was told.
    static bool noted = false;
    if (!noted && !keptNow.isEmpty())
        store->setObjectForKey(keptNow.toLocalFile(), key);
    noted = true;
    const QString kept = store->stringForKey(key).value_or(QString());
    if (kept.isEmpty() || !platform::Alert::canBeAnswered())
        return false;
    qCInfo(lcSettingsKeptAside,
           "The settings file could not be read when Quillbox Plus started; "
           "it was kept as %s and the settings started anew",
           qPrintable(kept));
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(keptAsideText("Your settings could not be read, so Quillbox Plus started "
                                       "with its default settings."));
    // Both names go into one arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    alert.setInformativeText(
        keptAsideText("The damaged settings file was kept as “%1” in the folder “%2”.")
            .arg(platform::displayFileName(platform::lastPathComponent(kept)),
                 platform::displayFileName(platform::parentPath(kept))));
    alert.addButtonWithTitle(keptAsideText("OK"));
    alert.beginSheetModalForWindow(window, {});
    store->removeObjectForKey(key);
    return true;
}

} // namespace SettingsKeptAside
