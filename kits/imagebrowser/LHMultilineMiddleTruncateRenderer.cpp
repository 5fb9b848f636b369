/*
 * Lays out a title with its leading tag dots on one line or two, cuts the middle out of what does
 * not fit, and draws each line centred. The height offered decides how many lines are allowed, the
 * width where they break. Measuring and drawing share a single kept layout, which lasts until the
 * title changes or another width or line count is needed, so drawing can reuse what measuring
 * produced. Drawing also records the size of its rectangle, and the truncation answer depends on
 * that size.
 */
#include "LHMultilineMiddleTruncateRenderer.h"

#include "LHFinderTagDots.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A name may hold line breaks and other control characters; on screen they would break or
// vanish, so they show as replacement characters.
QString displayText(const QString &text)
{
    // One character replaces one character, so the length and all offsets stay those of the
    // original title.
    QString display = text;
    for (QChar &c : display) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
            c = QChar(QChar::ReplacementCharacter);
    }
    return display;
}

QString trimmedEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// A one-line layout of `text`, shaped now and kept for drawing.
std::shared_ptr<QTextLayout> singleLineLayout(const QString &text, const QFont &font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

} // namespace

LHMultilineMiddleTruncateRenderer::LHMultilineMiddleTruncateRenderer() = default;

void LHMultilineMiddleTruncateRenderer::replaceAttributedText(const LHAttributedTitle &text)
{
    // An equal title keeps its layout; any other resets it, so that the next measuring or drawing
    // shapes the new text.
    if (_attributedText && *_attributedText == text)
        return;
    _attributedText = text;
    m_layout = Layout();
}

