// Shared by the checksum task, row and window tests: files with chosen contents, the published
// digests of "abc" and of nothing, and stand-in programs the tests put in the checksum tool's place
// to choose its output, its exit status and when it answers.
#pragma once

#include "ContentFiles.h"

#include "filemanager/operations/LHChecksumViewerViewController.h"
#include "filemanager/operations/LHGetChecksumTask.h"
#include "support/Wait.h"

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace checksumfixtures {

inline const QString AbcSHA256 =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
inline const QString AbcSHA1 = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
inline const QString AbcMD5 = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
inline const QString EmptySHA256 =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
inline const QString EmptySHA1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
inline const QString EmptyMD5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

using operationfixtures::writeFile;

inline QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes an executable shell script with `body` and puts it in the tool's place; `RestoreTool` puts
// the tool back when the test ends.
inline QString useStandIn(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    LHGetChecksumTask::setToolPathForTesting(path);
    return path;
}

struct RestoreTool
{
    ~RestoreTool() { LHGetChecksumTask::setToolPathForTesting({}); }
};

// Runs the task and waits for its answer; `answered` tells whether one came.
inline std::optional<QString> checksumOf(qint64 type, const QUrl &url, bool *answered = nullptr)
{
    bool done = false;
    std::optional<QString> result;
    LHGetChecksumTask().getChecksumOfType(type, url, [&](const std::optional<QString> &checksum) {
        result = checksum;
        done = true;
    });
    const bool came = fixtures::waitUntil([&] { return done; });
    if (answered)
        *answered = came;
    return result;
}

// Whether the row finished computing: its pop-up is enabled again after the calculating state.
inline bool rowIsSettled(const LHChecksumViewerViewController &row)
{
    return row.checksumAlgorithmPopUpButton()->isEnabled() &&
        row.checksumResultLabel()->text() != QLatin1String("Calculating...");
}

// Chooses the pop-up's item of `type` as a click on it would.
inline void chooseAlgorithm(LHChecksumViewerViewController &row, qint64 type)
{
    QComboBox *popUp = row.checksumAlgorithmPopUpButton();
    const int index = popUp->findData(type);
    popUp->setCurrentIndex(index);
    Q_EMIT popUp->activated(index);
}

} // namespace checksumfixtures
