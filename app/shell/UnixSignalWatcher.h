// Turns the termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the main thread,
// so that a request to end the program from outside runs the same quit path as the Quit command.
// One per process.
#pragma once

#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(QObject *parent = nullptr);
    // Gives the signals their default actions back.
    ~UnixSignalWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void signalReceived(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
