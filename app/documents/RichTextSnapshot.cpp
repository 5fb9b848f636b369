/*
 * Copies a rich text into flat lists and rebuilds an equal text object from them. The copying half
 * walks the blocks and their fragments once, keeping formats as indexes into a copied format table
 * and text as ranges of one raw string. The rebuilding half replays those lists through a cursor
 * into a new text object. Blocks and runs are both stored in text order, so the rebuild needs a
 * single run index that moves forward and is not reset between blocks.
 */
#include "documents/RichTextSnapshot.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

std::optional<RichTextSnapshot> RichTextSnapshot::take(const QTextDocument &document)
{
    if (!document.rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    RichTextSnapshot snapshot;
    // Raw text keeps one character per text position, paragraph separators and pictures included,
    // so block and run positions index m_text directly.
    snapshot.m_text = document.toRawText();
    snapshot.m_formats = document.allFormats();
    snapshot.m_defaultFont = document.defaultFont();
    snapshot.m_rootFrameFormat = document.rootFrame()->frameFormat();
    snapshot.m_documentMargin = document.documentMargin();
    // What each format is, asked once per format rather than once per run.
    const qsizetype formatCount = snapshot.m_formats.size();
    QList<bool> isImage(formatCount);
    QList<bool> isListItem(formatCount);
    for (qsizetype i = 0; i < formatCount; ++i) {
        const QTextFormat &format = snapshot.m_formats.at(i);
        isImage[i] = format.isImageFormat();
        // A list item's block format carries its list's object index, so textList() is asked just
        // for blocks that have one.
        isListItem[i] = format.isBlockFormat() && format.objectIndex() != -1;
    }
    snapshot.m_blocks.reserve(document.blockCount());
    snapshot.m_runs.reserve(document.blockCount() * 4);
    QHash<const QTextList *, int> lists;
    QSet<int> imageFormats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        int list = -1;
        const int blockFormat = block.blockFormatIndex();
        if (isListItem.value(blockFormat)) {
            if (const QTextList *textList = block.textList()) {
                // Lists are numbered as they are first met: blocks of lists A, B, A get 0, 1, 0,
                // and m_lists holds two formats.
                list = lists.value(textList, -1);
                if (list < 0) {
                    list = int(snapshot.m_lists.size());
                    lists.insert(textList, list);
                    snapshot.m_lists.append(textList->format());
                }
            }
        }
        const int blockPosition = block.position();
        // A block's length counts its separator, which is left out here: "abc" at position 0 has
        // length 4, is stored as 3, and the next block starts at 4.
        snapshot.m_blocks.append(
            {blockPosition, block.length() - 1, blockFormat, block.charFormatIndex(), list});
        // A fragment's own position is a walk through the text's tree; the runs of a block follow
        // each other, so their positions are summed instead.
        int position = blockPosition;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int format = fragment.charFormatIndex();
            const int length = fragment.length();
            snapshot.m_runs.append({position, length, format});
            position += length;
            if (isImage.value(format))
                imageFormats.insert(format);
        }
    }
    QSet<QString> names;
    for (int format : std::as_const(imageFormats)) {
        const QString name = snapshot.m_formats.at(format).toImageFormat().name();
        // One picture shown at two sizes has two formats but one name, so its image is kept once.
        if (names.contains(name))
            continue;
        names.insert(name);
        snapshot.m_images.append(
            {name, document.resource(QTextDocument::ImageResource, QUrl(name))});
    }
    return snapshot;
}

std::unique_ptr<QTextDocument> RichTextSnapshot::makeDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(m_defaultFont);
    document->setDocumentMargin(m_documentMargin);
    document->rootFrame()->setFrameFormat(m_rootFrameFormat);
    for (const auto &[name, image] : m_images)
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QList<QTextList *> lists(m_lists.size(), nullptr);
    QTextCursor cursor(document.get());
    qsizetype run = 0;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block &block = m_blocks.at(i);
        QTextBlockFormat blockFormat = m_formats.at(block.blockFormat).toBlockFormat();
        // The list is the new text's own, made below.
        blockFormat.setObjectIndex(-1);
        const QTextCharFormat charFormat = m_formats.at(block.charFormat).toCharFormat();
        // A new text object already holds one empty block. Inserting for the first paragraph too
        // would leave a blank one on top.
        if (i == 0) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(charFormat);
        } else {
            cursor.insertBlock(blockFormat, charFormat);
        }
        if (block.list >= 0) {
            QTextList *&list = lists[block.list];
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(m_lists.at(block.list));
        }
        const int end = block.position + block.length;
        // A block at 4 with length 3 ends at 7, so it takes runs at 4 and 6 and leaves the one at
        // 8 to the next block. An empty block takes none.
        for (; run < m_runs.size() && m_runs.at(run).position < end; ++run) {
            const Run &piece = m_runs.at(run);
            cursor.insertText(m_text.mid(piece.position, piece.length),
                              m_formats.at(piece.format).toCharFormat());
        }
    }
    return document;
}
