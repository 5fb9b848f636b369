// The fallback button as a drop target: what it answers a drag, that it never touches the files,
// what it tells its delegate and when; and the icon images.
#include "StatusItemTestSupport.h"

#include "shell/QBStatusBarButton.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace statusitemtest;

namespace {

// Logs callbacks as short words in the order they arrive, so a test can compare the whole sequence
// or count one kind. allowsStart is the answer to the start question, and tests flip it between
// two events of the same drag.
class RecordingDelegate : public NSStatusBarButtonDragAndDropDelegate
{
public:
    bool allowsStart = true;
    QStringList calls;

    bool shouldStartDraggingSession(QBStatusBarButton *) override
    {
        // Logged before answering, so a refused drag still leaves one entry.
        calls.append(QStringLiteral("should start"));
        return allowsStart;
    }
    void draggingDidEnterStatusBarButton(QBStatusBarButton *) override
    {
        calls.append(QStringLiteral("enter"));
    }
    void draggingDidExitStatusBarButton(QBStatusBarButton *) override
    {
        calls.append(QStringLiteral("exit"));
    }
    void draggingDidEndStatusBarButton(QBStatusBarButton *) override
    {
        calls.append(QStringLiteral("end"));
    }
    int count(const char *call) const { return calls.count(QString::fromLatin1(call)); }
};

QString normalImage()
{
    return QBStatusBarButton::qbpMenuBarIconImageNormalState();
}

QString highlightedImage()
{
    return QBStatusBarButton::qbpMenuBarIconDragHighlightedState();
}

// The names and contents of a folder's files.
QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> contents;
    // Hidden and system entries are listed too, so a stray dot file or a broken link left in the
    // folder counts as a change.
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QFile file(QDir(path).filePath(name));
        // An entry that cannot be opened, such as a subfolder, is stored with empty contents: its
        // name still takes part in the comparison, but it looks the same as an empty file.
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return contents;
}

// Draws every image at the same size and format, so two of them can be compared pixel by pixel. A
// null image paints nothing and leaves the result fully transparent.
QImage rendered(const QString &name)
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, pixels the icon leaves untouched
    // would make comparisons random.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QBStatusBarButton::imageNamed(name).paint(&painter, image.rect());
    return image;
}

} // namespace

class TestQBStatusBarButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void dropAnswersCopyAndLeavesTheFilesAlone_data();
    void dropAnswersCopyAndLeavesTheFilesAlone();
    void refusedDragGetsNoOperationAndItsEndIsNotReported();
    void dragThatLeftEndsWhenThePointerButtonIsReleased();
    void dragThatComesBackStillReportsItsEnd();
    void highlightKeepsTheImageShownBeforeAsRegular();

    void normalImageFollowsTheSystemVersion_data();
    void normalImageFollowsTheSystemVersion();
    void imagesAreResourcesThatDiffer();

private:
    std::unique_ptr<QBStatusBarButton> m_button;
    RecordingDelegate m_delegate;
    // What the button is told about the pointer button. The probe set in init() reads it at each
    // call, so changing it in the middle of a test acts as a press or release.
    bool m_pointerPressed = true;
};

void TestQBStatusBarButton::init()
{
    // Assigning a fresh value clears the log and restores allowsStart while the object keeps its
    // address, which is what the button is given below.
    m_delegate = RecordingDelegate();
    m_pointerPressed = true;
    m_button = std::make_unique<QBStatusBarButton>();
    m_button->resize(28, 24);
    m_button->setImage(normalImage());
    m_button->setRegularImage(normalImage());
    m_button->setDraggingSessionHighlightedImage(highlightedImage());
    m_button->setDragAndDropDelegate(&m_delegate);
    m_button->setupStatusButtonDragAndDrop();
    // Replaces the real mouse state, so a test decides when the pointer button is let go.
    m_button->setPointerButtonProbeForTesting([this] { return m_pointerPressed; });
}

