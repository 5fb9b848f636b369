// The drop rules every folder view shares, with synthetic drop events: the operation a drop gets,
// the offered type that wins, and dropped contents saved as files in a real folder.
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/PrivateTemporaryFolder.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The least a controller needs to be created here; the tests talk to the handler and never show a
// window.
class Controller : public LHBaseDirectoryDisplayViewController
{
public:
    QWidget *mainControlView() const override { return viewIfLoaded(); }
};

// Synthetic events carry no drag source: the test names it.
class Handler : public LHBaseDirectoryDisplayViewControllerDragAndDropHandler
{
public:
    using LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
        LHBaseDirectoryDisplayViewControllerDragAndDropHandler;
    // Null stands for a drag from elsewhere; the controller's own view stands for a drag that
    // began in it.
    const QObject *source = nullptr;

protected:
    // The event is ignored and the field decides, so source has to be set before the handler is
    // asked.
    const QObject *dragSourceOfDraggingInfo(const QDropEvent *) const override { return source; }
};

// Encodes a real 4 by 4 picture, so that the handler gets bytes it can decode.
QByteArray png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray data;
    QBuffer buffer(&data);
    // The buffer writes straight into data and has to be open before save() is called on it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Lists files and folders, so an .rtfd package counts as one entry. Hidden entries are left out,
// as the filter does not ask for them, and a missing folder gives an empty list.
QStringList entries(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestLHBaseDragAndDropHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dropOperation_data();
    void dropOperation();
    void bestType_data();
    void bestType();
    void droppedContentsBecomeFiles_data();
    void droppedContentsBecomeFiles();
    void unusableDropsAreRefused();

private:
    // Stands in as the home folder for the whole run, and holds the temporary root and the drop
    // folders.
    QTemporaryDir m_home;
};

void TestLHBaseDragAndDropHandler::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    // Set before any drop is handled, so that private temporary files land inside the test's own
    // folder too.
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_home.filePath(QStringLiteral("tmp")));
    platform::setBeepHandlerForTesting([] {});
    // Beeps are silenced and alerts answered at once, so a refused drop cannot hold up the run.
    // Neither is counted here.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
}

void TestLHBaseDragAndDropHandler::dropOperation_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("fromOwnView");
    QTest::addColumn<bool>("copyOnlySource");
    QTest::addColumn<int>("modifiers");
    // Test columns are matched by exact type, which is why the operations are held as quint64 and
    // the modifiers as int before they go into the rows.
    QTest::addColumn<quint64>("expected");
    const quint64 none = platform::DragOperationNone;
    const quint64 copy = platform::DragOperationCopy;
    const quint64 move = platform::DragOperationMove;
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    // The folder lies on a tmpfs: not an internal disk.
    QTest::newRow("read-only folder, files") << false << true << true << false << 0 << none;
    QTest::newRow("read-only folder, text") << false << false << false << false << 0 << none;
    QTest::newRow("text from another program") << true << false << false << false << 0 << copy;
    // Shift turns a drop of files into a move but leaves text a copy.
    QTest::newRow("text, Shift held") << true << false << false << false << shift << copy;
    QTest::newRow("same view") << true << true << true << false << 0 << move;
    QTest::newRow("same view, Ctrl") << true << true << true << false << ctrl << copy;
    // Ctrl alone asks for a copy, yet with Alt added the result is a move again, the same as with
    // no key held.
    QTest::newRow("same view, Ctrl and Alt")
        << true << true << true << false << (ctrl | alt) << move;
    // Without a key, files from elsewhere are copied, whereas those from the same view are moved.
    QTest::newRow("elsewhere, external volume") << true << true << false << false << 0 << copy;
    QTest::newRow("elsewhere, Shift") << true << true << false << false << shift << move;
    // Ctrl wins over Shift: Shift alone gives a move in the row above, both together give a copy.
    QTest::newRow("elsewhere, Shift and Ctrl")
        << true << true << false << false << (shift | ctrl) << copy;
    // Both the own view and Shift speak for a move, but the source allows only copying, and that
    // limit comes first.
    QTest::newRow("copy-only source, Shift") << true << true << true << true << shift << copy;
}

void TestLHBaseDragAndDropHandler::dropOperation()
{
    QFETCH(bool, writable);
    QFETCH(bool, files);
    QFETCH(bool, fromOwnView);
    QFETCH(bool, copyOnlySource);
    QFETCH(int, modifiers);
    QFETCH(quint64, expected);
    // Declared first and so destroyed last, after the controller, tree and handler that refer to
    // it.
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    Controller controller;
    auto tree = LHDirectoryTree::initWithRootURL(
        URLByAppendingTrailingSlash(QUrl::fromLocalFile(volume.path())));
    controller.setFileTree(tree);
    // Writability is set on the tree and not through file permissions, which would not bind root,
    // the user that the mount needs.
    tree->setIsRootURLWritable(writable);
    Handler handler(&controller);
    handler.source = fromOwnView ? controller.view() : nullptr;

    QMimeData data;
    // The named file is not created, as the operation is decided without it. It lies under the
    // home folder and so not on the mounted volume.
    if (files)
        data.setUrls({QUrl::fromLocalFile(m_home.filePath(QStringLiteral("anything")))});
    else
        data.setText(QStringLiteral("dragged text"));
    const Qt::DropActions actions =
        copyOnlySource ? Qt::DropActions(Qt::CopyAction) : (Qt::CopyAction | Qt::MoveAction);
    // The event keeps only a pointer to the data, so data has to stay alive until the handler has
    // answered.
    QDropEvent event(QPointF(5, 5), actions, &data, Qt::LeftButton,
                     Qt::KeyboardModifiers(modifiers));
    QCOMPARE(handler.dragOperationForCurrentState(&event), expected);
    // Stops watching the folder before the volume under it goes away.
    tree->invalidateFolderWatch();
}

