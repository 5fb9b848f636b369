/*
 * Draws one line of text and caches its natural size. Measuring is lazy: a change of text or font
 * only drops the cached size, and the next size request measures again. Changing the text repaints
 * but does not resize, so the owner calls sizeToFit when the label should follow its text.
 */
#include "LHVBTKLabel.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

LHVBTKLabel::LHVBTKLabel(const QString &text, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    setFont(font);
    // Clicks pass through to the widget underneath, so the overflow indicator gets presses made on
    // its label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHVBTKLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_naturalSize.reset();
    update();
}

QSizeF LHVBTKLabel::sizeThatFits(const QSizeF &) const
{
    return naturalSize();
}

void LHVBTKLabel::sizeToFit()
{
    const QSizeF natural = naturalSize();
    resize(qCeil(natural.width()), qCeil(natural.height()));
}

QColor LHVBTKLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void LHVBTKLabel::setTextColor(const QColor &color)
{
    // Changes one role in a copy of the palette and sets it back, because textColor and painting
    // read that same role.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

void LHVBTKLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(textColor());
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(m_text, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void LHVBTKLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_naturalSize.reset();
    QWidget::changeEvent(event);
}

QSizeF LHVBTKLabel::naturalSize() const
{
    if (!m_naturalSize) {
        const QFontMetricsF metrics(font());
        // Rounded up so that a label at its natural size does not truncate: an advance of 40.2
        // gives width 41, which still holds the whole text.
        m_naturalSize = QSizeF(qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height()));
    }
    return *m_naturalSize;
}