void TestQBStatusBarButton::cleanup()
{
    // The button goes before the next init() resets the delegate it points to, so a drag left open
    // by one test cannot report into the next one's log.
    m_button.reset();
}

// followsDrag and answer are separate columns because they can disagree: a drag may be taken on
// entry, with highlight and delegate call, and still get no operation on move and drop.
void TestQBStatusBarButton::dropAnswersCopyAndLeavesTheFilesAlone_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("textOnly");
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("followsDrag");
    QTest::addColumn<int>("answer");

    // Actions travel as int; the test turns the offered ones back into Qt::DropActions and
    // compares the answer as a number.
    const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
    const int copy = int(Qt::CopyAction);
    const int none = int(Qt::IgnoreAction);
    const QStringList noLinks;
    // A source that honours a move would delete its files: only a copy may be answered.
    QTest::newRow("a file, copy or move offered") << QStringList {QStringLiteral("report.txt")}
                                                  << noLinks << false << copyOrMove << true << copy;
    QTest::newRow("two files, copy offered")
        << QStringList {QStringLiteral("report.txt"), QStringLiteral("notes.md")} << noLinks
        << false << copy << true << copy;
    // One local file among the URLs is enough for a copy.
    QTest::newRow("a file and a web link") << QStringList {QStringLiteral("report.txt")}
                                           << QStringList {QStringLiteral("https://example.org/a")}
                                           << false << copyOrMove << true << copy;
    // The source does not offer a copy, so there is nothing to answer with, although the icon
    // still highlights.
    QTest::newRow("a file, only move offered")
        << QStringList {QStringLiteral("report.txt")} << noLinks << false << int(Qt::MoveAction)
        << true << none;
    // A URL is enough to be followed, but with no local file among them the answer is none.
    QTest::newRow("only a web link")
        << QStringList() << QStringList {QStringLiteral("https://example.org/a")} << false
        << copyOrMove << true << none;
    QTest::newRow("text, no URLs")
        << QStringList() << noLinks << true << copyOrMove << false << none;
}

// Takes a snapshot of real files, runs one drag through enter, move and drop, and compares the
// folder at the end.
void TestQBStatusBarButton::dropAnswersCopyAndLeavesTheFilesAlone()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(bool, textOnly);
    QFETCH(int, offered);
    QFETCH(bool, followsDrag);
    QFETCH(int, answer);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QUrl> urls;
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("contents of " + name.toUtf8());
        // Closing flushes the text to disk; otherwise the snapshot could miss bytes that appear
        // later and look like a change.
        file.close();
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    for (const QString &link : links)
        urls.append(QUrl(link));
    const auto before = folderContents(dir.path());

    auto data = std::make_unique<QMimeData>();
    // The text looks like a path but is not offered as a URL, so the drag must not be followed.
    if (textOnly)
        data->setText(QStringLiteral("/not/a/url"));
    else
        data->setUrls(urls);
    DragEvents drag(m_button.get(), data.get(), Qt::DropActions(offered));

    drag.enter();
    // Entry is accepted for any row with URLs, even those whose answer is none.
    QCOMPARE(drag.accepted, followsDrag);
    QCOMPARE(m_delegate.count("enter"), followsDrag ? 1 : 0);
    QCOMPARE(m_button->image(), followsDrag ? highlightedImage() : normalImage());
    QCOMPARE(m_button->state(), followsDrag);

    if (followsDrag) {
        // For the row offering only a move, accepted turns from true on entry to false here.
        drag.move();
        QCOMPARE(int(drag.action), answer);
        QCOMPARE(drag.accepted, answer != int(Qt::IgnoreAction));
        drag.drop();
        QCOMPARE(int(drag.action), answer);
        QCOMPARE(drag.accepted, answer != int(Qt::IgnoreAction));
        // The drop ends the drag, whatever its answer.
        QCOMPARE(m_delegate.count("end"), 1);
        QCOMPARE(m_button->image(), normalImage());
        QVERIFY(!m_button->state());
    }
    // Outside the branch, so a drag that was not followed is checked as well.
    QCOMPARE(folderContents(dir.path()), before);
}

