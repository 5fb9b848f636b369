/*
 * Draws a scale above a text view with markers for the indents and tab stops of the paragraph at
 * the cursor, and lets the mouse move them. No positions are stored: painting and hit testing both
 * compute them from the block format through positionOf, so a repaint is enough to follow the
 * text. A press picks a marker or adds a tab stop, moves pass through moveMarker into the
 * document, and the release ends the drag or removes a tab stop pulled off the ruler. Between
 * press and release, m_dragged and m_draggedTab tell what is being moved.
 */
#include "documents/RichTextRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

constexpr int RulerHeight = 26;
// Reach in pixels on either side of a marker, with the limit itself included.
constexpr qreal GrabDistance = 5;
// A tab stop dragged this far below or above the ruler goes.
constexpr int TabRemovalDistance = 12;
constexpr int MinorTick = 10;
constexpr int MajorTick = 100;

} // namespace

RichTextRuler::RichTextRuler(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setAutoFillBackground(true);
    // Move events then arrive only while a button is held, which is all that dragging needs.
    setMouseTracking(false);
}

void RichTextRuler::setTextEdit(QTextEdit *textEdit)
{
    if (m_textEdit)
        disconnect(m_textEdit, nullptr, this, nullptr);
    m_textEdit = textEdit;
    if (!textEdit)
        return;
    const auto refresh = [this] { update(); };
    connect(textEdit, &QTextEdit::cursorPositionChanged, this, refresh);
    // Format changes count as content changes, so a margin or tab stop altered elsewhere is
    // redrawn as well.
    connect(textEdit->document(), &QTextDocument::contentsChanged, this, refresh);
    connect(textEdit->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    update();
}

QSize RichTextRuler::sizeHint() const
{
    return {200, RulerHeight};
}

// The x, in the ruler's own coordinates, where the text's left edge lies. The trip through global
// coordinates lets the ruler and the view sit in different parents. A viewport starting 30 pixels
// in, with a document margin of 4 and scrolled by 10, gives 24.
qreal RichTextRuler::textOrigin() const
{
    if (!m_textEdit)
        return 0;
    const QPoint viewport = m_textEdit->viewport()->mapToGlobal(QPoint(0, 0));
    return mapFromGlobal(viewport).x() + m_textEdit->document()->documentMargin() -
        m_textEdit->horizontalScrollBar()->value();
}

qreal RichTextRuler::textWidth() const
{
    if (!m_textEdit)
        return width();
    const QTextDocument *document = m_textEdit->document();
    // A document without a fixed width reports a text width that is not positive; its text then
    // fills the viewport. The margin is taken off both sides, so 600 with a margin of 4 leaves
    // 592.
    const qreal width =
        document->textWidth() > 0 ? document->textWidth() : m_textEdit->viewport()->width();
    return width - 2 * document->documentMargin();
}

// Converts a marker's format value into ruler coordinates. With the origin at 24, a left margin of
// 40 and a text indent of -20, the left indent is at 64 and the first line at 44. tabIndex counts
// only for tab stops and must not be negative there; one past the end yields the origin.
qreal RichTextRuler::positionOf(Marker marker, int tabIndex) const
{
    if (!m_textEdit)
        return 0;
    const QTextBlockFormat format = m_textEdit->textCursor().blockFormat();
    const qreal origin = textOrigin();
    switch (marker) {
    case Marker::FirstLineIndent:
        return origin + format.leftMargin() + format.textIndent();
    case Marker::LeftIndent:
        return origin + format.leftMargin();
    case Marker::RightIndent:
        return origin + textWidth() - format.rightMargin();
    case Marker::TabStop: {
        const QList<QTextOption::Tab> tabs = format.tabPositions();
        return tabIndex < tabs.size() ? origin + tabs.at(tabIndex).position : origin;
    }
    case Marker::None:
        break;
    }
    return origin;
}

void RichTextRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    if (!m_textEdit)
        return;
    const qreal origin = textOrigin();
    const qreal right = origin + textWidth();
    painter.fillRect(QRectF(origin, 3, right - origin, height() - 12), pal.color(QPalette::Base));
    painter.setPen(pal.color(QPalette::WindowText));
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    for (int x = 0; origin + x <= right; x += MinorTick) {
        const qreal at = origin + x;
        // Ticks are 8 pixels long at each 100, 5 at each 50 and 3 at the remaining tens. Labels
        // count hundreds, so 200 reads 2, and zero has none.
        const int length = x % MajorTick == 0 ? 8 : (x % (MajorTick / 2) == 0 ? 5 : 3);
        painter.drawLine(QPointF(at, height() - 9), QPointF(at, height() - 9 - length));
        if (x % MajorTick == 0 && x > 0)
            painter.drawText(QPointF(at + 2, 11), QString::number(x / MajorTick));
    }

    const auto triangle = [&](qreal x, bool pointingDown) {
        QPainterPath path;
        // Since y grows downwards, a tip below the base points down: at a height of 26 the base is
        // at 15 and the tip at 21, against 25 and 19 for the upward one.
        const qreal top = pointingDown ? height() - 11 : height() - 1;
        const qreal tip = pointingDown ? height() - 5 : height() - 7;
        path.moveTo(x - 4, top);
        path.lineTo(x + 4, top);
        path.lineTo(x, tip);
        path.closeSubpath();
        painter.fillPath(path, pal.color(QPalette::Highlight));
    };
    triangle(positionOf(Marker::FirstLineIndent), true);
    triangle(positionOf(Marker::LeftIndent), false);
    triangle(positionOf(Marker::RightIndent), false);
    const QList<QTextOption::Tab> tabs = m_textEdit->textCursor().blockFormat().tabPositions();
    painter.setPen(QPen(pal.color(QPalette::WindowText), 2));
    for (int i = 0; i < tabs.size(); ++i) {
        const qreal x = positionOf(Marker::TabStop, i);
        painter.drawLine(QPointF(x, height() - 9), QPointF(x, height() - 2));
        painter.drawLine(QPointF(x, height() - 2), QPointF(x + 5, height() - 2));
    }
}

