// Shared by the compress window's tests, screenshot and benchmark: a stand-in put in zip's place
// that records how it was run (its working folder and arguments), prints a line of output, can be
// held running until the test lets it go, and can fail with status 12 and a message.
#pragma once

#include "filemanager/operations/LHZipFilesProgressViewController.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace zipfixtures {

// One run of the stand-in.
struct Run
{
    qint64 pid = 0;
    QString workingDirectory;
    QStringList arguments;

    // The archive zip was told to write (just before "--"), and the names or paths after "--".
    QString archivePath() const
    {
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        return end < 1 ? QString() : arguments.at(end - 1);
    }
    QStringList items() const
    {
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        return end < 0 ? QStringList() : arguments.mid(end + 1);
    }
};

class ZipStandIn
{
public:
    // Writes the stand-in into `folder` and puts it in zip's place until destroyed.
    explicit ZipStandIn(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(m_folder + QStringLiteral("/runs"));
        const QByteArray dir = QFile::encodeName(m_folder);
        // Arguments are logged NUL-separated, so that any name comes back exactly; the log is
        // renamed into place whole, so that a reader never sees half of it.
        const QByteArray script = "#!/bin/sh\n"
                                  "dir='" +
            dir +
            "'\n"
            "log=\"$dir/runs/$$\"\n"
            "{ printf '%s\\0' \"$(pwd)\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > "
            "\"$log.part\"\n"
            "mv \"$log.part\" \"$log\"\n"
            "for last in \"$@\"; do :; done\n"
            "printf '  1/  3 [ 120k/ 380k]   adding: %s\\t(in=0) (out=0) (deflated 2%%)\\n' "
            "\"$last\"\n"
            "while [ -e \"$dir/hold\" ] && [ ! -e \"$dir/release-$$\" ]; do sleep 0.02; done\n"
            "if [ -e \"$dir/fail\" ]; then cat \"$dir/fail\" >&2; exit 12; fi\n"
            "archive=; prev=\n"
            "for a in \"$@\"; do\n"
            "  if [ \"$a\" = -- ] && [ -z \"$archive\" ]; then archive=$prev; fi; prev=$a\n"
            "done\n"
            "printf 'zip of %s' \"$last\" > \"$archive\"\n";
        QFile file(program());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(script);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        LHZipFilesProgressViewController::setZipProgramPathForTesting(program());
    }
    ~ZipStandIn()
    {
        release();
        LHZipFilesProgressViewController::setZipProgramPathForTesting({});
    }
    ZipStandIn(const ZipStandIn &) = delete;
    ZipStandIn &operator=(const ZipStandIn &) = delete;

    QString program() const { return m_folder + QStringLiteral("/zip"); }

    // Runs started from now on wait after their first line until released.
    void hold() { touch(QStringLiteral("hold")); }
    void release() { QFile::remove(m_folder + QStringLiteral("/hold")); }
    void releaseOne(qint64 pid) { touch(QStringLiteral("release-%1").arg(pid)); }
    // Runs end with status 12 and `message` on their error output.
    void failWith(const QByteArray &message)
    {
        QFile file(m_folder + QStringLiteral("/fail"));
        if (file.open(QIODevice::WriteOnly))
            file.write(message);
    }

    // Every run so far, in no particular order.
    QList<Run> runs() const
    {
        QList<Run> runs;
        const QDir dir(m_folder + QStringLiteral("/runs"));
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (name.endsWith(QLatin1String(".part")))
                continue;
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QList<QByteArray> fields = file.readAll().split('\0');
            if (!fields.isEmpty())
                fields.removeLast();
            Run run;
            run.pid = name.toLongLong();
            if (!fields.isEmpty())
                run.workingDirectory = QFile::decodeName(fields.takeFirst());
            for (const QByteArray &field : std::as_const(fields))
                run.arguments.append(QFile::decodeName(field));
            runs.append(run);
        }
        return runs;
    }
    // The run whose last argument is `item`, or an empty run.
    Run runFor(const QString &item) const
    {
        for (const Run &run : runs()) {
            if (!run.arguments.isEmpty() && run.arguments.last() == item)
                return run;
        }
        return {};
    }

private:
    void touch(const QString &name)
    {
        QFile file(m_folder + u'/' + name);
        file.open(QIODevice::WriteOnly);
    }

    QString m_folder;
};

} // namespace zipfixtures
