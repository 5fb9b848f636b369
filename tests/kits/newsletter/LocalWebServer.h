// A small HTTP/1.1 server on 127.0.0.1 for the newsletter tests and benchmark: fixed answers by
// path, every connection closed after its answer. Answers of held paths wait until the test
// releases them, so a test can see how many requests are in flight at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace fixtures {

// Each connection goes from accept() to read(), which gathers bytes until one whole request is in,
// records it, and then either answers through write() or parks the socket in m_held. releaseOne()
// and releaseAll() later send the parked answers through the same write(). Everything runs on
// signals in the owning thread, so a test has to keep its event loop turning while it waits. A
// path's answer must be set before its request arrives, or the client gets a 404.
class LocalWebServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        bool held = false;
    };
    struct Request
    {
        QByteArray method;
        QString path;
        QByteArray body;
    };

    LocalWebServer()
    {
        // No port is given, so the system picks a free one; url() puts it into the addresses.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    void setAnswer(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
    // Header lines, each ending in CRLF, sent with the answer of `path`.
    void setExtraHeaders(const QString &path, const QByteArray &lines)
    {
        m_extraHeaders.insert(path, lines);
    }

    const QList<Request> &requests() const { return m_requests; }
    // Held requests count too, because read() records a request before it looks for an answer.
    int requestCount(const QString &path) const
    {
        int n = 0;
        for (const Request &r : m_requests)
            n += r.path == path;
        return n;
    }
    // Requests received and not yet answered.
    int inFlight() const { return int(m_held.size()); }
    int mostInFlight() const { return m_mostInFlight; }

    // Answers the oldest held request.
    void releaseOne()
    {
        if (m_held.isEmpty())
            return;
        // The entry leaves the queue even if its client has gone, which a null QPointer shows. The
        // answer is looked up now, so a setAnswer() made since the request arrived decides what is
        // sent.
        auto [socket, path] = m_held.takeFirst();
        if (socket)
            write(socket, m_answers.value(path), path);
    }
    void releaseAll()
    {
        while (!m_held.isEmpty())
            releaseOne();
    }

    // A port on which nothing listens.
    static quint16 closedPort()
    {
        // The probe gives its port up when it is destroyed on return, so a connection to it is
        // refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // A pending socket belongs to m_server; as a child of this object it outlives that
            // member and is deleted here at the latest.
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so its bytes are kept per socket and parsed again from
        // the start on each readyRead.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // With the blank line found at 120 and a length of 17, the request is whole at 120 + 4 +
        // 17 = 141 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        // "GET /lookup?id=1 HTTP/1.1" gives the method GET and the path "/lookup": the query is
        // dropped, so answers are keyed by the bare path.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request {first.value(0), QUrl(QString::fromLatin1(first.value(1))).path(),
                         buffer.mid(end + 4, length)};
        // `buffer` refers to the entry removed here and must not be used below; the request has
        // its own copies.
        m_buffers.remove(socket);
        QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        m_requests.append(request);
        const auto answer = m_answers.constFind(request.path);
        if (answer == m_answers.cend()) {
            write(socket, Answer {404, "text/plain", "not found"});
        } else if (answer->held) {
            m_held.append({QPointer<QTcpSocket>(socket), request.path});
            m_mostInFlight = std::max(m_mostInFlight, int(m_held.size()));
        } else {
            write(socket, *answer, request.path);
        }
    }

    void write(QTcpSocket *socket, const Answer &answer, const QString &path = {})
    {
        const QByteArray extraHeaders = m_extraHeaders.value(path);
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
            (answer.status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + answer.contentType +
            "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
            "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
        socket->write(head);
        socket->write(answer.body);
        // Closes only after the bytes written above have gone out.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, QByteArray> m_extraHeaders;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_held;
    int m_mostInFlight = 0;
};

} // namespace fixtures
