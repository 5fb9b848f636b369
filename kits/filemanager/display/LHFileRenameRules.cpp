/*
 * Turns the refusals of an in-place rename into alerts on the display controller that asked for
 * it. A refused plan is matched by its kind, and the returned flag tells the caller whether the
 * rename ends there. A name that is already taken goes through one shared text, whether it arrives
 * as a destination URL or as a plain name.
 */
#include "LHFileRenameRules.h"

#include "filemanager/display/LHControlViewController.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"

bool lhfm_alertForRefusedRenamePlan(const LHFileRenamePlan &plan,
                                    LHControlViewController *controller)
{
    if (plan.kind == LHFileRenamePlan::Kind::LeadingDot) {
        // The beep and the true result do not depend on the controller: with a null one the plan
        // still counts as refused, only without an alert.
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
    // Trailing slashes go first, so a folder destination such as /a/Photos/ is named "Photos" in
    // the alert.
    lhfm_alertRenameNameTaken(
        platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(destination)),
        controller);
}

void lhfm_alertRenameNameTaken(const QString &name, LHControlViewController *controller)
{
    if (!controller)
        return;
    // The name is filled in after the lookup, so the key stays constant and a translation has to
    // keep its %1.
    controller->showAlertWithTitleInformativeText(
        LHFMAK_LocalizedString(QStringLiteral("COULD_NOT_RENAME_FILE_ERROR_ALERT_MESSAGE")),
        LHFMAK_LocalizedString(QStringLiteral("Could not rename the file because a file with the "
                                              "name %1 already exists in the current directory."))
            .arg(name));
}