// Runs two drags over the same button, one refused and one taken, to show that a refusal is not
// carried over to the next drag.
void TestQBStatusBarButton::refusedDragGetsNoOperationAndItsEndIsNotReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const auto data = urlData({QUrl::fromLocalFile(path)});

    // Set before the enter event, since that is when the delegate is asked.
    m_delegate.allowsStart = false;
    DragEvents refused(m_button.get(), data.get());
    refused.enter();
    QVERIFY(!refused.accepted);
    QCOMPARE(refused.action, Qt::IgnoreAction);
    QVERIFY(m_button->didDelegateDenyDraggingSessionStart());
    QCOMPARE(m_button->image(), normalImage());
    QVERIFY(!m_button->state());
    refused.leave();
    // Comparing the whole log shows that no enter, exit or end was reported.
    QCOMPARE(m_delegate.calls, QStringList {QStringLiteral("should start")});

    // The next drag is taken again; once it ends, its end is the only one reported.
    m_delegate.allowsStart = true;
    m_pointerPressed = true;
    DragEvents accepted(m_button.get(), data.get());
    accepted.over();
    QVERIFY(accepted.accepted);
    QVERIFY(!m_button->didDelegateDenyDraggingSessionStart());
    accepted.leave();
    m_pointerPressed = false;
    // Waits for any end rather than exactly one, so a surplus end fails in the comparison below
    // instead of as a timeout.
    QVERIFY(fixtures::waitUntil([this] { return m_delegate.count("end") > 0; }));
    QCOMPARE(m_delegate.count("end"), 1);
    QVERIFY(QFile::exists(path));
}

void TestQBStatusBarButton::dragThatLeftEndsWhenThePointerButtonIsReleased()
{
    // The path does not exist and a copy is still expected: the answer depends on the URL being
    // local, not on the file being there.
    const auto data = urlData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/qb/a.txt"))});
    DragEvents drag(m_button.get(), data.get());
    drag.over();
    QCOMPARE(drag.action, Qt::CopyAction);
    drag.leave();
    // The pointer button is still held here, so leaving gives an exit but no end yet.
    QCOMPARE(m_delegate.calls,
             (QStringList {QStringLiteral("should start"), QStringLiteral("enter"),
                           QStringLiteral("exit")}));
    QCOMPARE(m_button->image(), normalImage());
    QVERIFY(!m_button->state());

    // Dropped elsewhere (into the popover) or cancelled: the end comes with the button's release.
    m_pointerPressed = false;
    QVERIFY(fixtures::waitUntil([this] { return m_delegate.count("end") == 1; }));
    QCOMPARE(m_delegate.calls.last(), QStringLiteral("end"));
}

void TestQBStatusBarButton::dragThatComesBackStillReportsItsEnd()
{
    // The first enter opens the popover; the delegate refuses drags while it shows. The drag
    // coming back over the icon must not lose its end, which closes the popover again.
    const auto data = urlData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/qb/a.txt"))});
    DragEvents drag(m_button.get(), data.get());
    drag.over();
    m_delegate.allowsStart = false;
    drag.leave();
    // This second entry is refused, but the end owed for the first one must survive it.
    drag.enter();
    QVERIFY(!drag.accepted);
    QCOMPARE(m_button->image(), normalImage());
    drag.leave();
    m_pointerPressed = false;
    QVERIFY(fixtures::waitUntil([this] { return m_delegate.count("end") == 1; }));
    // The refused return is not reported as another enter, so the single end pairs with the first
    // one.
    QCOMPARE(m_delegate.count("enter"), 1);
}

