/*
 * Reads and writes the editor's font size and name in LHUserDefaults, with no state of its own.
 * The getters replace unusable stored values, and the setters post the notification after the
 * store is updated, so an observer that reads back gets the new value.
 */
#include "documents/settings/MarkdownEditorFontSettings.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/runtime/NotificationCenter.h"

namespace {

void announceChange()
{
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(MarkdownEditorFontChangedNotification));
}

} // namespace

double MarkdownEditorFontSettings::fontSizeForEditor()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(MarkdownEditorFontSizeKey);
    const double size = defaults->doubleForKey(key);
    return size > 0 ? size : DefaultFontSize;
}

void MarkdownEditorFontSettings::setFontSizeForEditor(double size)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size > 0))
        return;
    LHUserDefaults::standardUserDefaults()->setDoubleForKey(
        size, QString::fromLatin1(MarkdownEditorFontSizeKey));
    announceChange();
}

std::optional<QString> MarkdownEditorFontSettings::fontNameForEditor()
{
    std::optional<QString> name = LHUserDefaults::standardUserDefaults()->stringForKey(
        QString::fromLatin1(MarkdownEditorFontNameKey));
    if (name && name->isEmpty())
        return std::nullopt;
    return name;
}

void MarkdownEditorFontSettings::setFontNameForEditor(const std::optional<QString> &name)
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(MarkdownEditorFontNameKey);
    // No name and an empty name both remove the key, which returns the editor to having no chosen
    // font.
    if (name && !name->isEmpty())
        defaults->setObjectForKey(*name, key);
    else
        defaults->removeObjectForKey(key);
    announceChange();
}
