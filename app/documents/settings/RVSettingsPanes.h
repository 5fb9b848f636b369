// Registers the program's settings panes with the settings window.
#pragma once

void registerSettingsPanes();
