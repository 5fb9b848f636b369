// What a drag of a toolbar item carries: the item's identifier (or the palette's whole default
// set) and whether the toolbar may hold it more than once. It travels as a keyed archive under
// the kit's own MIME type and only within this process.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "platform/archives/KeyedArchive.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKToolbarItemDraggingInfo
{
public:
    LHVBTKToolbarItemDraggingInfo(const QString &itemIdentifier, bool allowsDuplicatesInToolbar);
    static LHVBTKToolbarItemDraggingInfo
    toolbarItemDraggingInfoWithIdentifier(const QString &itemIdentifier,
                                          bool allowsDuplicatesInToolbar);

    QString itemIdentifier() const { return _itemIdentifier; }
    bool allowsDuplicatesInToolbar() const { return _allowsDuplicatesInToolbar; }

    // The one pasteboard type, written and read.
    static QStringList writableTypesForPasteboard();
    static QStringList readableTypesForPasteboard();
    // The archive for the kit's type; empty for any other type.
    QByteArray pasteboardPropertyListForType(const QString &type) const;
    // Nothing for another type or for data that does not decode as a dragging info.
    static std::optional<LHVBTKToolbarItemDraggingInfo>
    initWithPasteboardPropertyListOfType(const QByteArray &propertyList, const QString &type);

    static QString archiveClassName();
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    static std::optional<LHVBTKToolbarItemDraggingInfo>
    initWithCoder(const platform::KeyedUnarchiver &coder);
    static bool supportsSecureCoding() { return true; }

private:
    bool _allowsDuplicatesInToolbar = false;
    QString _itemIdentifier;
};

// The MIME type a pasteboard type travels as in a drag.
LHVIEWBASEDTOOLBARKIT_EXPORT QString lhvbtk_mimeTypeForPasteboardType(const QString &type);

// The data of a drag the kit starts. Only a drag of this process arrives as this class, so the
// dragging source it names is how a destination tells its own drags from everyone else's.
class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKDraggingPasteboard : public QMimeData
{
    Q_OBJECT

public:
    LHVBTKDraggingPasteboard(const LHVBTKToolbarItemDraggingInfo &info, QObject *draggingSource);

    QObject *draggingSource() const { return m_draggingSource; }
    // The source of a drag of this process whose data is `data`, else null.
    static QObject *draggingSourceOf(const QMimeData *data);
    // The first dragging info `data` yields.
    static std::optional<LHVBTKToolbarItemDraggingInfo> draggingInfoOf(const QMimeData *data);

private:
    QPointer<QObject> m_draggingSource;
};
