#include "LHSidebarFileManagerFavoritesListSection.h"

#include "LHSidebarFavoritesStoredList_p.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/SystemUserDefaults.h"
#include "platform/runtime/NotificationCenter.h"

#include <QSettings>

namespace {

LHSidebarFavoritesListItem::Ptr asFavorite(const LHSidebarFileManagerListItemPtr &item)
{
    return std::dynamic_pointer_cast<LHSidebarFavoritesListItem>(item);
}

} // namespace

LHSidebarFileManagerFavoritesListSection::Ptr
LHSidebarFileManagerFavoritesListSection::sharedSidebarFavoritesList()
{
    static const Ptr shared = make();
    return shared;
}

LHSidebarFileManagerFavoritesListSection::Ptr
LHSidebarFileManagerFavoritesListSection::make(LHUserDefaults *store)
{
    auto section = std::make_shared<LHSidebarFileManagerFavoritesListSection>(
        ConstructionTag(), store ? store : LHUserDefaults::standardUserDefaults());
    section->load();
    return section;
}

LHSidebarFileManagerFavoritesListSection::LHSidebarFileManagerFavoritesListSection(
    ConstructionTag, LHUserDefaults *store)
    : m_store(store)
{ }

LHSidebarFileManagerFavoritesListSection::~LHSidebarFileManagerFavoritesListSection()
{
    for (const LHSidebarFavoritesListItem::Ptr &item : std::as_const(_dataArray))
        item->invalidate();
}

void LHSidebarFileManagerFavoritesListSection::load()
{
    const QString key = LHSidebarFileManagerFavoritesListSectionKey;
    QVariant stored = m_store->objectForKey(key);
    if (!stored.isValid()) {
        // A one-time move of the list out of the system's defaults into our own settings file.
        const std::unique_ptr<QSettings> system = platform::systemUserDefaults();
        if (system->contains(key)) {
            stored = system->value(key).toByteArray();
            m_store->setObjectForKey(stored, key);
            system->remove(key);
            system->sync();
        }
    }

    const std::weak_ptr<LHSidebarFavoritesListItemDelegate> self = weak_from_this();
    if (stored.isValid()) {
        // Whatever does not read as the stored form gives an empty list, and nothing is seeded:
        // the user had a list.
        const QByteArray data =
            stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
        for (const LHSidebarFavoritesListItemCodedForm &form :
             lhfmk_unarchivedFavoritesList(data)) {
            if (const auto item = LHSidebarFavoritesListItem::initWithCoder(form)) {
                (*item)->setDelegate(self);
                _dataArray.append(*item);
            }
        }
        return;
    }

    if (qEnvironmentVariableIsSet(LHSandboxedEnvironmentVariable))
        return;
    // A first run shows the usual folders; they are stored with the first change.
    for (auto make : {&LHSidebarFavoritesListItem::documentsDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::desktopDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::picturesDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::moviesDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::applicationsDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::musicDirectorySidebarItem,
                      &LHSidebarFavoritesListItem::downloadsDirectorySidebarItem}) {
        const LHSidebarFavoritesListItem::Ptr item = make();
        item->setDelegate(self);
        _dataArray.append(item);
    }
}

QString LHSidebarFileManagerFavoritesListSection::title() const
{
    return LHFMAK_LocalizedString(QStringLiteral("Favorites"));
}

LHSidebarFileManagerListItemPtr
LHSidebarFileManagerFavoritesListSection::childAtIndex(qint64 index) const
{
    if (index < 0 || index >= _dataArray.size())
        return nullptr;
    return _dataArray.at(index);
}

LHSidebarFileManagerListItemPtr LHSidebarFileManagerFavoritesListSection::lastItem() const
{
    return _dataArray.isEmpty() ? nullptr : _dataArray.last();
}

bool LHSidebarFileManagerFavoritesListSection::hasSidebarItemForURL(const QUrl &url) const
{
    for (const LHSidebarFavoritesListItem::Ptr &item : _dataArray) {
        if (LHIsFileURLEqualToFileURL(item->fileURL(), url))
            return true;
    }
    return false;
}

bool LHSidebarFileManagerFavoritesListSection::hasSidebarItemOfType(
    qint64 favoritesListItemType) const
{
    for (const LHSidebarFavoritesListItem::Ptr &item : _dataArray) {
        if (item->favoritesListItemType() == favoritesListItemType)
            return true;
    }
    return false;
}

