// Real keys typed on the X server by xdotool, and a widget that stands for the rest of a window:
// it takes the focus and records the keys it is given.
#pragma once

#include <QKeyEvent>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace fixtures {

// Runs xdotool with these arguments; true when it ran and succeeded.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 40);
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Modifier keys pressed on their own are no key of interest.
        static const QList<int> modifierKeys = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,
                                                Qt::Key_Meta, Qt::Key_CapsLock};
        if (!modifierKeys.contains(event->key()))
            keys.append(event->key());
        event->accept();
    }
};

} // namespace fixtures
