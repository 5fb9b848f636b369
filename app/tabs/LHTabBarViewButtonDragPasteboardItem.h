// What a tab drag puts on the drag pasteboard. It carries nothing: its presence proves that a tab
// is being dragged, and the strip that started the drag knows which one. Its type is ours, so it
// counts only in drags that come from this process.
#pragma once

#include "platform/archives/KeyedArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QMimeData;

// Our type for the drag of a tab button ("com.lhtabbarview.dragbutton.type").
inline constexpr const char *LHTabBarViewButtonDragPasteboardType =
    "application/x-quillbox-lhtabbarview-dragbutton";

inline QString tabDragType()
{
    return QString::fromLatin1(LHTabBarViewButtonDragPasteboardType);
}

class LHTabBarViewButtonDragPasteboardItem
{
public:
    static QStringList writableTypesForPasteboard();
    static QStringList readableTypesForPasteboard();
    // The keyed archive of the item for our type; null for any other.
    QByteArray pasteboardPropertyListForType(const QString &type) const;
    // A new item read from `data` of `type`; none when the type or the archive is not ours.
    static std::optional<LHTabBarViewButtonDragPasteboardItem>
    initWithPasteboardPropertyList(const QByteArray &data, const QString &type);

    // The item on a drag pasteboard, read only when the drag comes from this process (a drag
    // from elsewhere has no source here).
    static std::optional<LHTabBarViewButtonDragPasteboardItem>
    readFromDraggingPasteboard(const QMimeData *data, bool dragFromThisProcess);
    // New drag data holding the item.
    std::unique_ptr<QMimeData> mimeData() const;

    static bool supportsSecureCoding() { return true; }
    static QString archiveClassName()
    {
        return QStringLiteral("LHTabBarViewButtonDragPasteboardItem");
    }
    void encodeWithCoder(platform::KeyedArchiver &) const { }
    static std::optional<LHTabBarViewButtonDragPasteboardItem>
    initWithCoder(const platform::KeyedUnarchiver &)
    {
        return LHTabBarViewButtonDragPasteboardItem();
    }
};
