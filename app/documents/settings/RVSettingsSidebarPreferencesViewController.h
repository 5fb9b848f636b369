// The Sidebar settings pane: whether every sidebar shows the section of mounted volumes. The
// sidebar's class setting stores it and updates every open sidebar.
#pragma once

#include "documents/settings/RVSettingsPane.h"

#include <QWidget>

class QCheckBox;

class RVSettingsSidebarPreferencesViewController : public QWidget, public RVSettingsPane
{
    Q_OBJECT

public:
    explicit RVSettingsSidebarPreferencesViewController(QWidget *parent = nullptr);

    QWidget *view() override { return this; }
    void updateUserInterfaceControlsState() override;

    void displayMountedVolumesInSidebarCheckboxAction();
    QCheckBox *displayMountedVolumesInSidebarCheckbox() const { return m_checkbox; }

private:
    QCheckBox *m_checkbox = nullptr;
};