qreal LHMultilineMiddleTruncateRenderer::lineHeight() const
{
    const QFont font = _attributedText ? _attributedText->font : QFont();
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

qreal LHMultilineMiddleTruncateRenderer::singleLineHeightForFont(const QFont &font) const
{
    const qreal defaultHeight = std::ceil(QFontMetricsF(font).lineSpacing());
    // Only the dots at the start of the text count, and only when taller than the font's line.
    if (_attributedText && !_attributedText->tagNames.isEmpty()) {
        // The dots are measured with the title's own font, not with the font passed in.
        const qreal dotHeight = lhibvk::tagDotDiameter(_attributedText->font);
        if (dotHeight > defaultHeight)
            return dotHeight;
    }
    return defaultHeight;
}

int LHMultilineMiddleTruncateRenderer::maxLinesForHeight(qreal height) const
{
    // It is the maximum or a single line, nothing between. The half unit forgives rounding: with a
    // line height of 17 and a maximum of two lines, a height of 33.5 still gets two, 33.4 gets
    // one.
    return height + 0.5 >= MaximumNumberOfLines * lineHeight() ? MaximumNumberOfLines : 1;
}

// Needs a title to be set, since it is dereferenced unchecked. The reference returned is to the
// one kept layout, which the next pass overwrites.
const LHMultilineMiddleTruncateRenderer::Layout &
LHMultilineMiddleTruncateRenderer::layoutFor(qreal width, int maxLines)
{
    if (m_layout.valid && m_layout.width == width && m_layout.maxLines == maxLines)
        return m_layout;
    ++m_layoutPassCount;
    Layout layout;
    layout.valid = true;
    layout.width = width;
    layout.maxLines = maxLines;
    layout.lineHeight = lineHeight();

    const LHAttributedTitle &title = *_attributedText;
    const QString text = displayText(title.text);
    layout.lines[0] = Line();
    layout.lines[1] = Line();
    const QFontMetricsF metrics(title.font);
    const qreal prefix = lhibvk::tagDotsPrefixWidth(title.tagNames, title.font);
    // The dots take room on the first line only. At least 1 is left for the text, even where the
    // dots are wider than the whole line.
    const qreal firstLineWidth = std::max<qreal>(1, width - prefix);

    // The whole title, broken at word boundaries; only its first line, or its first two when
    // nothing is truncated, are shown from it.
    auto textLayout = std::make_shared<QTextLayout>(text, title.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textLayout->setTextOption(option);
    textLayout->setCacheEnabled(true);
    textLayout->beginLayout();
    QTextLine line = textLayout->createLine();
    // The count starts at one, so a title with empty text still takes the height of a line, which
    // its dots may need.
    layout.lineCount = 1;
    Line &first = layout.lines[0];
    first.prefixWidth = prefix;
    if (line.isValid()) {
        line.setLineWidth(firstLineWidth);
        const qsizetype firstEnd = line.textStart() + line.textLength();
        // Text that goes on past the first line stays as broken if a second line may take the
        // rest. With one line allowed, the whole title is elided instead, not just the part that
        // fitted, so its end remains visible.
        if (firstEnd >= text.size() || maxLines >= 2) {
            first.text = trimmedEnd(text.left(firstEnd));
            first.textLayout = textLayout;
        } else {
            first.text = metrics.elidedText(text, Qt::ElideMiddle, firstLineWidth);
            first.textLayout = singleLineLayout(first.text, title.font);
            layout.truncated = true;
        }
        if (firstEnd < text.size() && maxLines >= 2) {
            const QString rest = text.mid(firstEnd);
            QTextLine secondLine = textLayout->createLine();
            secondLine.setLineWidth(std::max<qreal>(1, width));
            Line &second = layout.lines[1];
            if (secondLine.textStart() + secondLine.textLength() >= text.size()) {
                second.text = trimmedEnd(rest);
                second.textLayout = textLayout;
                second.lineNumber = 1;
            } else {
                second.text = metrics.elidedText(rest, Qt::ElideMiddle, std::max<qreal>(1, width));
                second.textLayout = singleLineLayout(second.text, title.font);
                layout.truncated = true;
            }
            // A remainder of nothing but spaces trims to empty and gets no line.
            layout.lineCount = second.text.isEmpty() ? 1 : 2;
        }
    }
    textLayout->endLayout();

    for (int i = 0; i < layout.lineCount; ++i) {
        Line &l = layout.lines[i];
        if (!l.textLayout)
            continue;
        const QTextLine laidOut = l.textLayout->lineAt(l.lineNumber);
        l.textWidth = l.text.isEmpty() ? 0 : laidOut.naturalTextWidth();
        // Centres the glyphs' height in the line, on a whole unit: line height 18, ascent 12 and
        // descent 3 leave 3, half of which rounds down to 1.
        l.textTop = std::floor((layout.lineHeight - laidOut.ascent() - laidOut.descent()) / 2);
        layout.textWidth = std::max(layout.textWidth, std::ceil(l.prefixWidth + l.textWidth));
    }
    m_layout = layout;
    return m_layout;
}

QSizeF LHMultilineMiddleTruncateRenderer::sizeThatFits(const QSizeF &size)
{
    if (!_attributedText)
        return QSizeF(0, 0);
    // A text 80 wide on two lines of 17, offered 100 by 40, measures 80 by 34. The result never
    // exceeds the size offered.
    const Layout &layout = layoutFor(size.width(), maxLinesForHeight(size.height()));
    return QSizeF(std::min(size.width(), layout.textWidth),
                  std::min(size.height(), layout.lineCount * layout.lineHeight));
}

void LHMultilineMiddleTruncateRenderer::drawInRect(QPainter *painter, const QRectF &rect,
                                                   QString *toolTip)
{
    // Stored even without a title, because `isTextTruncated()` works from the size last drawn
    // into.
    m_containerSize = rect.size();
    if (!_attributedText) {
        if (toolTip)
            toolTip->clear();
        return;
    }
    const qreal usable = std::max<qreal>(0, rect.width() - 2 * LineFragmentPadding);
    const int maxLines = maxLinesForHeight(rect.height());
    // A label is its measured text plus a margin of 10: what was measured for it is drawn as
    // it is, as long as every line still fits.
    constexpr qreal LabelMargin = 10.0;
    // A layout measured at width 100 whose widest line is 80 is drawn unchanged for usable widths
    // from 79.99 to 110. Anything narrower would cut a line off, and anything much wider could
    // hold more words per line, so both are laid out again.
    if (!(m_layout.valid && m_layout.maxLines == maxLines && usable + 0.01 >= m_layout.textWidth &&
          usable <= m_layout.width + LabelMargin))
        layoutFor(usable, maxLines);

    const LHAttributedTitle &title = *_attributedText;
    painter->save();
    painter->setPen(title.foregroundColor.isValid() ? title.foregroundColor : QColor(Qt::black));
    for (int i = 0; i < m_layout.lineCount; ++i) {
        const Line &line = m_layout.lines[i];
        const qreal lineTop = rect.top() + i * m_layout.lineHeight;
        // Dots and text are centred as one block, separately for each line. With a usable width of
        // 100, dots of 20 and text of 50, the block starts 15 after the padding.
        const qreal x = std::round(rect.left() + LineFragmentPadding +
                                   (usable - line.prefixWidth - line.textWidth) / 2);
        if (line.prefixWidth > 0)
            lhibvk::drawTagDots(painter, x, lineTop, m_layout.lineHeight, title.tagNames,
                                title.font);
        // No line was given a position when it was laid out, so the second line of a shared layout
        // also draws exactly at the point passed here.
        if (line.textLayout && !line.text.isEmpty())
            line.textLayout->lineAt(line.lineNumber)
                .draw(painter, QPointF(x + line.prefixWidth, lineTop + line.textTop));
    }
    painter->restore();

    if (toolTip)
        *toolTip = isTextTruncated() ? title.text : QString();
}

bool LHMultilineMiddleTruncateRenderer::isTextTruncated()
{
    if (!_attributedText)
        return false;
    // Until something has been drawn into a rectangle with an area, any text or dots at all count
    // as truncated.
    if (m_containerSize.isEmpty())
        return !_attributedText->text.isEmpty() || !_attributedText->tagNames.isEmpty();
    const qreal usable = std::max<qreal>(0, m_containerSize.width() - 2 * LineFragmentPadding);
    const int maxLines = maxLinesForHeight(m_containerSize.height());
    // The width is deliberately not compared: drawing may have reused a layout measured at a
    // slightly different width, and a fresh pass could disagree with what is on screen.
    if (m_layout.valid && m_layout.maxLines == maxLines)
        return m_layout.truncated;
    return layoutFor(usable, maxLines).truncated;
}

QStringList LHMultilineMiddleTruncateRenderer::laidOutLines() const
{
    // Lays out nothing itself: these are the lines of the last pass as displayed, with ellipses
    // and replacement characters in them and spaces at the line ends trimmed.
    QStringList lines;
    for (int i = 0; i < m_layout.lineCount; ++i)
        lines.append(m_layout.lines[i].text);
    return lines;
}
