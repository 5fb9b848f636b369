// Lays out and draws a title of at most two centred lines: the first line wraps at word
// boundaries (breaking inside a word only when the word alone is too wide, never hyphenating),
// the second, when the title needs more, is truncated in the middle so that the start of the
// rest and the end of the title stay visible. Tag dots go in front of the first line.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPainter;
class QRectF;
class QTextLayout;

// The text a renderer draws, with what a rich text would carry as attributes.
struct LHAttributedTitle
{
    QString text;
    QFont font;
    QColor foregroundColor;
    // Drawn as dots in front of the text, wrapped and centred with it.
    QStringList tagNames;

    bool operator==(const LHAttributedTitle &other) const = default;
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHMultilineMiddleTruncateRenderer
{
public:
    static constexpr qreal LineFragmentPadding = 2.0;
    static constexpr int MaximumNumberOfLines = 2;

    LHMultilineMiddleTruncateRenderer();

    const std::optional<LHAttributedTitle> &attributedText() const { return _attributedText; }
    // Keeps the current layout when the text is equal to the current one.
    void replaceAttributedText(const LHAttributedTitle &text);

    // Draws into `rect`, which becomes the text container; `toolTip` receives the full title
    // when it had to be truncated and an empty string otherwise.
    void drawInRect(QPainter *painter, const QRectF &rect, QString *toolTip);
    QSizeF sizeThatFits(const QSizeF &size);
    // Whether the text did not fit the container at its last drawing.
    bool isTextTruncated();
    qreal singleLineHeightForFont(const QFont &font) const;
    QSizeF textContainerSize() const { return m_containerSize; }

    // How many times text was laid out; drawing what was measured lays out nothing.
    int layoutPassCount() const { return m_layoutPassCount; }
    // The lines last laid out, as drawn (for inspection).
    QStringList laidOutLines() const;

private:
    // A line as laid out: the text layout that holds it (shaped once, drawn from its cache)
    // and which of that layout's lines it is.
    struct Line
    {
        QString text;
        std::shared_ptr<QTextLayout> textLayout;
        int lineNumber = 0;
        qreal textWidth = 0;
        qreal prefixWidth = 0;
        qreal textTop = 0;
    };
    struct Layout
    {
        bool valid = false;
        qreal width = 0;
        int maxLines = 0;
        Line lines[MaximumNumberOfLines];
        int lineCount = 0;
        bool truncated = false;
        qreal textWidth = 0;
        qreal lineHeight = 0;
    };

    const Layout &layoutFor(qreal width, int maxLines);
    int maxLinesForHeight(qreal height) const;
    qreal lineHeight() const;

    std::optional<LHAttributedTitle> _attributedText;
    QSizeF m_containerSize;
    Layout m_layout;
    int m_layoutPassCount = 0;
};