void TestLHBaseDragAndDropHandler::bestType_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("best");
    // The better type is offered second here, so a handler that merely took the first offered type
    // would fail. The RTF, PDF and PNG rows are built the same way.
    QTest::newRow("files before text")
        << QStringList {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")}
        << QStringLiteral("text/uri-list");
    QTest::newRow("rtf before html")
        << QStringList {QStringLiteral("text/html"), QStringLiteral("text/rtf")}
        << QStringLiteral("text/rtf");
    // The type is offered without a charset but the answer is spelled with one, so callers compare
    // against the longer form.
    QTest::newRow("plain text in either spelling")
        << QStringList {QStringLiteral("text/plain"), QStringLiteral("image/png")}
        << QStringLiteral("text/plain;charset=utf-8");
    QTest::newRow("pdf before pictures")
        << QStringList {QStringLiteral("image/png"), QStringLiteral("application/pdf")}
        << QStringLiteral("application/pdf");
    QTest::newRow("png before jpeg")
        << QStringList {QStringLiteral("image/jpeg"), QStringLiteral("image/png")}
        << QStringLiteral("image/png");
    // An empty string means that no offered type is usable.
    QTest::newRow("nothing known")
        << QStringList {QStringLiteral("application/x-other")} << QString();
}

void TestLHBaseDragAndDropHandler::bestType()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, best);
    QMimeData data;
    // The choice rests on the types, so one byte will do as content. The file list gets a proper
    // URL line ended by CR LF.
    for (const QString &type : offered)
        data.setData(type,
                     type == QLatin1String("text/uri-list") ? QByteArray("file:///x\r\n")
                                                            : QByteArray("x"));
    QCOMPARE(LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
                 bestPasteboardTypeFromDraggingPasteboard(&data),
             best);
    // The yes-or-no question must agree with the choice above: it is true only where the file list
    // wins.
    QCOMPARE(LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
                 isBestPasteboardTypeFromDraggingPasteboardFileURL(&data),
             best == QLatin1String("text/uri-list"));
}

void TestLHBaseDragAndDropHandler::droppedContentsBecomeFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    // The file is named after the dropped words themselves: "Dropped words" gives "Dropped
    // words.rtf".
    QTest::newRow("plain text becomes RTF")
        << QStringLiteral("text") << QStringLiteral("Dropped words.rtf");
    // The name comes from the text without its markup, so bold "Web" followed by "words" gives
    // "Web words".
    QTest::newRow("HTML becomes RTFD")
        << QStringLiteral("html") << QStringLiteral("Web words.rtfd");
    QTest::newRow("PDF") << QStringLiteral("pdf") << QStringLiteral("Draggged PDF.pdf");
    // A picture has no words to be named after, so it gets a fixed name.
    QTest::newRow("picture") << QStringLiteral("png") << QStringLiteral("Dragged Image.png");
    QTest::newRow("picture alone out of rich text")
        << QStringLiteral("attachment") << QStringLiteral("Dragged Image.png");
}

void TestLHBaseDragAndDropHandler::droppedContentsBecomeFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    // A new folder for each row, so the list compared at the end holds nothing from an earlier
    // drop.
    QTemporaryDir folder(m_home.filePath(QStringLiteral("drop-XXXXXX")));
    Controller controller;
    Handler handler(&controller);
    QMimeData data;
    if (kind == QLatin1String("text"))
        data.setText(QStringLiteral("Dropped words"));
    else if (kind == QLatin1String("html"))
        data.setHtml(QStringLiteral("<p><b>Web</b> words</p>"));
    else if (kind == QLatin1String("pdf"))
        data.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
    else if (kind == QLatin1String("png"))
        data.setData(QStringLiteral("image/png"), png());
    else {
        // Rich text that holds one image and no words. Its plain text is the single character
        // U+FFFC, which stands for an embedded object, and the picture's bytes are offered beside
        // it.
        data.setHtml(QStringLiteral("<img src=\"x.png\">"));
        data.setText(QString(QChar(0xFFFC)));
        data.setData(QStringLiteral("image/png"), png());
    }
    // A true result means the drop was accepted; the file itself may appear later, hence the wait
    // that follows.
    QVERIFY(handler.handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
        &data, QUrl::fromLocalFile(folder.path())));
    QVERIFY(fixtures::waitUntil([&] { return !entries(folder.path()).isEmpty(); }));
    // Compares the whole list, so an extra file beside the expected one fails the test too.
    QCOMPARE(entries(folder.path()), QStringList {file});
}

void TestLHBaseDragAndDropHandler::unusableDropsAreRefused()
{
    Controller controller;
    Handler handler(&controller);
    QMimeData data;
    data.setData(QStringLiteral("application/x-other"), "x");
    QVERIFY(!handler.handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
        &data, QUrl::fromLocalFile(m_home.path())));
    // Added to the same data: the type is now one the handler knows, but the bytes do not decode,
    // so a known type alone is not enough.
    data.setData(QStringLiteral("image/png"), "not a picture");
    QVERIFY(!handler.handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
        &data, QUrl::fromLocalFile(m_home.path())));
    QVERIFY(!handler.handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(&data, QUrl()));
}

QTEST_MAIN(TestLHBaseDragAndDropHandler)
#include "tst_lhbasedraganddrophandler.moc"
