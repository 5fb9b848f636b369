/*
 * Keeps the folder of one tab, taken from a URL, from bookmark data or from two older settings,
 * and updates it when the bound pane moves to another folder. A change travels from the pane's
 * notify signal to the slot, which reads the property, stores the new URL under the lock and then
 * tells the delegate. Items made from a bookmark also hold security-scoped access to the resolved
 * folder, which the destructor gives back.
 */
#include "tabs/QBDirectoryTabItemRestoration.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/files/Bookmark.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {

const char *const CurrentDirectoryURLProperty = "currentDirectoryURL";

std::shared_ptr<QBDirectoryTabItemRestoration> migrateItemForKey(const QString &key, bool remove)
{
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    const QUrl url = store->URLForSecurityScopedBookmarkDataForKey(key, false, nullptr);
    // When the bookmark yields no URL, the function leaves before the removal below, so the stored
    // value is not dropped here.
    if (url.isEmpty())
        return nullptr;
    auto item = std::make_shared<QBDirectoryTabItemRestoration>(url, true);
    platform::Bookmark::startAccessingSecurityScopedResource(url);
    if (remove)
        store->removeObjectForKey(key);
    return item;
}

} // namespace

QBDirectoryTabItemRestoration::QBDirectoryTabItemRestoration(const QUrl &directoryURL,
                                                             bool wasRestore, QObject *parent)
    : QObject(parent)
    , m_wasRestored(wasRestore)
    , m_directoryURL(directoryURL)
{ }

// Ends the access begun when a bookmark was resolved. That URL is kept apart from m_directoryURL
// because the latter follows the pane and may name a different folder by now.
QBDirectoryTabItemRestoration::~QBDirectoryTabItemRestoration()
{
    if (!m_urlFromBookmarkOnInitWithCoder.isEmpty())
        platform::Bookmark::stopAccessingSecurityScopedResource(m_urlFromBookmarkOnInitWithCoder);
}

std::shared_ptr<QBDirectoryTabItemRestoration>
QBDirectoryTabItemRestoration::initWithBookmarkData(const QByteArray &bookmarkData)
{
    auto item = std::make_shared<QBDirectoryTabItemRestoration>(QUrl(), true);
    bool stale = false;
    const QUrl url = platform::Bookmark::URLByResolvingBookmarkData(bookmarkData, &stale);
    if (!url.isEmpty()) {
        platform::Bookmark::startAccessingSecurityScopedResource(url);
        item->m_urlFromBookmarkOnInitWithCoder = url;
        item->m_directoryURL = url;
    }
    return item;
}

QUrl QBDirectoryTabItemRestoration::directoryURL() const
{
    std::lock_guard lock(m_urlLock);
    return m_directoryURL;
}

void QBDirectoryTabItemRestoration::setDirectoryURL(const QUrl &url)
{
    std::lock_guard lock(m_urlLock);
    m_directoryURL = url;
}

void QBDirectoryTabItemRestoration::bindDirectoryURLToViewController(QObject *pane)
{
    if (m_isBound || !pane)
        return;
    // The flag is set before the property is looked up, so a pane without the property still uses
    // up the one binding, and later calls return at once.
    m_isBound = true;
    m_boundPane = pane;
    const QMetaObject *meta = pane->metaObject();
    const int index = meta->indexOfProperty(CurrentDirectoryURLProperty);
    if (index < 0) {
        qWarning("QBDirectoryTabItemRestoration: %s has no currentDirectoryURL to follow",
                 meta->className());
        return;
    }
    // The pane is known only as a QObject, so signal and slot are joined through their
    // meta-methods at run time. The slot takes no arguments and reads the property itself, so it
    // fits a notify signal with or without a parameter.
    const QMetaMethod notify = meta->property(index).notifySignal();
    const QMetaMethod slot =
        metaObject()->method(metaObject()->indexOfSlot("boundPaneCurrentDirectoryURLChanged()"));
    connect(pane, notify, this, slot);
}

void QBDirectoryTabItemRestoration::boundPaneCurrentDirectoryURLChanged()
{
    if (!m_boundPane)
        return;
    const QUrl newURL = m_boundPane->property(CurrentDirectoryURLProperty).toUrl();
    if (newURL.isEmpty())
        return;
    // The old URL must be read before it is overwritten. Both accessors release the lock before
    // returning, so the delegate can call directoryURL() without blocking on the non-recursive
    // mutex.
    const QUrl oldURL = directoryURL();
    setDirectoryURL(newURL);
    if (m_delegate)
        m_delegate->directoryTabItemRestorationDirectoryURLDidChangeFromToDirectoryURL(this, oldURL,
                                                                                       newURL);
}

QString QBDirectoryTabItemRestoration::description() const
{
    return QStringLiteral("<QBDirectoryTabItemRestoration %1 restored:%2>")
        .arg(directoryURL().toString(),
             m_wasRestored ? QStringLiteral("YES") : QStringLiteral("NO"));
}

std::shared_ptr<QBDirectoryTabItemRestoration>
QBDirectoryTabItemRestoration::tabItemByMigratingLegacySecondaryDirectory()
{
    auto item = migrateItemForKey(QString::fromLatin1(QBLegacySecondaryDirectoryBookmarkKey), true);
    // migrateItemForKey() has started access to this folder; recording the URL here is what makes
    // the destructor stop it.
    if (item)
        item->m_urlFromBookmarkOnInitWithCoder = item->directoryURL();
    return item;
}

std::shared_ptr<QBDirectoryTabItemRestoration>
QBDirectoryTabItemRestoration::tabItemByMigratingLegacyPrimaryDirectory()
{
    auto item = migrateItemForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey), false);
    if (item)
        item->m_urlFromBookmarkOnInitWithCoder = item->directoryURL();
    return item;
}

QList<std::shared_ptr<QBDirectoryTabItemRestoration>>
QBDirectoryTabItemRestoration::tabItemsArrayByMigratingLegacyPrimaryAndSecondaryDirectoryValues()
{
    // The secondary folder decides: without it the list is empty, whatever the primary setting
    // holds. When both exist the primary comes first, although it is migrated second.
    auto second = tabItemByMigratingLegacySecondaryDirectory();
    if (!second)
        return {};
    if (auto first = tabItemByMigratingLegacyPrimaryDirectory())
        return {first, second};
    return {second};
}
