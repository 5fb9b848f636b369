// Small files of the kinds the built-in documents open, written byte by byte so that a rewrite by
// the program shows, and a file's state (bytes and modification time, of every file inside for a
// package) to compare before and after.
#pragma once

#include "support/FolderFixtures.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace fixtures {

// A font table, and a table whose two cells are 2000 and 4000 twips wide.
inline const QByteArray TableRTF =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Helvetica;}}"
    "\\f0\\fs24 Before the table.\\par"
    "\\trowd\\cellx2000\\cellx4000\\intbl\\f1 A1\\cell B1\\cell\\row"
    "\\pard\\f0 After the table.\\par}";

// Parts the text editor cannot keep: a header, a footnote and a destination it does not know.
inline const QByteArray LossyRTF =
    "{\\rtf1\\ansi{\\header A header.\\par}Body text{\\footnote A footnote.} ends here."
    "{\\*\\qbunknown Kept by another program.}\\par}";

// A tenth of a second of silence: 8 kHz mono 8-bit PCM in a RIFF WAVE file.
inline QByteArray silentWave()
{
    const QByteArray samples(800, char(0x80));
    QByteArray data;
    const auto u32 = [&data](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&little), 4);
    };
    const auto u16 = [&data](quint16 value) {
        const quint16 little = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&little), 2);
    };
    data.append("RIFF");
    u32(36 + quint32(samples.size()));
    data.append("WAVEfmt ");
    u32(16); // size of the format chunk
    u16(1); // PCM
    u16(1); // channels
    u32(8000); // frames per second
    u32(8000); // bytes per second
    u16(1); // bytes per frame
    u16(8); // bits per sample
    data.append("data");
    u32(quint32(samples.size()));
    return data + samples;
}

// The file (and, for a package, every file in it) made an hour older, so that a write shows in
// the modification time even within the same second.
[[nodiscard]] inline bool ageFile(const QString &path)
{
    QStringList paths {path};
    if (QFileInfo(path).isDir()) {
        for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden))
            paths.append(path + QLatin1Char('/') + name);
    }
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    return std::all_of(paths.cbegin(), paths.cend(),
                       [&past](const QString &each) { return setModificationTime(each, past); });
}

struct FileState
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState &) const = default;
};

// What `path` holds (a package: each file's name and bytes) and its latest modification time.
inline FileState stateOfFile(const QString &path)
{
    FileState state;
    const QFileInfo info(path);
    state.modified = info.lastModified();
    if (!info.isDir()) {
        state.bytes = readFile(path);
        return state;
    }
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        state.bytes += entry.fileName().toUtf8() + '\0' + readFile(entry.filePath());
        state.modified = std::max(state.modified, entry.lastModified());
    }
    return state;
}

} // namespace fixtures
