// A copy of rich text taken quickly on the main thread, for a save that writes it out on another
// thread: the characters once, and the runs and paragraphs as indexes into the text's formats, so
// nothing is laid out or copied run by run while the user waits. Cloning the text object instead
// costs many times more.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextFormat>
#include <QTextFrameFormat>
#include <QVariant>

#include <memory>
#include <optional>

class QTextDocument;

class RichTextSnapshot
{
public:
    // None for text this copy cannot carry (tables and other frames).
    static std::optional<RichTextSnapshot> take(const QTextDocument &document);
    // A new text object with the same paragraphs, runs, lists and pictures; any thread.
    std::unique_ptr<QTextDocument> makeDocument() const;

private:
    struct Block
    {
        int position;
        int length;
        int blockFormat;
        int charFormat;
        // Index into m_lists, or -1.
        int list;
    };
    struct Run
    {
        int position;
        int length;
        int format;
    };

    QString m_text;
    QList<QTextFormat> m_formats;
    QList<Block> m_blocks;
    QList<Run> m_runs;
    QList<QTextListFormat> m_lists;
    QList<std::pair<QString, QVariant>> m_images;
    QFont m_defaultFont;
    // What the text was read with beside its runs (its file's font and colour tables, styles).
    QTextFrameFormat m_rootFrameFormat;
    qreal m_documentMargin = 0;
};
