/*
 * Shows a URL's path as a row of tool buttons, one per folder, and remembers which one was last
 * used. setURL() splits the path into items, then rebuilds the buttons and the per-component menus
 * from them, so an index means the same folder in all three lists. A left click sends the
 * control's action; a right click opens that component's copy of the template menu. Both store the
 * index first, and clickedPathItem() and the two pasteboard methods read it.
 */
#include "LHPathControl.h"

#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/files/Paths.h"
#include "platform/thumbnails/FileIcons.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

namespace {

constexpr int ComponentIconSize = 16;

} // namespace

LHPathControl::LHPathControl(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 0, 2, 0);
    m_layout->setSpacing(0);
    // The stretch stays the last layout item and pushes the components to the left.
    // rebuildComponents() inserts in front of it, at count() - 1, and stops clearing when it is
    // the one item left.
    m_layout->addStretch(1);
}

LHPathControl::~LHPathControl()
{
    // The copies are created without a parent, so nothing else deletes them; the buttons go as
    // children of the control.
    qDeleteAll(m_componentMenus);
}

QList<LHPathControlItem> LHPathControl::pathItemsForURL(const QUrl &url)
{
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    // An empty or relative path has no components, which leaves the bar without buttons.
    if (path.isEmpty() || !path.startsWith(u'/'))
        return {};
    QList<LHPathControlItem> items;
    items.append({QStringLiteral("/"), platform::folderURL(u"/"),
                  platform::FileIcons::iconForFile(QStringLiteral("/"))});
    qsizetype start = 1;
    // For "/home/user" the first round finds the slash at 5 and adds "home" with folder "/home";
    // the second starts at 6, finds none, takes the size 10 as the end and adds "user" with
    // "/home/user". For "/" the loop is not entered and the root stays the one item.
    while (start < path.size()) {
        qsizetype slash = path.indexOf(u'/', start);
        if (slash < 0)
            slash = path.size();
        const QString folder = path.left(slash);
        items.append({path.mid(start, slash - start), platform::folderURL(folder),
                      platform::FileIcons::iconForFile(folder)});
        start = slash + 1;
    }
    return items;
}

QString LHPathControl::escapedTitle(QString title)
{
    // "R&D" becomes "R&&D", which Qt draws as "R&D" again.
    return title.replace(u'&', QStringLiteral("&&"));
}

bool LHPathControl::isRootFolderURL(const QUrl &url)
{
    // "file:/" and "file:///" both name it.
    return url.isLocalFile() && platform::localPathWithoutTrailingSlashes(url) == u"/";
}

void LHPathControl::setURL(const QUrl &url)
{
    m_URL = url;
    m_pathItems = pathItemsForURL(url);
    // The old index counted along the previous path and could name an unrelated folder on the new
    // one.
    m_clickedIndex = -1;
    rebuildComponents();
    synchronizeComponentMenus();
}

void LHPathControl::setTemplateMenuForPathControlItems(QMenu *menu)
{
    // Setting the same menu again copies nothing, so later changes to the template's items reach
    // the copies at the next setURL().
    if (menu == _templateMenuForPathControlItems)
        return;
    _templateMenuForPathControlItems = menu;
    synchronizeComponentMenus();
}

QMenu *LHPathControl::menuForPathItemAtIndex(qsizetype index) const
{
    return index >= 0 && index < m_componentMenus.size() ? m_componentMenus.at(index) : nullptr;
}

