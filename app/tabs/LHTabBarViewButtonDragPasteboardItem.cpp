/*
 * Turns the tab drag marker into drag data and back. Writing archives the item under the one tab
 * type, and reading accepts that type alone and then has to unarchive the bytes. A reader gets
 * either an item or nothing, so its presence is the whole message.
 */
#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"

#include <QMimeData>

QStringList LHTabBarViewButtonDragPasteboardItem::writableTypesForPasteboard()
{
    return {tabDragType()};
}

QStringList LHTabBarViewButtonDragPasteboardItem::readableTypesForPasteboard()
{
    return {tabDragType()};
}

QByteArray
LHTabBarViewButtonDragPasteboardItem::pasteboardPropertyListForType(const QString &type) const
{
    if (type != tabDragType())
        return {};
    return platform::KeyedArchiver::archivedDataWithRootObject(*this);
}

std::optional<LHTabBarViewButtonDragPasteboardItem>
LHTabBarViewButtonDragPasteboardItem::initWithPasteboardPropertyList(const QByteArray &data,
                                                                     const QString &type)
{
    if (type != tabDragType())
        return std::nullopt;
    return platform::KeyedUnarchiver::unarchivedObjectOfClass<LHTabBarViewButtonDragPasteboardItem>(
        data);
}

std::optional<LHTabBarViewButtonDragPasteboardItem>
LHTabBarViewButtonDragPasteboardItem::readFromDraggingPasteboard(const QMimeData *data,
                                                                 bool dragFromThisProcess)
{
    // The format name alone could also be offered by another process, so the caller's word on the
    // drag's source is required as well.
    if (!data || !dragFromThisProcess || !data->hasFormat(tabDragType()))
        return std::nullopt;
    return initWithPasteboardPropertyList(data->data(tabDragType()), tabDragType());
}

std::unique_ptr<QMimeData> LHTabBarViewButtonDragPasteboardItem::mimeData() const
{
    auto data = std::make_unique<QMimeData>();
    // The same type names the format and selects the archive; with any other type the payload
    // would be empty.
    data->setData(tabDragType(), pasteboardPropertyListForType(tabDragType()));
    return data;
}
