// A read-only text field whose text others bind to and observe: it says when its text changes,
// which a plain label does not.
#pragma once

#include <QLabel>

class QBStringValueLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString stringValue READ stringValue WRITE setStringValue NOTIFY stringValueChanged)

public:
    explicit QBStringValueLabel(QWidget *parent = nullptr);

    QString stringValue() const { return text(); }
    // Plain text only: folder names never turn into markup.
    void setStringValue(const QString &value);

Q_SIGNALS:
    void stringValueChanged(const QString &value);
};
