// What the settings window asks of a pane: a view whose height is the height the window gives
// it, and a refresh that re-reads every setting the pane shows and writes nothing.
#pragma once

class QWidget;

class RVSettingsPane
{
public:
    virtual ~RVSettingsPane() = default;
    virtual QWidget *view() = 0;
    virtual void updateUserInterfaceControlsState() = 0;
};
