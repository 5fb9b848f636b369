/*
 * Keeps a pull-down menu of the folders on a URL's path, deepest first. A path control that is
 * used only for its data holds the URL and splits it into items; buildMenu() turns these into a
 * fresh menu after each change. Choosing a folder, here or in a mirror menu, leads to
 * changeURLAction(), which moves the button to that folder and then sends the action, while
 * setURL() changes it silently. Mirrors are refilled from the current menu whenever they are about
 * to show.
 */
#include "LHPathSelectorButton.h"

#include "LHPathControl.h"

#include "filemanager/model/UrlExtras.h"
#include "platform/desktop/StandardIcons.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace {

// Items carry their folder's URL as data; the title item its tag.
constexpr const char *TagProperty = "tag";

int pathComponentCount(const QUrl &url)
{
    // Skipping empty parts makes a trailing slash irrelevant: "/home/user" and "/home/user/" both
    // count 2, and "/" counts 0.
    return int(url.path().split(u'/', Qt::SkipEmptyParts).size());
}

// Made once per style and kept on it, decoded when first drawn: the button asks on every path
// change and every tab has one. A new style starts without it.
QIcon pathTemplateImage()
{
    constexpr const char *DecodedImageProperty = "_lhPathTemplateImage";
    QStyle *style = QApplication::style();
    const QVariant decoded = style->property(DecodedImageProperty);
    // A property that was never set reads as an invalid variant, so the type tells the first call
    // for a style from later ones.
    if (decoded.typeId() == QMetaType::QIcon)
        return decoded.value<QIcon>();
    const QIcon image = platform::standardIcon(QStyle::SP_DirOpenIcon, style);
    style->setProperty(DecodedImageProperty, QVariant::fromValue(image));
    return image;
}

} // namespace

LHPathSelectorButton::LHPathSelectorButton(const QUrl &url, QWidget *parent)
    : LHValidatePopUpButton(parent)
    , _offscreenPathControl(std::make_unique<LHPathControl>())
    , _mirrorMenusArray(this)
{
    setFixedSize(ButtonWidth, ButtonHeight);
    setAutoRaise(false);
    setCheckable(false);
    setIcon(pathTemplateImage());
    _offscreenPathControl->setURL(url);
    buildMenu();
}

LHPathSelectorButton::LHPathSelectorButton(QWidget *parent)
    : LHValidatePopUpButton(parent)
    , _offscreenPathControl(std::make_unique<LHPathControl>())
    , _mirrorMenusArray(this)
{ }

LHPathSelectorButton::~LHPathSelectorButton()
{
    // Mirrors belong to their callers and may outlive the button.
    detachAllMirrorMenus();
}

QList<QMenu *> LHPathSelectorButton::mirrorMenusArray() const
{
    return _mirrorMenusArray.menus();
}

QUrl LHPathSelectorButton::URL() const
{
    return _offscreenPathControl->URL();
}

void LHPathSelectorButton::setURL(const QUrl &url)
{
    if (url == URL())
        return;
    _offscreenPathControl->setURL(url);
    buildMenu();
}

void LHPathSelectorButton::changeURLAction(QAction *item)
{
    if (!item)
        return;
    const QUrl chosen = item->data().toUrl();
    // "/home" and "/home/" are the same folder here, so picking the current one sends no action;
    // setURL() by contrast compares the URLs exactly.
    if (URLByAppendingTrailingSlash(chosen) == URLByAppendingTrailingSlash(URL()))
        return;
    // The URL and menu change before the action is sent, so a receiver that asks URL() gets the
    // chosen folder.
    _offscreenPathControl->setURL(chosen);
    buildMenu();
    sendAction();
}