void RichTextRuler::mousePressEvent(QMouseEvent *event)
{
    if (!m_textEdit || event->button() != Qt::LeftButton)
        return;
    const qreal x = event->position().x();
    const bool lower = event->position().y() > height() / 2.0;
    m_dragged = Marker::None;
    m_draggedTab = -1;
    m_tabDraggedOff = false;
    // The indents first: the upper half holds the first-line marker, the lower half the others.
    const Marker candidates[] = {lower ? Marker::LeftIndent : Marker::FirstLineIndent,
                                 Marker::RightIndent,
                                 lower ? Marker::FirstLineIndent : Marker::LeftIndent};
    // The half that was clicked only sets the order. With no text indent the first-line and left
    // markers share one x, and the order decides which is taken; apart from each other, both can
    // be grabbed from either half.
    for (Marker marker : candidates) {
        if (std::abs(positionOf(marker) - x) <= GrabDistance) {
            m_dragged = marker;
            return;
        }
    }
    QTextBlockFormat format = m_textEdit->textCursor().blockFormat();
    QList<QTextOption::Tab> tabs = format.tabPositions();
    // Reached only when no indent is within range, so an indent wins over a tab stop lying close
    // to it.
    for (int i = 0; i < tabs.size(); ++i) {
        if (std::abs(positionOf(Marker::TabStop, i) - x) <= GrabDistance) {
            m_dragged = Marker::TabStop;
            m_draggedTab = i;
            return;
        }
    }
    // A click on the scale adds a tab stop there.
    const qreal position = x - textOrigin();
    if (position <= 0 || position >= textWidth())
        return;
    tabs.append(QTextOption::Tab(position, QTextOption::LeftTab));
    std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab &a, const QTextOption::Tab &b) {
        return a.position < b.position;
    });
    QTextBlockFormat change;
    change.setTabPositions(tabs);
    m_textEdit->textCursor().mergeBlockFormat(change);
    // The new stop is already being dragged, so it can be adjusted before the button is released.
    // Its index is looked up after sorting, which may have moved it from the end of the list.
    m_dragged = Marker::TabStop;
    for (int i = 0; i < tabs.size(); ++i) {
        if (qFuzzyCompare(tabs.at(i).position, position))
            m_draggedTab = i;
    }
    update();
}

void RichTextRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged == Marker::None || !m_textEdit)
        return;
    // At a height of 26 this means y below -12 or above 38. The stop stays in the document until
    // the release, and bringing the pointer back clears the flag.
    m_tabDraggedOff = m_dragged == Marker::TabStop &&
        (event->position().y() < -TabRemovalDistance ||
         event->position().y() > height() + TabRemovalDistance);
    if (!m_tabDraggedOff)
        moveMarker(event->position().x());
}

void RichTextRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragged == Marker::TabStop && m_tabDraggedOff && m_textEdit) {
        QList<QTextOption::Tab> tabs = m_textEdit->textCursor().blockFormat().tabPositions();
        // The index dates from the press, and the paragraph's tab stops may have changed since.
        if (m_draggedTab >= 0 && m_draggedTab < tabs.size())
            tabs.removeAt(m_draggedTab);
        QTextBlockFormat change;
        change.setTabPositions(tabs);
        m_textEdit->textCursor().mergeBlockFormat(change);
    } else if (m_dragged != Marker::None) {
        moveMarker(event->position().x());
    }
    m_dragged = Marker::None;
    m_draggedTab = -1;
    update();
}

void RichTextRuler::moveMarker(qreal x)
{
    QTextCursor cursor = m_textEdit->textCursor();
    const QTextBlockFormat format = cursor.blockFormat();
    // Keeps the marker within the text's width, even when the pointer leaves the ruler at either
    // side.
    const qreal position = std::clamp(x - textOrigin(), 0.0, textWidth());
    QTextBlockFormat change;
    switch (m_dragged) {
    case Marker::FirstLineIndent:
        // The indent is relative to the left margin: dragging to 30 with a margin of 40 stores
        // -10, a hanging first line.
        change.setTextIndent(position - format.leftMargin());
        break;
    case Marker::LeftIndent:
        // The first line keeps its place, as the left indent moves under it.
        change.setLeftMargin(position);
        // With a margin of 40 and an indent of 20, dragging to 50 stores an indent of 10, and the
        // first line stays at 60.
        change.setTextIndent(format.leftMargin() + format.textIndent() - position);
        break;
    case Marker::RightIndent:
        // Stored as the distance from the right edge: in a width of 592, position 500 gives 92.
        change.setRightMargin(textWidth() - position);
        break;
    case Marker::TabStop: {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        if (m_draggedTab < 0 || m_draggedTab >= tabs.size())
            return;
        // Changed in place, without sorting, so m_draggedTab keeps naming the same stop throughout
        // the drag.
        tabs[m_draggedTab].position = position;
        change.setTabPositions(tabs);
        break;
    }
    case Marker::None:
        return;
    }
    // Only the properties set above are written, to all paragraphs in the selection, although the
    // values came from the cursor's paragraph.
    cursor.mergeBlockFormat(change);
    update();
}
