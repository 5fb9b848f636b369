/*
 * Fixed colours, except the selection colour, which is read from the application palette at each
 * call.
 */
#include "LHIBVKColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor lhibvk_focusRingColor()
{
    return QColor::fromRgbF(0.688f, 0.841f, 1.0f, 1.0f);
}

namespace lhibvk {

QColor alternateSelectedControlColor()
{
    // The Active group keeps the highlight the same in inactive windows.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor darkControlBackgroundColor()
{
    return QColor(30, 30, 30);
}

QColor darkLabelColor()
{
    return QColor(255, 255, 255, 217);
}

QColor lightGrayColor()
{
    return QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
}

} // namespace lhibvk
