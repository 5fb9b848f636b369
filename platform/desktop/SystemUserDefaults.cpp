/*
 * Opens a new QSettings object on one per-user INI file at each call and hands its ownership to
 * the caller.
 */
#include "SystemUserDefaults.h"

#include <QSettings>

namespace platform {

std::unique_ptr<QSettings> systemUserDefaults()
{
    // ~/.config/Penwick-Works-Inc/QuillboxPlus.ini: QSettings names INI files so.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Penwick-Works-Inc"),
                                       QStringLiteral("QuillboxPlus"));
}

} // namespace platform
