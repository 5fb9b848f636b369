// The alerts of an in-place rename that every display controller shows alike: a refused name and
// a name that is taken.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/operations/LHFileRenamePlan.h"

#include <QString>
#include <QUrl>

class LHControlViewController;

// Beeps and shows the alert of a refused plan (LeadingDot, InvalidName); false for the others.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool
lhfm_alertForRefusedRenamePlan(const LHFileRenamePlan &plan, LHControlViewController *controller);

// The alert of a rename onto a name that is taken, naming the destination's file name or the
// given name.
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertRenameNameTaken(const QUrl &destination, LHControlViewController *controller);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfm_alertRenameNameTaken(const QString &name, LHControlViewController *controller);
