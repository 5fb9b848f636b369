/*
 * Fills a pop-up menu with the sharing services for the URLs its delegate names, and keeps mirror
 * copies of that menu working alike. Each opening, of the button's own menu or of a mirror, runs
 * menuNeedsUpdate(), which stores the URLs and builds items carrying their service as data. A pick
 * reaches shareAction(), which sets the selected service, sends the button's action and then
 * forgets both service and URLs, so a receiver has to read them during that call.
 */
#include "LHSharingServiceChooserPopUpButton.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include "LHMenuTitles.h"
#include "platform/desktop/StandardIcons.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>

LHSharingServiceChooserPopUpButton::LHSharingServiceChooserPopUpButton(QWidget *parent)
    : LHValidatePopUpButton(parent)
    , _mirrorMenusArray(this)
{
    const QIcon face = platform::standardIcon(QStyle::SP_ArrowUp);
    setIcon(face);
    m_menu = new QMenu(this);
    m_faceItem = new QAction(face, QString(), m_menu);
    // A pull-down shows its first item as its face, not in the list.
    m_faceItem->setVisible(false);
    m_menu->addAction(m_faceItem);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_menu); });
    setMenu(m_menu);
}

LHSharingServiceChooserPopUpButton::~LHSharingServiceChooserPopUpButton()
{
    detachAllMirrorMenus();
}

void LHSharingServiceChooserPopUpButton::menuNeedsUpdate(QMenu *menu)
{
    // Only the button's own menu and the mirrors still registered are rebuilt.
    if (!menu || (menu != m_menu && !_mirrorMenusArray.contains(menu)))
        return;
    // actions() returns a copy of the list, so items can be removed while looping. The face item
    // is reused and therefore only taken out; the others stay alive until control is back in the
    // event loop.
    for (QAction *item : menu->actions()) {
        menu->removeAction(item);
        if (item != m_faceItem)
            item->deleteLater();
    }
    if (menu == m_menu)
        menu->addAction(m_faceItem);

    LHSharingServiceChooserPopUpButtonDelegate *source = delegate();
    // Kept for shareAction(), which shares these URLs without asking the delegate again. Opening
    // another of the menus replaces them.
    _urlsForSharingService =
        source ? source->URLsForSharingServiceChooserPopUpButton(this) : QList<QUrl>();
    const QList<std::shared_ptr<LHSharingService>> services = _urlsForSharingService.isEmpty()
        ? QList<std::shared_ptr<LHSharingService>>()
        : LHSharingService::sharingServicesForItems(_urlsForSharingService);
    for (const std::shared_ptr<LHSharingService> &service : services)
        menu->addAction(makeServiceItem(service, menu));
    if (services.isEmpty())
        menu->addAction(LHFMAK_LocalizedString(QStringLiteral("N/A")))->setEnabled(false);
}

QMenu *LHSharingServiceChooserPopUpButton::makeMirrorMenu()
{
    auto *mirror = new QMenu;
    for (QAction *item : m_menu->actions()) {
        if (item == m_faceItem)
            continue;
        // The disabled "N/A" entry carries no service, so it is copied by its looks alone.
        const auto service = item->data().value<std::shared_ptr<LHSharingService>>();
        if (service) {
            mirror->addAction(makeServiceItem(service, mirror));
        } else {
            auto *copy = new QAction(item->icon(), item->text(), mirror);
            copy->setEnabled(item->isEnabled());
            mirror->addAction(copy);
        }
    }
    connect(mirror, &QMenu::aboutToShow, this, [this, mirror] { menuNeedsUpdate(mirror); });
    _mirrorMenusArray.add(mirror);
    return mirror;
}

bool LHSharingServiceChooserPopUpButton::validateMenuItem(QAction *)
{
    return isActionValid();
}

void LHSharingServiceChooserPopUpButton::shareAction(QAction *item)
{
    _selectedSharingService =
        item ? item->data().value<std::shared_ptr<LHSharingService>>() : nullptr;
    // Without a service or URLs nothing is sent, yet the state below is cleared all the same.
    if (_selectedSharingService && !_urlsForSharingService.isEmpty())
        sendAction();
    _selectedSharingService.reset();
    _urlsForSharingService.clear();
}

QAction *LHSharingServiceChooserPopUpButton::makeServiceItem(
    const std::shared_ptr<LHSharingService> &service, QObject *parent)
{
    // Qt takes a single "&" in an item's text as a shortcut mark, so "Q&A" has to become "Q&&A" to
    // read as "Q&A".
    QString title = service->title();
    auto *item = new QAction(service->image(),
                             title.replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    item->setData(QVariant::fromValue(service));
    QPointer<QAction> guarded = item;
    connect(item, &QAction::triggered, this, [this, guarded] { shareAction(guarded); });
    return item;
}
