// The field that replaces a title while it is edited. Its action runs once per edit, when the
// edit ends: Return or Enter, Tab, or the field losing the focus to something else in the
// window. Escape asks for the edit to be cancelled.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QLineEdit>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHIBVKEditableTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit LHIBVKEditableTextField(QWidget *parent = nullptr);

    void beginEditingSession() { m_inSession = true; }
    bool isInEditingSession() const { return m_inSession; }
    // Ends the edit and sends the action, unless it already ended.
    void endEditing();

Q_SIGNALS:
    void action();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_inSession = false;
};