QToolButton *LHPathControl::buttonForPathItemAtIndex(qsizetype index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

std::optional<LHPathControlItem> LHPathControl::clickedPathItem() const
{
    if (m_clickedIndex < 0 || m_clickedIndex >= m_pathItems.size())
        return std::nullopt;
    return m_pathItems.at(m_clickedIndex);
}

QObject *LHPathControl::validRequestorForSendTypeReturnType(const QString &sendType,
                                                            const QString &returnType)
{
    const std::optional<LHPathControlItem> clicked = clickedPathItem();
    // Only sending is supported: a request that also wants data back is refused, as is one made
    // before a component was clicked.
    if (sendType == QLatin1String(FileURLType) && returnType.isEmpty() && clicked &&
        !clicked->URL.isEmpty())
        return this;
    return nullptr;
}

bool LHPathControl::writeSelectionToPasteboardTypes(QMimeData *pasteboard, const QStringList &types)
{
    const std::optional<LHPathControlItem> clicked = clickedPathItem();
    if (!pasteboard || !types.contains(QLatin1String(FileURLType)) || !clicked ||
        clicked->URL.isEmpty())
        return false;
    // Clearing first keeps formats left by an earlier owner from being offered beside the URL.
    pasteboard->clear();
    pasteboard->setUrls({clicked->URL});
    return pasteboard->urls() == QList<QUrl> {clicked->URL};
}

void LHPathControl::contextMenuEvent(QContextMenuEvent *event)
{
    // Beside the components: nothing is offered.
    m_clickedIndex = -1;
    // An accepted event does not travel on to the parent widget, whose own context menu would
    // otherwise open.
    event->accept();
}

void LHPathControl::rebuildComponents()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    while (m_layout->count() > 1)
        delete m_layout->takeAt(0)->widget();
    for (qsizetype i = 0; i < m_pathItems.size(); ++i) {
        const LHPathControlItem &item = m_pathItems.at(i);
        if (i > 0) {
            auto *separator = new QLabel(QStringLiteral("\u203A"), this);
            separator->setTextFormat(Qt::PlainText);
            m_layout->insertWidget(m_layout->count() - 1, separator);
        }
        auto *button = new QToolButton(this);
        button->setText(escapedTitle(item.title));
        button->setIcon(item.image);
        button->setIconSize(QSize(ComponentIconSize, ComponentIconSize));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        // With this policy the button emits a signal instead of passing the event up to
        // contextMenuEvent(), which would forget the clicked component.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QToolButton::clicked, this, [this, i] {
            // Stored before the action goes out, so that its receiver can ask clickedPathItem().
            m_clickedIndex = i;
            platform::ResponderChain::sendAction(m_action, m_target, this);
        });
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, i, button](const QPoint &position) {
                    showMenuOfComponent(i, button->mapToGlobal(position));
                });
        m_layout->insertWidget(m_layout->count() - 1, button);
        m_buttons.append(button);
    }
}

void LHPathControl::synchronizeComponentMenus()
{
    // A copy may be the menu whose item is being chosen right now (Open in New Tab moves the bar
    // to another folder from within the choice): it goes once the choice has returned.
    for (QMenu *menu : std::as_const(m_componentMenus))
        menu->deleteLater();
    m_componentMenus.clear();
    QMenu *templateMenu = _templateMenuForPathControlItems;
    if (!templateMenu)
        return;
    for (const LHPathControlItem &item : std::as_const(m_pathItems)) {
        auto *copy = new QMenu(templateMenu->title());
        for (QAction *original : templateMenu->actions()) {
            if (original->isSeparator()) {
                copy->addSeparator();
                continue;
            }
            QAction *action = copy->addAction(original->icon(), original->text());
            action->setEnabled(original->isEnabled());
            action->setVisible(original->isVisible());
            action->setData(item.URL);
            // The template may lose this item while the copy lives on, and triggering it may
            // delete it too; hence a guarded pointer, tested before and after the call.
            QPointer<QAction> source = original;
            const QUrl url = item.URL;
            connect(action, &QAction::triggered, action, [source, url] {
                if (!source)
                    return;
                const QVariant saved = source->data();
                source->setData(url);
                source->trigger();
                if (source)
                    source->setData(saved);
            });
        }
        m_componentMenus.append(copy);
    }
}

void LHPathControl::showMenuOfComponent(qsizetype index, const QPoint &position)
{
    // The index is kept even when there is no menu to show, and stays after the menu closes,
    // because popup() returns at once.
    m_clickedIndex = index;
    if (QMenu *menu = menuForPathItemAtIndex(index))
        menu->popup(position);
}
