/*
 * Builds an empty content widget and a list as sidebar, hands both to the popover and acts as its
 * delegate. The widgets are stored before the attaching step, which fetches them through the
 * controller's getters. The dark mode setting is applied once at construction and again whenever
 * its change is announced. The controller deletes a widget at its end only if that widget still
 * exists and has no parent.
 */
#include "shell/StandInPopoverController.h"

#include "shell/RVPopover.h"
#include "shell/SizeStrings.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QIcon>
#include <QListWidget>

namespace {

// A few places, so that the drawer shows something until the real sidebar comes.
QWidget *makeStandInSidebar()
{
    auto *sidebar = new QListWidget;
    sidebar->setObjectName(QStringLiteral("standInSidebar"));
    sidebar->setFrameShape(QFrame::NoFrame);
    const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    for (const char *name : {"Home", "Desktop", "Documents", "Downloads", "Pictures"})
        sidebar->addItem(new QListWidgetItem(
            folder, QCoreApplication::translate("StandInPopoverController", name)));
    return sidebar;
}

} // namespace

StandInPopoverController::StandInPopoverController(RVPopover *popover, QObject *parent)
    : QObject(parent)
    , m_popover(popover)
{
    // No fill of its own: the popover's body shows through, light or dark.
    auto *content = new QWidget;
    content->resize(contentSizeFromSettings());
    m_content = content;
    m_sidebar = makeStandInSidebar();
    attachStandInPopoverController(popover, this);
    popover->setDarkModeEnabled(
        LHUserDefaults::standardUserDefaults()->boolForKey(DarkModeEnabledKey));
    // The settings store the choice before they announce it.
    m_darkModeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr,
        [this](const platform::Notification &) {
            // The popover may be gone before this controller; the QPointer then reads null.
            if (m_popover)
                m_popover->setDarkModeEnabled(
                    LHUserDefaults::standardUserDefaults()->boolForKey(DarkModeEnabledKey));
        },
        this);
}

StandInPopoverController::~StandInPopoverController()
{
    // Removed first, as the callback uses this object's members.
    platform::NotificationCenter::defaultCenter().removeObserver(m_darkModeObserver);
    // Once the popover holds the content, the popover's window owns it.
    if (m_content && !m_content->parent())
        delete m_content;
    if (m_sidebar && !m_sidebar->parent())
        delete m_sidebar;
}

QSize StandInPopoverController::contentSizeFromSettings()
{
    const std::optional<QString> saved =
        LHUserDefaults::standardUserDefaults()->stringForKey(SavedSizeForContentViewControllerKey);
    if (!saved)
        return DefaultContentSize;
    const QSizeF size = sizeFromString(*saved);
    // Both directions must pass: "{394, 249}" fails on its height and gives 700 by 480. Text
    // without numbers reads as 0 by 0 and ends here too.
    if (size.width() < MinimumContentSize.width() || size.height() < MinimumContentSize.height())
        return DefaultContentSize;
    // Fractions are rounded to the nearest whole pixel: a width of 600.6 becomes 601.
    return size.toSize();
}

ApplicationTerminateReply StandInPopoverController::applicationShouldTerminate()
{
    return ApplicationTerminateReply::TerminateNow;
}

bool StandInPopoverController::popoverShouldClose(RVPopover *popover)
{
    // A null popover has no sheets to protect, so it may close.
    return !popover || popover->sheets().isEmpty();
}

void attachStandInPopoverController(RVPopover *popover, StandInPopoverController *controller)
{
    popover->setContentViewController(controller->contentViewController());
    popover->setSidebarViewController(controller->sidebarViewController());
    popover->setDelegate(controller);
}
