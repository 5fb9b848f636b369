#include "LHFileRenameRules.h"

#include "filemanager/display/LHControlViewController.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"

bool lhfm_isInvalidFileName(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')) ||
        name == QLatin1String(".") || name == QLatin1String("..");
}

LHFileRenamePlan lhfm_planRenameOfItemToTitle(const LHFileURLImageBrowserItemPtr &item,
                                              const QString &title)
{
    LHFileRenamePlan plan;
    if (!item)
        return plan;
    // What the file system cannot hold is refused, the two directory entries among them, before
    // the rule for names that would be hidden.
    const bool invalidName = lhfm_isInvalidFileName(title);
    if (!invalidName && title.startsWith(QLatin1Char('.'))) {
        plan.kind = LHFileRenamePlan::Kind::LeadingDot;
        return plan;
    }
    if (title.isEmpty() || isStringAllWhitespace(title) || title == item->fileTitle())
        return plan;
    if (invalidName) {
        plan.kind = LHFileRenamePlan::Kind::InvalidName;
        return plan;
    }
    const QUrl itemURL = item->fileURL();
    const bool isFolder = item->doesFileURLRepresentDirectory();
    const QString folderPath =
        platform::parentPath(platform::localPathWithoutTrailingSlashes(itemURL));
    const auto destinationFor = [&](const QString &name) {
        const QUrl url = QUrl::fromLocalFile(platform::childPath(folderPath, name));
        return isFolder ? URLByAppendingTrailingSlash(url) : url;
    };
    plan.oldExtension = validPathExtension(itemURL);
    plan.newExtension = validPathExtension(title);
    if (plan.oldExtension.compare(plan.newExtension, Qt::CaseInsensitive) == 0) {
        plan.kind = LHFileRenamePlan::Kind::RenameNow;
        plan.destination = destinationFor(title);
        plan.hideExtension = false;
    } else if (plan.newExtension.isEmpty()) {
        // The title was shown without its extension: it keeps it, still hidden.
        plan.kind = LHFileRenamePlan::Kind::RenameNow;
        plan.destination = destinationFor(title + QLatin1Char('.') + plan.oldExtension);
        plan.hideExtension = true;
    } else {
        plan.kind = LHFileRenamePlan::Kind::AskAboutExtension;
        const QString base = title.left(title.size() - plan.newExtension.size() - 1);
        plan.keepDestination = destinationFor(
            plan.oldExtension.isEmpty() ? base : base + QLatin1Char('.') + plan.oldExtension);
        plan.keepHideExtension = hasHiddenFileExtension(itemURL);
        plan.useDestination = destinationFor(title);
    }
    return plan;
}

bool lhfm_alertForRefusedRenamePlan(const LHFileRenamePlan &plan,
                                    LHControlViewController *controller)
{
    if (plan.kind == LHFileRenamePlan::Kind::LeadingDot) {
        platform::beep();
        if (controller)
            controller->showAlertWithTitleInformativeText(
                LHFMAK_LocalizedString(QStringLiteral(
                    "COULD_NOT_RENAME_FILE_NAME_BEGINS_WITH_DOT_CHOOSE_ANOTHER_NAME")),
                QString());
        return true;
    }
    if (plan.kind == LHFileRenamePlan::Kind::InvalidName) {
        platform::beep();
        if (controller)
            controller->showAlertWithTitleInformativeText(
                LHFMAK_LocalizedString(QStringLiteral("Invalid Filename")),
                LHFMAK_LocalizedString(QStringLiteral(
                    "Try using a name with fewer characters, or with no punctuation marks.")));
        return true;
    }
    return false;
}

void lhfm_alertRenameNameTaken(const QUrl &destination, LHControlViewController *controller)
{
    lhfm_alertRenameNameTaken(
        platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(destination)),
        controller);
}

void lhfm_alertRenameNameTaken(const QString &name, LHControlViewController *controller)
{
    if (!controller)
        return;
    controller->showAlertWithTitleInformativeText(
        LHFMAK_LocalizedString(QStringLiteral("COULD_NOT_RENAME_FILE_ERROR_ALERT_MESSAGE")),
        LHFMAK_LocalizedString(QStringLiteral("Could not rename the file because a file with the "
                                              "name %1 already exists in the current directory."))
            .arg(name));
}
