/*
 * Answers a drop target's questions about a drag. While a dragging session exists, its source and
 * items take precedence; otherwise the answers come from the pasteboard and the values stored
 * here.
 */
#include "LHDraggingInfo.h"

#include <QUrl>

platform::DragOperation LHDraggingInfo::draggingSourceOperationMask() const
{
    platform::DragOperation mask = platform::dragOperationMaskForDropActions(m_possibleActions);
    bool ignoreModifiers = false;
    if (LHDraggingSession *session = m_session; session && session->source()) {
        mask = session->source()->draggingSessionSourceOperationMaskForDraggingContext(
            session, LHDraggingContextWithinApplication);
        ignoreModifiers = session->source()->ignoreModifierKeysForDraggingSession(session);
    }
    // Modifier keys narrow or change the mask only if the session's source does not ask to ignore
    // them; without a source they apply.
    return ignoreModifiers ? mask : platform::dragOperationMaskForModifiers(mask, m_modifiers);
}

// A count set explicitly wins. Otherwise three file URLs count as 3, and other content counts as a
// single item whatever its number of formats.
qint64 LHDraggingInfo::numberOfValidItemsForDrop() const
{
    if (m_numberOfValidItems)
        return *m_numberOfValidItems;
    if (!m_pasteboard)
        return 0;
    if (m_pasteboard->hasFormat(QLatin1String(LHPasteboardTypeFileURL)))
        return m_pasteboard->urls().size();
    return m_pasteboard->formats().isEmpty() ? 0 : 1;
}

LHDraggingFormation LHDraggingInfo::draggingFormation() const
{
    return m_session ? m_session->draggingFormation() : m_formation;
}

// Stored here as well, so the formation can still be read once there is no session.
void LHDraggingInfo::setDraggingFormation(LHDraggingFormation formation)
{
    m_formation = formation;
    if (m_session)
        m_session->setDraggingFormation(formation);
}

LHSpringLoadingHighlight LHDraggingInfo::springLoadingHighlight() const
{
    return m_springLoadingDriver ? m_springLoadingDriver->highlight()
                                 : LHSpringLoadingHighlightNone;
}

void LHDraggingInfo::resetSpringLoading() const
{
    if (m_springLoadingDriver)
        m_springLoadingDriver->reset();
}

void LHDraggingInfo::enumerateDraggingItemsForViewClassesUsingBlock(QWidget *,
                                                                    const QStringList &types,
                                                                    const ItemBlock &block) const
{
    if (!block || !types.contains(QLatin1String(LHPasteboardTypeFileURL)))
        return;
    // The items are gathered before the block runs, so the index it receives counts local files
    // only, without holes for skipped entries.
    QList<std::shared_ptr<LHDraggingItem>> items;
    if (m_session) {
        for (const std::shared_ptr<LHDraggingItem> &item : m_session->draggingItems()) {
            if (item->item().url.isLocalFile())
                items.append(item);
        }
    } else if (m_pasteboard) {
        const QList<QUrl> urls = m_pasteboard->urls();
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                items.append(std::make_shared<LHDraggingItem>(LHPasteboardWriter::forURL(url)));
        }
    }
    bool stop = false;
    for (qint64 i = 0; i < items.size() && !stop; ++i)
        block(items.at(i), i, &stop);
    // Comes after the loop because the block may have changed the items' images.
    if (m_session)
        m_session->draggingImageComponentsDidChange();
}
