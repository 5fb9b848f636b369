// Page rotations as a PDF file stores them: read per page (inherited values included), and
// written back with every other object, object stream and the encryption left as they were.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace PDFPageRotations {

// 0, 90, 180 or 270 for any stored value (files may hold -90, 360 or 450).
int normalizedRotation(long long degrees);

struct Contents
{
    bool ok = false;
    QString message;
    QList<int> rotations;
    // A signature field holds a value: rewriting the file would void it.
    bool isSigned = false;
};

Contents read(const QByteArray &data, const QString &password);

// The file with `rotations` set on the pages whose stored rotation differs; false (with a
// message) when the file cannot be read or written.
bool write(const QByteArray &data, const QString &password, const QList<int> &rotations,
           QByteArray *written, QString *message);

} // namespace PDFPageRotations
