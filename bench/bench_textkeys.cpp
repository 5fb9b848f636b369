// Typing into a 5 MB RTF document in the text editor while it autosaves: 200 characters at 20 ms
// intervals, the 95th-percentile time from each key to the next paint of the text, against the
// same typing into a bare QTextEdit holding a copy of the same text. Also the longest stall of
// the main thread while the autosave runs.
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/RichTextSnapshot.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype TargetSize = 5 * 1024 * 1024;
constexpr int Keys = 200;
constexpr auto KeyInterval = 20ms;

QByteArray generate()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}"
                     "{\\f1\\fswiss Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                     "\\paperw12240\\paperh15840\\margl1440\\margr1440\n";
    for (int paragraph = 0; rtf.size() < TargetSize; ++paragraph) {
        rtf += "\\pard\\qj\\fi360\\sa120 {\\f1\\fs24 Paragraph " + QByteArray::number(paragraph) +
            ": }{\\b bold words} and {\\i italic ones}, {\\cf1 coloured}, caf\\'e9 "
            "{\\ul underlined text} that runs on for a while to fill the line and more.\\par\n";
    }
    rtf += "}";
    return rtf;
}

// Times each key from its event to the end of the next paint of `target`.
class KeyToPaint : public QObject
{
public:
    explicit KeyToPaint(QWidget *target)
        : m_target(target)
    {
        target->installEventFilter(this);
    }

    // Types `Keys` characters, one every KeyInterval, and answers the 95th percentile in ms.
    double type(QWidget *receiver, const std::function<void(int key)> &beforeKey = {})
    {
        m_times.clear();
        for (int key = 0; key < Keys; ++key) {
            if (beforeKey)
                beforeKey(key);
            const QString character(QChar(u'a' + key % 26));
            m_waiting = true;
            m_clock.start();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
            QApplication::sendEvent(receiver, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
            QApplication::sendEvent(receiver, &release);
            fixtures::waitUntil([this] { return !m_waiting; }, fixtures::WaitTimeout,
                                fixtures::Turn::Spin);
            // The rest of the interval, with the event loop running as it would between keys.
            const QDeadlineTimer next(KeyInterval - std::chrono::milliseconds(m_clock.elapsed()));
            fixtures::waitUntil([&] { return next.hasExpired(); }, fixtures::WaitTimeout,
                                fixtures::Turn::Spin);
        }
        std::sort(m_times.begin(), m_times.end());
        return m_times.at(qsizetype(m_times.size() * 95 / 100));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::Paint && m_waiting) {
            const bool handled = QObject::eventFilter(watched, event);
            // The paint itself is measured: the filter returns before it, so the time is taken
            // on the next turn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_waiting)
                        return;
                    m_times.append(m_clock.nsecsElapsed() / 1e6);
                    m_waiting = false;
                },
                Qt::QueuedConnection);
            return handled;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_target;
    QElapsedTimer m_clock;
    bool m_waiting = false;
    QList<double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.rtf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(generate());
    }
    std::printf("input: %lld bytes\n", static_cast<long long>(QFile(path).size()));

    QBDocumentController controller;
    controller.registerDocumentClass(QStringLiteral("TextDocument"), TextDocument::readableTypes(),
                                     DocumentController::Role::Editor,
                                     [] { return new TextDocument; });
    TextDocument *document = nullptr;
    controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                             [&](Document *opened, bool, const platform::Error &) {
                                                 document = qobject_cast<TextDocument *>(opened);
                                             });
    if (!document)
        return 1;
    QTextEdit *view = document->textWindowController()->richTextView();
    view->window()->resize(800, 600);
    fixtures::waitUntil([view] { return view->isVisible(); });
    // Autosave waits for a pause in typing; here it is made to start a second into the typing,
    // which lasts four, and then to wait again.
    document->setAutosaveDelay(1h);
    int saves = 0;
    QObject::connect(document, &Document::didSave, [&saves] { ++saves; });
    bench::StallMeter meter;
    meter.start();
    KeyToPaint oursMeter(view->viewport());
    bench::StallMeter saveMeter;
    double saveStall = 0;
    bool saving = false;
    QObject::connect(document, &Document::didSave, [&] {
        if (saving)
            saveStall = saveMeter.stop();
        saving = false;
    });
    const double ours = oursMeter.type(view, [&](int key) {
        if (key == 50) {
            document->setAutosaveDelay(5ms);
        } else if (key == 52) {
            document->setAutosaveDelay(1h);
        }
        if (key == 51) {
            saving = true;
            saveMeter.start();
        }
    });
    fixtures::waitUntil([&] { return saves > 0 && !document->hasSaveInProgress(); });
    const double stall = meter.stop();
    if (saving)
        saveStall = saveMeter.stop();

    QElapsedTimer cloneTimer;
    cloneTimer.start();
    std::unique_ptr<QTextDocument> copy = document->attributedText();
    const double cloneTime = cloneTimer.nsecsElapsed() / 1e6;
    cloneTimer.restart();
    const std::optional<RichTextSnapshot> snapshot =
        RichTextSnapshot::take(*document->textStorage());
    const double snapshotTime = cloneTimer.nsecsElapsed() / 1e6;
    QTextEdit bare;
    bare.setDocument(copy.get());
    bare.resize(800, 600);
    bare.show();
    fixtures::waitUntil([&bare] { return bare.isVisible(); });
    KeyToPaint baselineMeter(bare.viewport());
    meter.start();
    const double baseline = baselineMeter.type(&bare);
    const double baselineStall = meter.stop();

    std::printf("autosaves: %d; longest main-thread stall while typing: %.3fms, from the "
                "autosave's start to its end: %.3fms (target < 50ms); the quick copy the save "
                "takes: %.3fms (a full copy of the text: %.3fms); longest stall typing into the "
                "bare view: %.3fms\n",
                saves, stall, saveStall, snapshotTime, cloneTime, baselineStall);
    bench::report("textkeys", ours, baseline, "ms");
    return 0;
}
