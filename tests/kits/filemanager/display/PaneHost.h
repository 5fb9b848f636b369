// The window of a pane in the display tests: it owns the pane's undo manager, which the display
// controllers find through their view's parents.
#pragma once

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "platform/desktop/UndoMenuValidation.h"

#include <QWidget>

class Host : public QWidget, public platform::UndoManagerProvider
{
public:
    LHFileManagementUndoManager manager;
    platform::UndoManager *undoManager() override { return &manager; }
};
