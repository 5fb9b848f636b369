#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"

#include <QMimeData>

namespace {

QString dragType()
{
    return QString::fromLatin1(LHTabBarViewButtonDragPasteboardType);
}

} // namespace

QStringList LHTabBarViewButtonDragPasteboardItem::writableTypesForPasteboard()
{
    return {dragType()};
}

QStringList LHTabBarViewButtonDragPasteboardItem::readableTypesForPasteboard()
{
    return {dragType()};
}

QByteArray
LHTabBarViewButtonDragPasteboardItem::pasteboardPropertyListForType(const QString &type) const
{
    if (type != dragType())
        return {};
    return platform::KeyedArchiver::archivedDataWithRootObject(*this);
}

std::optional<LHTabBarViewButtonDragPasteboardItem>
LHTabBarViewButtonDragPasteboardItem::initWithPasteboardPropertyList(const QByteArray &data,
                                                                     const QString &type)
{
    if (type != dragType())
        return std::nullopt;
    return platform::KeyedUnarchiver::unarchivedObjectOfClass<LHTabBarViewButtonDragPasteboardItem>(
        data);
}

std::optional<LHTabBarViewButtonDragPasteboardItem>
LHTabBarViewButtonDragPasteboardItem::readFromDraggingPasteboard(const QMimeData *data,
                                                                 bool dragFromThisProcess)
{
    if (!data || !dragFromThisProcess || !data->hasFormat(dragType()))
        return std::nullopt;
    return initWithPasteboardPropertyList(data->data(dragType()), dragType());
}

std::unique_ptr<QMimeData> LHTabBarViewButtonDragPasteboardItem::mimeData() const
{
    auto data = std::make_unique<QMimeData>();
    data->setData(dragType(), pasteboardPropertyListForType(dragType()));
    return data;
}
