#include "filemanager/display/DateFormatter.h"

#include <QTest>

// The five date styles over each locale's own formats: the full one keeps the weekday, the long
// one drops it whatever side of the date it stands on, the medium one abbreviates the month.
class TestDateFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dateFormats_data();
    void dateFormats();
    void stringFromDate_data();
    void stringFromDate();
};

using Style = DateFormatter::Style;

void TestDateFormatter::dateFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("format");
    QTest::newRow("en_US full") << "en_US" << int(Style::FullStyle) << "dddd, MMMM d, yyyy";
    QTest::newRow("en_US long") << "en_US" << int(Style::LongStyle) << "MMMM d, yyyy";
    QTest::newRow("en_US medium") << "en_US" << int(Style::MediumStyle) << "MMM d, yyyy";
    QTest::newRow("en_US short") << "en_US" << int(Style::ShortStyle) << "M/d/yy";
    QTest::newRow("en_US none") << "en_US" << int(Style::NoStyle) << "";
    QTest::newRow("de_DE long") << "de_DE" << int(Style::LongStyle) << "d. MMMM yyyy";
    QTest::newRow("de_DE medium") << "de_DE" << int(Style::MediumStyle) << "d. MMM yyyy";
    // The weekday at the end.
    QTest::newRow("ja_JP long") << "ja_JP" << int(Style::LongStyle) << "yyyy年M月d日";
    QTest::newRow("ko_KR long") << "ko_KR" << int(Style::LongStyle) << "yyyy년 M월 d일";
    QTest::newRow("ko_KR full") << "ko_KR" << int(Style::FullStyle) << "yyyy년 M월 d일 dddd";
}

void TestDateFormatter::dateFormats()
{
    QFETCH(QString, locale);
    QFETCH(int, style);
    QFETCH(QString, format);
    QCOMPARE(DateFormatter::dateFormat(QLocale(locale), Style(style)), format);
}

void TestDateFormatter::stringFromDate_data()
{
    QTest::addColumn<int>("dateStyle");
    QTest::addColumn<int>("timeStyle");
    QTest::addColumn<QString>("text");
    QTest::newRow("full, short time")
        << int(Style::FullStyle) << int(Style::ShortStyle) << "Saturday, February 3, 2001, 4:05 PM";
    QTest::newRow("short, no time") << int(Style::ShortStyle) << int(Style::NoStyle) << "2/3/01";
    QTest::newRow("no date, short time")
        << int(Style::NoStyle) << int(Style::ShortStyle) << "4:05 PM";
    QTest::newRow("neither") << int(Style::NoStyle) << int(Style::NoStyle) << "";
}

void TestDateFormatter::stringFromDate()
{
    QFETCH(int, dateStyle);
    QFETCH(int, timeStyle);
    QFETCH(QString, text);
    DateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates));
    formatter.setDateStyle(Style(dateStyle));
    formatter.setTimeStyle(Style(timeStyle));
    QCOMPARE(formatter.stringFromDate(QDateTime(QDate(2001, 2, 3), QTime(16, 5))), text);
    // A date the file system does not keep is written by the caller, not here.
    QVERIFY(formatter.stringFromDate(QDateTime()).isEmpty());
}

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "tst_dateformatter.moc"
