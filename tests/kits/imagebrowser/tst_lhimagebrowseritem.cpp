/*
 * Checks that representation styles are recognised by their text, and that an item overriding only
 * the style and object getters gets negative or empty answers from the optional methods. A small
 * item class hands back whatever style it was built with, and the tests pass that on to the style
 * predicates or query the item directly.
 */
#include "imagebrowser/LHImageBrowserItem.h"

#include <QTest>
#include <QUrl>

namespace {

// An item that answers only the required methods, with its style built at run time.
class PlainItem : public LHImageBrowserItem
{
public:
    explicit PlainItem(QString style)
        : m_style(std::move(style))
    { }
    QString imageRepresentationStyle() const override { return m_style; }
    // The tests here do not read this object, so any valid value would do.
    QVariant imageRepresentationObject() const override
    {
        return QUrl(QStringLiteral("file:///x"));
    }

private:
    QString m_style;
};

} // namespace

class TestLHImageBrowserItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stylesCompareByString_data();
    void stylesCompareByString();
    void optionalMethodsAnswerNothing();
};

void TestLHImageBrowserItem::stylesCompareByString_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("isURL");
    QTest::addColumn<bool>("isImage");
    // Joined from two pieces so that the text lies in a buffer of its own; a comparison by address
    // would miss it.
    QString built = QStringLiteral("LHImageBrowserNSURL");
    built += QStringLiteral("RepresentationType");
    QTest::newRow("URL style built at run time") << built << true << false;
    QTest::newRow("image style") << QString::fromUtf8(LHImageBrowserNSImageRepresentationStyle)
                                 << false << true;
    QTest::newRow("other style") << QStringLiteral("SomethingElse") << false << false;
    // The comparison is case sensitive, so the same letters in lower case match neither style.
    QTest::newRow("differs in case")
        << QStringLiteral("lhimagebrowsernsurlrepresentationtype") << false << false;
}

void TestLHImageBrowserItem::stylesCompareByString()
{
    QFETCH(QString, style);
    QFETCH(bool, isURL);
    QFETCH(bool, isImage);
    const PlainItem item(style);
    QCOMPARE(lhibvk_isURLRepresentationStyle(item.imageRepresentationStyle()), isURL);
    QCOMPARE(lhibvk_isImageRepresentationStyle(item.imageRepresentationStyle()), isImage);
}

// Both halves matter: the item reports that it lacks the method, and calling it regardless still
// gives false or an empty list.
void TestLHImageBrowserItem::optionalMethodsAnswerNothing()
{
    const PlainItem item(QString::fromUtf8(LHImageBrowserNSURLRepresentationStyle));
    QVERIFY(!item.respondsToIsItemCurrentlyBeingCopied());
    QVERIFY(!item.isItemCurrentlyBeingCopied());
    QVERIFY(!item.respondsToFileTagNames());
    QVERIFY(item.fileTagNames().isEmpty());
}

// Runs with a QCoreApplication only, so this test needs no display.
QTEST_GUILESS_MAIN(TestLHImageBrowserItem)
#include "tst_lhimagebrowseritem.moc"
