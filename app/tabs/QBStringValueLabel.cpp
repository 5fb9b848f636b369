/*
 * Announces changes made through setStringValue(); equal text returns early, so two-way bindings
 * cannot loop.
 */
#include "tabs/QBStringValueLabel.h"

QBStringValueLabel::QBStringValueLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void QBStringValueLabel::setStringValue(const QString &value)
{
    if (value == text())
        return;
    setText(value);
    Q_EMIT stringValueChanged(value);
}
