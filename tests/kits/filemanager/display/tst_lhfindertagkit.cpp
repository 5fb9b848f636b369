// The context menu's tag chooser, the tags it writes to files and the dots image of tags.
#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "imagebrowser/LHFinderTagDots.h"

#include "platform/files/FileFacts.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// How many pixels of the image have exactly this colour.
int pixelsOfColour(const QImage &image, const QColor &colour)
{
    // One known pixel format, without premultiplied alpha, so that pixelColor() can be compared
    // directly. The comparison takes in alpha too, so a half-transparent edge pixel does not count
    // as a match for an opaque colour.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixelColor(x, y) == colour)
                ++count;
    return count;
}

} // namespace

// Follows tags from the chooser's toggles through its triggered signal into the file, then checks
// the chooser's list and the dots image on their own.
class TestLHFinderTagKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void chosenTagsAreWrittenToTheFile_data();
    void chosenTagsAreWrittenToTheFile();
    void chooserOffersColoursAndPresetTags();
    void imageShowsEachTagInItsColour();
};

// "carried" is what the file starts with, "clicks" the toggles pressed in turn, "written" the
// exact list expected in the file. Order counts, since string lists compare element by element:
// {"work"} with a click on Red must give {"work", "Red"}, the new tag last, while {"Red", "work"}
// with the same click drops Red and leaves {"work"}.
void TestLHFinderTagKit::chosenTagsAreWrittenToTheFile_data()
{
    QTest::addColumn<QStringList>("carried");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("untagged file gets Red")
        << QStringList() << QStringList {"Red"} << QStringList {"Red"};
    QTest::newRow("work keeps when Red is chosen")
        << QStringList {"work"} << QStringList {"Red"} << QStringList {"work", "Red"};
    QTest::newRow("Red taken off keeps work")
        << QStringList {"Red", "work"} << QStringList {"Red"} << QStringList {"work"};
    QTest::newRow("two colours added in click order")
        << QStringList {"Blue"} << QStringList {"Green", "Purple"}
        << QStringList {"Blue", "Green", "Purple"};
    // "work" is no standard colour. It has a toggle to click only because the preset adds it to
    // the offered tags.
    QTest::newRow("the preset tag itself taken off")
        << QStringList {"work", "Blue"} << QStringList {"work"} << QStringList {"Blue"};
}

void TestLHFinderTagKit::chosenTagsAreWrittenToTheFile()
{
    QFETCH(QStringList, carried);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, written);
    fixtures::TestFolder dir;
    QVERIFY(dir.file(QStringLiteral("notes.txt"), "x"));
    const auto item =
        LHFileURLImageBrowserItem::itemWithFileURL(dir.url(QStringLiteral("notes.txt")));
    item->setFileTagNames(carried);
    // Reads the tags from the file rather than from the item. A difference skips the row instead
    // of failing it.
    if (platform::FileFacts::tags(dir.path(QStringLiteral("notes.txt"))) != carried)
        QSKIP("the temporary folder keeps no user extended attributes");

    // The chooser as the context menu shows it, preset with the file's tags; the views' tag
    // action writes the choice to the file on every toggle.
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
    LHFinderTagMenuItem *chooser = menu->tagChooserControlMenuItem();
    QVERIFY(chooser);
    connect(chooser, &QAction::triggered, this,
            [&] { item->setFileTagNames(chooser->selectedTags()); });
    chooser->setSelectedTags(item->fileTagNames());
    // popup() returns at once, where exec() would block until the menu closed, so the test can go
    // on to click the toggles.
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));

    // Created after the preset, so only the clicks are counted. It is also connected after the
    // handler that writes the file, and Qt calls slots in connection order, so once the count has
    // grown the tags have been written.
    QSignalSpy triggered(chooser, &QAction::triggered);
    for (const QString &tag : std::as_const(clicks)) {
        // Each toggle is found by its object name, which is the tag itself.
        auto *toggle = menu->findChild<QToolButton *>(tag);
        QVERIFY2(toggle, qPrintable(tag));
        const qsizetype before = triggered.size();
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Exactly one more signal per click: two would step past the awaited count and fail.
        QVERIFY(fixtures::waitUntil([&] { return triggered.size() == before + 1; }));
    }
    QCOMPARE(platform::FileFacts::tags(dir.path(QStringLiteral("notes.txt"))), written);
    // The toggles show what was chosen.
    for (const QString &tag : chooser->offeredTags()) {
        auto *toggle = menu->findChild<QToolButton *>(tag);
        QVERIFY(toggle);
        // Goes through every offered tag, so toggles that should be off are checked as well. With
        // {"Blue"} written, Blue must be checked and Red must not.
        QCOMPARE(toggle->isChecked(), written.contains(tag));
    }
}

void TestLHFinderTagKit::chooserOffersColoursAndPresetTags()
{
    LHFinderTagMenuItem chooser;
    const QStringList colours = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    QCOMPARE(chooser.offeredTags(), colours);
    chooser.setSelectedTags({"work", "Green", "home"});
    // Green is already among the seven colours, so only "work" and "home" are added, in preset
    // order, which makes nine. selectedTags() still returns the preset in its own order.
    QCOMPARE(chooser.offeredTags(), colours + QStringList({"work", "home"}));
    QCOMPARE(chooser.selectedTags(), QStringList({"work", "Green", "home"}));
    // A new preset forgets the other tags of the last one.
    chooser.setSelectedTags({"Red"});
    QCOMPARE(chooser.offeredTags(), colours);
}

void TestLHFinderTagKit::imageShowsEachTagInItsColour()
{
    QVERIFY(imageFromFinderTagNames({}).isNull());
    const QStringList tags = {"Red", "Blue", "work"};
    const QImage image = imageFromFinderTagNames(tags);
    QVERIFY(!image.isNull());
    // The width of the dots is fractional, so the image rounds it up to whole pixels and no dot is
    // cut off.
    QCOMPARE(image.width(), int(std::ceil(lhibvk::tagDotsPrefixWidth(tags, QApplication::font()))));
    // Each dot shows in its colour; a tag that names no colour is drawn grey.
    for (const QString &tag : tags)
        QVERIFY2(pixelsOfColour(image, lhibvk::tagDotColorForTagName(tag)) > 4, qPrintable(tag));
    // Green is not among the tags, so its count must be zero. This shows that the matches above
    // come from the dots' own colours.
    QCOMPARE(pixelsOfColour(image, lhibvk::tagDotColorForTagName(QStringLiteral("Green"))), 0);
    // The corners lie outside every dot.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

// Creates a full QApplication, which the menu, its tool buttons and QApplication::font() need.
QTEST_MAIN(TestLHFinderTagKit)
#include "tst_lhfindertagkit.moc"
