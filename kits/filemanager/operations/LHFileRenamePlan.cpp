#include "LHFileRenamePlan.h"

#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"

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
        // The title was shown without its extension: it keeps it, still hidden. After a title
        // ending in an extension of no known type it is shown, so that the name reads whole.
        plan.kind = LHFileRenamePlan::Kind::RenameNow;
        plan.destination = destinationFor(title + QLatin1Char('.') + plan.oldExtension);
        plan.hideExtension = lhfmk_pathExtension(title).isEmpty();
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

LHFileRenamePlan::Choice LHFileRenamePlan::choice(bool useNewExtension) const
{
    if (kind != Kind::AskAboutExtension)
        return {destination, hideExtension};
    if (useNewExtension)
        return {useDestination, false};
    return {keepDestination, keepHideExtension};
}
