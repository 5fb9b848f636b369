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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    measure();
}

void LHVBTKLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    measure();
    update();
}

QSizeF LHVBTKLabel::sizeThatFits(const QSizeF &) const
{
    return m_naturalSize;
}

void LHVBTKLabel::sizeToFit()
{
    resize(qCeil(m_naturalSize.width()), qCeil(m_naturalSize.height()));
}

QColor LHVBTKLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void LHVBTKLabel::setTextColor(const QColor &color)
{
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
        measure();
    QWidget::changeEvent(event);
}

void LHVBTKLabel::measure()
{
    const QFontMetricsF metrics(font());
    m_naturalSize = QSizeF(qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height()));
}
