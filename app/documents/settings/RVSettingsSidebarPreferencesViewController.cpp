/*
 * Shows the mounted volumes setting as one checkbox and keeps no copy of it: the refresh reads it
 * from the sidebar controller's static getter, and a click writes it through the matching setter.
 */
#include "documents/settings/RVSettingsSidebarPreferencesViewController.h"

#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "platform/runtime/LocalizedString.h"

#include <QCheckBox>
#include <QVBoxLayout>

RVSettingsSidebarPreferencesViewController::RVSettingsSidebarPreferencesViewController(
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RVSettingsSidebarPreferencesViewController"));
    m_checkbox = new QCheckBox(
        platform::localizedString("QuillboxPlus", QStringLiteral("Show devices in the sidebar")),
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_checkbox);
    layout->addStretch(1);
    // Connected to clicked, which setChecked does not send, so a refresh cannot write the setting
    // back.
    connect(
        m_checkbox, &QCheckBox::clicked, this,
        &RVSettingsSidebarPreferencesViewController::displayMountedVolumesInSidebarCheckboxAction);
    resize(460, 90);
}

void RVSettingsSidebarPreferencesViewController::updateUserInterfaceControlsState()
{
    m_checkbox->setChecked(LHSidebarFileManagerViewController::includeMountedVolumesSection());
}

void RVSettingsSidebarPreferencesViewController::displayMountedVolumesInSidebarCheckboxAction()
{
    // The new state is read from the box, which Qt has already switched by the time clicked
    // arrives.
    LHSidebarFileManagerViewController::setIncludeMountedVolumesSection(m_checkbox->checkState() ==
                                                                        Qt::Checked);
}
