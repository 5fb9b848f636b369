// Takes a screenshot of the extension-change dialog over a folder view's window on a real X
// server, to look at.
//   scripts/xvfb-run --tray build/bin/extensiondialog_screenshot OUTPUT.png
#include "support/Wait.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Documents"));
    window.resize(640, 420);
    auto *layout = new QVBoxLayout(&window);
    LHBaseDirectoryDisplayViewController controller;
    layout->addWidget(new QLabel(QStringLiteral("Renaming “notes.md” to “notes.txt”…")));
    layout->addWidget(controller.view(), 1);
    window.show();
    fixtures::waitUntil([&] { return window.isVisible(); });

    bool saved = false;
    // Once the dialog is up and painted, the whole screen is taken and the dialog answered.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        QTimer::singleShot(500, [&, dialog] {
            saved = QGuiApplication::primaryScreen()->grabWindow(0).save(output);
            if (auto *asDialog = qobject_cast<QDialog *>(dialog))
                asDialog->reject();
            else
                dialog->close();
        });
    });
    poll.start(50);
    bool answered = false;
    controller.showFileExtensionChangeWarningDialogWithOldExtension(
        QStringLiteral("md"), QStringLiteral("txt"), [&](bool) { answered = true; });
    return saved && answered ? 0 : 1;
}