void TestQBStatusBarButton::highlightKeepsTheImageShownBeforeAsRegular()
{
    m_button->setRegularImage(QString());
    // The active image differs from the regular one init() sets, so finding it in regularImage()
    // shows it was taken from what the button displayed.
    m_button->setImage(QBStatusBarButton::qbpMenuBarIconImageActiveState());
    m_button->doShowHighlightedState();
    QCOMPARE(m_button->image(), highlightedImage());
    QCOMPARE(m_button->regularImage(), QBStatusBarButton::qbpMenuBarIconImageActiveState());

    // Without a highlighted image nothing changes.
    m_button->setDraggingSessionHighlightedImage(QString());
    m_button->setImage(normalImage());
    m_button->doShowHighlightedState();
    QCOMPARE(m_button->image(), normalImage());
}

// The rows put the limit between minor numbers 11 and 12: "10.13.2" gives 13 and the normal image,
// while "11.0" gives 0 and the avoiding one. A missing or unreadable minor number also gets the
// avoiding image.
void TestQBStatusBarButton::normalImageFollowsTheSystemVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("image");
    const QString avoiding = QStringLiteral("DrawerMenuBarIconElCapitanAvoidCrash");
    const QString normal = QStringLiteral("DrawerMenuBarIcon");
    QTest::newRow("10.11") << QStringLiteral("10.11") << avoiding;
    QTest::newRow("10.11.6") << QStringLiteral("10.11.6") << avoiding;
    QTest::newRow("10.12") << QStringLiteral("10.12") << normal;
    QTest::newRow("10.13.2") << QStringLiteral("10.13.2") << normal;
    // Only the second number counts, whatever the first.
    QTest::newRow("11.0") << QStringLiteral("11.0") << avoiding;
    QTest::newRow("unreadable") << QStringLiteral("unknown") << avoiding;
    QTest::newRow("no minor number") << QStringLiteral("10") << avoiding;
}

// The version is passed in as text, so these rows do not depend on the system running the test.
void TestQBStatusBarButton::normalImageFollowsTheSystemVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, image);
    QCOMPARE(QBStatusBarButton::qbpMenuBarIconImageNormalStateForSystemVersion(version), image);
}

void TestQBStatusBarButton::imagesAreResourcesThatDiffer()
{
    QCOMPARE(QBStatusBarButton::qbpMenuBarIconImageNormalState(),
             QStringLiteral("DrawerMenuBarIcon"));
    const QStringList names {QStringLiteral("DrawerMenuBarIcon"),
                             QStringLiteral("DrawerMenuBarIconActive"),
                             QStringLiteral("DrawerMenuBarIconHighlighted"),
                             QStringLiteral("DrawerMenuBarIconElCapitanAvoidCrash")};
    // Passing the name as the message tells which image is missing, as the loop would otherwise
    // fail without saying.
    for (const QString &name : names)
        QVERIFY2(!QBStatusBarButton::imageNamed(name).isNull(), qPrintable(name));
    QVERIFY(QBStatusBarButton::imageNamed(QStringLiteral("NoSuchImage")).isNull());
    const QImage normal = rendered(normalImage());
    // An unknown name renders as a blank image, so differing from it proves the normal icon really
    // paints something; not being null alone would not show that.
    QVERIFY(normal != rendered(QStringLiteral("NoSuchImage")));
    // With the two checks after it, this compares normal, active and highlighted in pairs, so no
    // two states look alike.
    QVERIFY(rendered(QBStatusBarButton::qbpMenuBarIconImageActiveState()) != normal);
    QVERIFY(rendered(highlightedImage()) != normal);
    QVERIFY(rendered(highlightedImage()) !=
            rendered(QBStatusBarButton::qbpMenuBarIconImageActiveState()));
}

// Creates the application object that widgets need before any test runs. The include after it
// brings in the meta-object code, needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestQBStatusBarButton)
#include "tst_qbstatusbarbutton.moc"