bool LHSidebarFileManagerFavoritesListSection::isItemOfAcceptableChildType(
    const LHSidebarFileManagerListMember *member) const
{
    return dynamic_cast<const LHSidebarFavoritesListItem *>(member) != nullptr;
}

LHSidebarFileManagerListItemPtr
LHSidebarFileManagerFavoritesListSection::makeItemForURL(const QUrl &url)
{
    return LHSidebarFavoritesListItem::initWithFileURL(url);
}

qsizetype LHSidebarFileManagerFavoritesListSection::indexOfItem(
    const LHSidebarFavoritesListItem::Ptr &item) const
{
    for (qsizetype i = 0; i < _dataArray.size(); ++i) {
        if (_dataArray.at(i)->isEqual(*item))
            return i;
    }
    return -1;
}

void LHSidebarFileManagerFavoritesListSection::addSidebarItem(
    const LHSidebarFileManagerListItemPtr &item)
{
    insertSidebarItemAtIndex(item, _dataArray.size());
}

void LHSidebarFileManagerFavoritesListSection::insertSidebarItemAtIndex(
    const LHSidebarFileManagerListItemPtr &item, qint64 index)
{
    const LHSidebarFavoritesListItem::Ptr favorite = asFavorite(item);
    if (!favorite || index < 0 || index > _dataArray.size())
        return;
    favorite->setDelegate(weak_from_this());
    _dataArray.insert(index, favorite);
    _updateDataInUserDefaults();
    postChange(
        {{LHSidebarFileManagerFavoritesListChangedAddedURLUserInfoKey, favorite->fileURL()}});
}

void LHSidebarFileManagerFavoritesListSection::removeSidebarItem(
    const LHSidebarFileManagerListItemPtr &item)
{
    const LHSidebarFavoritesListItem::Ptr favorite = asFavorite(item);
    if (!favorite)
        return;
    favorite->invalidate();
    _dataArray.removeIf(
        [&](const LHSidebarFavoritesListItem::Ptr &entry) { return entry->isEqual(*favorite); });
    _updateDataInUserDefaults();
    postChange(
        {{LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey, favorite->fileURL()}});
}

void LHSidebarFileManagerFavoritesListSection::moveSidebarItemToIndex(
    const LHSidebarFileManagerListItemPtr &item, qint64 index)
{
    const LHSidebarFavoritesListItem::Ptr favorite = asFavorite(item);
    if (!favorite)
        return;
    const qsizetype oldIndex = indexOfItem(favorite);
    if (oldIndex < 0 || index < 0 || index > _dataArray.size() || oldIndex == index)
        return;
    const LHSidebarFavoritesListItem::Ptr moving = _dataArray.at(oldIndex);
    if (oldIndex < index) {
        _dataArray.insert(index, moving);
        _dataArray.removeAt(oldIndex);
    } else {
        _dataArray.removeAt(oldIndex);
        _dataArray.insert(index, moving);
    }
    _updateDataInUserDefaults();
    postChange({});
}

void LHSidebarFileManagerFavoritesListSection::sidebarFavoritesListItemWasDeleted(
    const LHSidebarFavoritesListItem::Ptr &item)
{
    // Not stored: the bookmark stays in the settings until the next change is stored.
    const qsizetype index = indexOfItem(item);
    if (index < 0)
        return;
    _dataArray.removeAt(index);
    postChange({{LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey, item->fileURL()}});
}

void LHSidebarFileManagerFavoritesListSection::_updateDataInUserDefaults()
{
    QList<LHSidebarFavoritesListItemCodedForm> forms;
    forms.reserve(_dataArray.size());
    for (const LHSidebarFavoritesListItem::Ptr &item : std::as_const(_dataArray))
        forms.append(item->encodeWithCoder());
    const QByteArray data = lhfmk_archivedFavoritesList(forms);
    if (!data.isEmpty())
        m_store->setObjectForKey(data, LHSidebarFileManagerFavoritesListSectionKey);
}

void LHSidebarFileManagerFavoritesListSection::postChange(const QVariantMap &userInfo)
{
    platform::NotificationCenter::defaultCenter().post(
        LHSidebarFileManagerFavoritesListChangedNotification, this, userInfo);
}
