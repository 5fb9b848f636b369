// Autosave of a 100 MB document: the longest stall of the main thread while the edit is written
// back, against writing the same bytes with QSaveFile on the main thread.
#include "BenchUtil.h"

#include "app/documents/TestDocument.h"

#include "documents/DocumentController.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// Writes a file of 'a' bytes, opens it through a DocumentController as a TestDocument, replaces
// its content with as many 'b' bytes and lets the autosave write it back while a StallMeter runs.
// The wait ends when the document no longer counts as edited, and the meter's figure is then set
// against one write and commit of the same bytes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    constexpr qsizetype Size = 100 * 1024 * 1024;
    const QByteArray original(Size, 'a');
    const QByteArray edited(Size, 'b');
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(original);
    }

    DocumentController controller;
    controller.registerDocumentClass(QStringLiteral("TestDocument"), {QStringLiteral("text/plain")},
                                     DocumentController::Role::Editor,
                                     [] { return new TestDocument; });
    Document *opened = nullptr;
    // The result is read straight after this call, so the callback has to run before it returns;
    // if it has not, or the document is no TestDocument, the run ends with 1.
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), false,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *document = qobject_cast<TestDocument *>(opened);
    if (!document)
        return 1;
    document->setAutosaveDelay(std::chrono::milliseconds(20));

    bench::StallMeter meter;
    // Started before the edit, so that a stall inside edit() itself counts too.
    meter.start();
    document->edit(edited);
    fixtures::waitUntil([document] { return !document->isDocumentEdited(); }, fixtures::WaitTimeout,
                        fixtures::Turn::Spin);
    const double ours = meter.stop();

    const QString baselinePath = dir.filePath(QStringLiteral("baseline.txt"));
    const double baseline = bench::bestOf(1, [&] {
        QSaveFile file(baselinePath);
        file.open(QIODevice::WriteOnly);
        file.write(edited);
        file.commit();
    });
    bench::report("autosave", ours, baseline, "ms");
    return 0;
}