QMenu *LHPathSelectorButton::makeMirrorMenu()
{
    if (!m_menu)
        return nullptr;
    auto *mirror = new QMenu;
    for (QAction *item : m_menu->actions()) {
        // The title item is copied without a connection, since it is a face and not a choice;
        // folder copies lead to changeURLAction() like the originals.
        QAction *copy = tagOfItem(item) == TitleItemTag
            ? new QAction(item->icon(), item->text(), mirror)
            : makeFolderItem(item->text(), item->icon(), item->data().toUrl(), mirror);
        copy->setProperty(TagProperty, item->property(TagProperty));
        copy->setVisible(item->isVisible());
        mirror->addAction(copy);
    }
    connect(mirror, &QMenu::aboutToShow, this, [this, mirror] { menuNeedsUpdate(mirror); });
    // Listing the mirror is what lets menuNeedsUpdate() refill it.
    _mirrorMenusArray.add(mirror);
    return mirror;
}

void LHPathSelectorButton::detachMirrorMenu(QMenu *menu)
{
    _mirrorMenusArray.detach(menu);
}

void LHPathSelectorButton::detachAllMirrorMenus()
{
    _mirrorMenusArray.detachAll();
}

void LHPathSelectorButton::menuNeedsUpdate(QMenu *menu)
{
    // A menu that is not on the list keeps the items it has.
    if (!_mirrorMenusArray.contains(menu))
        return;
    // The menu owns the old copies and deletes them.
    menu->clear();
    // The title item is left out of a refill, and without a menu of its own the button leaves the
    // mirror empty.
    if (m_menu) {
        for (QAction *item : m_menu->actions()) {
            if (tagOfItem(item) == TitleItemTag)
                continue;
            QAction *copy = makeFolderItem(item->text(), item->icon(), item->data().toUrl(), menu);
            copy->setVisible(item->isVisible());
            menu->addAction(copy);
        }
    }
    validateItemsOfMenu(menu);
}

bool LHPathSelectorButton::validateMenuItem(QAction *)
{
    // The answer does not depend on the item: folder items are enabled or disabled together.
    return isActionValid();
}

qint64 LHPathSelectorButton::tagOfItem(const QAction *item)
{
    // Folder items have no tag property, and an invalid variant converts to 0.
    return item ? item->property(TagProperty).toLongLong() : 0;
}

void LHPathSelectorButton::buildMenu()
{
    QList<LHPathControlItem> components = _offscreenPathControl->pathItems();
    // The path control lists the root first: "/", "home", "user" have counts 0, 1, 2 and come out
    // as "user", "home", "/".
    std::stable_sort(components.begin(), components.end(),
                     [](const LHPathControlItem &a, const LHPathControlItem &b) {
                         return pathComponentCount(a.URL) > pathComponentCount(b.URL);
                     });
    auto *menu = new QMenu(this);
    auto *titleItem = new QAction(pathTemplateImage(), QString(), menu);
    titleItem->setProperty(TagProperty, TitleItemTag);
    // A pull-down shows its title item as its face, not in the list.
    titleItem->setVisible(false);
    menu->addAction(titleItem);
    for (const LHPathControlItem &component : std::as_const(components)) {
        if (component.URL.isEmpty())
            continue;
        const QIcon image(component.image.pixmap(ItemIconSize, ItemIconSize));
        QAction *item = makeFolderItem(LHPathControl::escapedTitle(component.title), image,
                                       component.URL, menu);
        // The root is kept in the menu but hidden, and the mirrors copy that visibility.
        item->setVisible(!LHPathControl::isRootFolderURL(component.URL));
        menu->addAction(item);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateItemsOfMenu(menu); });

    // The old menu may be the one whose item is being chosen right now.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
    // setMenu() does not take ownership; the menu belongs to the button through its parent.
    setMenu(menu);
}

QAction *LHPathSelectorButton::makeFolderItem(const QString &title, const QIcon &image,
                                              const QUrl &url, QObject *parent)
{
    auto *item = new QAction(image, title, parent);
    item->setData(url);
    // A null pointer, should the item be gone, is ignored by changeURLAction().
    QPointer<QAction> guarded = item;
    connect(item, &QAction::triggered, this, [this, guarded] { changeURLAction(guarded); });
    return item;
}

void LHPathSelectorButton::validateItemsOfMenu(QMenu *menu)
{
    for (QAction *item : menu->actions())
        if (tagOfItem(item) != TitleItemTag)
            item->setEnabled(validateMenuItem(item));
}
