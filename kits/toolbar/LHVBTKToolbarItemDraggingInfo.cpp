/*
 * Carries a toolbar item's identifier and duplicates flag through a drag. The source side encodes
 * the info into an archive and stores it in the mime data under a name derived from the pasteboard
 * type; the destination looks for that name, decodes the archive and gets an info or nothing.
 * Separately, the mime object remembers its source, which a destination can ask for when the drag
 * began in this process.
 */
#include "LHVBTKToolbarItemDraggingInfo.h"

#include "LHViewBasedToolbarKit.h"

namespace {

// Encoding and decoding share these keys; a key changed on one side alone would make the value
// unreadable on the other.
const QString IdentifierKey = QStringLiteral("itemIdentifier");
const QString DuplicatesKey = QStringLiteral("allowsDuplicatesInToolbar");

QString pasteboardType()
{
    return QString::fromLatin1(LHVBTKToolbarItemDraggingInfoPboardType);
}

} // namespace

LHVBTKToolbarItemDraggingInfo::LHVBTKToolbarItemDraggingInfo(const QString &itemIdentifier,
                                                             bool allowsDuplicatesInToolbar)
    : _allowsDuplicatesInToolbar(allowsDuplicatesInToolbar)
    , _itemIdentifier(itemIdentifier)
{ }

LHVBTKToolbarItemDraggingInfo
LHVBTKToolbarItemDraggingInfo::toolbarItemDraggingInfoWithIdentifier(const QString &itemIdentifier,
                                                                     bool allowsDuplicatesInToolbar)
{
    return LHVBTKToolbarItemDraggingInfo(itemIdentifier, allowsDuplicatesInToolbar);
}

QStringList LHVBTKToolbarItemDraggingInfo::writableTypesForPasteboard()
{
    return {pasteboardType()};
}

QStringList LHVBTKToolbarItemDraggingInfo::readableTypesForPasteboard()
{
    return {pasteboardType()};
}

QByteArray LHVBTKToolbarItemDraggingInfo::pasteboardPropertyListForType(const QString &type) const
{
    if (type != pasteboardType())
        return {};
    return platform::KeyedArchiver::archivedDataWithRootObject(*this);
}

std::optional<LHVBTKToolbarItemDraggingInfo>
LHVBTKToolbarItemDraggingInfo::initWithPasteboardPropertyListOfType(const QByteArray &propertyList,
                                                                    const QString &type)
{
    // Refuses a foreign type before touching its bytes, mirroring the check made when writing.
    if (type != pasteboardType())
        return std::nullopt;
    return platform::KeyedUnarchiver::unarchivedObjectOfClass<LHVBTKToolbarItemDraggingInfo>(
        propertyList);
}

QString LHVBTKToolbarItemDraggingInfo::archiveClassName()
{
    // A fixed string, so it has to be kept in step by hand if the class is renamed.
    return QStringLiteral("LHVBTKToolbarItemDraggingInfo");
}

void LHVBTKToolbarItemDraggingInfo::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(_itemIdentifier, IdentifierKey);
    coder.encodeBool(_allowsDuplicatesInToolbar, DuplicatesKey);
}

std::optional<LHVBTKToolbarItemDraggingInfo>
LHVBTKToolbarItemDraggingInfo::initWithCoder(const platform::KeyedUnarchiver &coder)
{
    // The identifier is required, because without it there is no item to insert. The flag is
    // optional: an archive holding an identifier but no flag yields an info that disallows
    // duplicates.
    const std::optional<QString> identifier = coder.decodeStringForKey(IdentifierKey);
    if (!identifier)
        return std::nullopt;
    return LHVBTKToolbarItemDraggingInfo(*identifier,
                                         coder.decodeBoolForKey(DuplicatesKey).value_or(false));
}

QString lhvbtk_mimeTypeForPasteboardType(const QString &type)
{
    // The type is appended unchanged, so a type "abc" ends the MIME name in "-abc". Writer and
    // reader both come through here and therefore agree on the name.
    return QStringLiteral("application/x-quillbox-") + type;
}

LHVBTKDraggingPasteboard::LHVBTKDraggingPasteboard(const LHVBTKToolbarItemDraggingInfo &info,
                                                   QObject *draggingSource)
    : m_draggingSource(draggingSource)
{
    // The archive is made here, at the start of the drag, so `info` need not outlive the
    // constructor.
    for (const QString &type : LHVBTKToolbarItemDraggingInfo::writableTypesForPasteboard())
        setData(lhvbtk_mimeTypeForPasteboardType(type), info.pasteboardPropertyListForType(type));
}

QObject *LHVBTKDraggingPasteboard::draggingSourceOf(const QMimeData *data)
{
    // The cast yields null for null data and for mime data of another class, so both count as
    // having no known source. The source may also be null because it was destroyed during the
    // drag.
    const auto *ours = qobject_cast<const LHVBTKDraggingPasteboard *>(data);
    return ours ? ours->draggingSource() : nullptr;
}

std::optional<LHVBTKToolbarItemDraggingInfo>
LHVBTKDraggingPasteboard::draggingInfoOf(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    for (const QString &type : LHVBTKToolbarItemDraggingInfo::readableTypesForPasteboard()) {
        const QString mimeType = lhvbtk_mimeTypeForPasteboardType(type);
        // The first type present decides: if its data does not decode, the result is empty and no
        // further type is tried.
        if (data->hasFormat(mimeType))
            return LHVBTKToolbarItemDraggingInfo::initWithPasteboardPropertyListOfType(
                data->data(mimeType), type);
    }
    return std::nullopt;
}
