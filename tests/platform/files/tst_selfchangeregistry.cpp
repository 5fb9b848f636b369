#include "platform/files/SelfChangeRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using platform::SelfChangeRegistry;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool makeFile(const QString &path)
{
    const int fd = open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && close(fd) == 0;
}

bool appendTo(const QString &path)
{
    const int fd = open(native(path).constData(), O_WRONLY | O_APPEND);
    const bool written = fd >= 0 && write(fd, "x", 1) == 1;
    return fd >= 0 && close(fd) == 0 && written;
}

quint32 changesNamed(const QString &names)
{
    quint32 changes = 0;
    for (const QString &name : names.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("Created"))
            changes |= SelfChangeRegistry::Created;
        else if (name == QLatin1String("Removed"))
            changes |= SelfChangeRegistry::Removed;
        else if (name == QLatin1String("Renamed"))
            changes |= SelfChangeRegistry::Renamed;
        else if (name == QLatin1String("Modified"))
            changes |= SelfChangeRegistry::Modified;
    }
    return changes;
}

} // namespace

class TestSelfChangeRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void eventsAreOursOnlyWhereNotedChangesAccountForThem_data();
    void eventsAreOursOnlyWhereNotedChangesAccountForThem();
    void notesLastTheirWindowOnly();
    void batchNotesActAsSingleOnes_data();
    void batchNotesActAsSingleOnes();
    void eachNoteIsFoundByItsPathAndToken();

private:
    QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    SelfChangeRegistry m_registry;
};

void TestSelfChangeRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_registry.clear();
}

void TestSelfChangeRegistry::eventsAreOursOnlyWhereNotedChangesAccountForThem_data()
{
    // Steps on the item "x", in order: "note" (an operation of ours about to change it, of the
    // kind its current state allows), "note Modified" (one that only changes it in place),
    // "batch note" (the same noted together with another path, from the caller's own look-up),
    // "withdraw first" / "withdraw last" (the operation of the first or latest note failed without
    // changing it), plain
    // file-system calls ("create", "write", "remove", "rename away", "rename here"),
    // and "Kinds? ours" / "Kinds? theirs" for an event reporting those kinds that must (or must
    // not) be taken for ours; "…, gone" asks as the event stream does after an event that took
    // the item away, telling that nothing is there instead of letting the path be read.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("our creation") << QStringList {
        "note", "create", "write", "Created|Modified? ours", "write", "Modified? ours"};
    QTest::newRow("another's removal after our creation")
        << QStringList {"note", "create", "Created? ours", "remove", "Removed? theirs"};
    QTest::newRow("our exclusive creation") << QStringList {
        "note creation", "create", "Created|Modified? ours", "remove", "Removed? theirs"};
    QTest::newRow("our creation and another's removal in one event") << QStringList {
        "note", "create", "remove", "Created|Removed? theirs", "create", "Created? theirs"};
    QTest::newRow("each creation is taken once")
        << QStringList {"note", "create", "Created? ours", "remove", "create", "Created? theirs"};
    QTest::newRow("our removal") << QStringList {"create", "note", "remove", "Removed? ours"};
    QTest::newRow("each removal is taken once") << QStringList {
        "create", "note", "remove", "Removed? ours", "create", "remove", "Removed? theirs"};
    QTest::newRow("a removal of what is still there")
        << QStringList {"create", "note", "Removed? theirs"};
    QTest::newRow("another's removal after our change in place") << QStringList {
        "create", "note Modified", "write", "Modified? ours", "remove", "Removed? theirs"};
    QTest::newRow("a change in place creates nothing")
        << QStringList {"note Modified", "create", "Created? theirs"};
    QTest::newRow("our rename away")
        << QStringList {"create", "note", "rename away", "Renamed? ours"};
    QTest::newRow("our rename here") << QStringList {"note", "rename here", "Renamed? ours"};
    QTest::newRow("our rename away, told gone")
        << QStringList {"create", "note", "rename away", "Renamed? ours, gone"};
    QTest::newRow("our removal, told gone")
        << QStringList {"create", "note", "remove", "Removed? ours, gone"};
    QTest::newRow("another's rename away after our rename here, told gone") << QStringList {
        "note", "rename here", "Renamed? ours", "rename away", "Renamed? theirs, gone"};
    QTest::newRow("another's removal, told gone")
        << QStringList {"create", "remove", "Removed? theirs, gone"};
    QTest::newRow("our rename away, noted in a batch")
        << QStringList {"create", "batch note", "rename away", "Renamed? ours"};
    QTest::newRow("our rename here, noted in a batch")
        << QStringList {"batch note", "rename here", "Renamed? ours", "write", "Modified? ours"};
    QTest::newRow("a removal of what is still there, noted in a batch")
        << QStringList {"create", "batch note", "Removed? theirs"};
    QTest::newRow("another's removal after our failed change, noted in a batch")
        << QStringList {"create", "batch note", "withdraw last", "remove", "Removed? theirs"};
    QTest::newRow("another's rename away after our rename here")
        << QStringList {"note", "rename here", "Renamed? ours", "rename away", "Renamed? theirs"};
    QTest::newRow("our replacement")
        << QStringList {"create", "note", "rename here", "Renamed? ours"};
    QTest::newRow("nothing noted") << QStringList {"create", "Created? theirs"};
    QTest::newRow("another's removal after our failed change")
        << QStringList {"create", "note", "withdraw last", "remove", "Removed? theirs"};
    QTest::newRow("another's creation after our failed creation")
        << QStringList {"note", "withdraw last", "create", "Created? theirs"};
    // Two operations on one item: the failed one withdraws its own note, not the latest.
    QTest::newRow("our removal after another operation of ours failed") << QStringList {
        "create", "note Modified", "note", "withdraw first", "remove", "Removed? ours"};
    QTest::newRow("another's removal after our later operation failed") << QStringList {
        "create", "note Modified", "note", "withdraw last", "remove", "Removed? theirs"};
}

void TestSelfChangeRegistry::eventsAreOursOnlyWhereNotedChangesAccountForThem()
{
    QFETCH(QStringList, steps);
    const QString x = path("x");
    const QString y = path("y");
    QList<SelfChangeRegistry::Token> notes;
    for (const QString &step : std::as_const(steps)) {
        bool done = true;
        if (step == QLatin1String("note"))
            notes.append(m_registry.noteChange(x));
        else if (step == QLatin1String("batch note"))
            notes.append(m_registry
                             .noteChangesOfItems({{y, platform::FileIdentity::ofItem(y)},
                                                  {x, platform::FileIdentity::ofItem(x)}})
                             .last());
        else if (step == QLatin1String("note creation"))
            notes.append(m_registry.noteCreation(x));
        else if (step == QLatin1String("note Modified"))
            notes.append(m_registry.noteChange(x, SelfChangeRegistry::Modified));
        else if (step == QLatin1String("withdraw first"))
            m_registry.withdrawChange(notes.takeFirst());
        else if (step == QLatin1String("withdraw last"))
            m_registry.withdrawChange(notes.takeLast());
        else if (step == QLatin1String("create"))
            done = makeFile(x);
        else if (step == QLatin1String("write"))
            done = appendTo(x);
        else if (step == QLatin1String("remove"))
            done = unlink(native(x).constData()) == 0;
        else if (step == QLatin1String("rename away"))
            done = rename(native(x).constData(), native(y).constData()) == 0;
        else if (step == QLatin1String("rename here"))
            done = makeFile(y) && rename(native(y).constData(), native(x).constData()) == 0;
        else {
            const qsizetype mark = step.indexOf(QLatin1String("? "));
            QVERIFY2(mark > 0, qPrintable(step));
            QString answer = step.mid(mark + 2);
            const bool gone = answer.endsWith(QLatin1String(", gone"));
            if (gone)
                answer.chop(6);
            const quint32 changes = changesNamed(step.left(mark));
            const bool ours = gone
                ? m_registry.takeOwnChanges(x, changes, 60000, platform::FileIdentity())
                : m_registry.takeOwnChanges(x, changes, 60000);
            QVERIFY2(ours == (answer == QLatin1String("ours")), qPrintable(step));
        }
        QVERIFY2(done, qPrintable(step));
    }
}

void TestSelfChangeRegistry::notesLastTheirWindowOnly()
{
    const QString x = path("x");
    m_registry.noteChange(x);
    QVERIFY(makeFile(x));
    QVERIFY(m_registry.didChangeWithin(x, 60000));
    QVERIFY(!m_registry.didChangeWithin(path("y"), 60000));
    // A note from before the window accounts for nothing, and is not used up by asking.
    QVERIFY(!m_registry.didChangeWithin(x, -1));
    QVERIFY(!m_registry.takeOwnChanges(x, SelfChangeRegistry::Created, -1));
    QVERIFY(m_registry.takeOwnChanges(x, SelfChangeRegistry::Created, 60000));
}

void TestSelfChangeRegistry::batchNotesActAsSingleOnes_data()
{
    QTest::addColumn<bool>("withdrawn");
    QTest::newRow("kept") << false;
    QTest::newRow("withdrawn") << true;
}

void TestSelfChangeRegistry::batchNotesActAsSingleOnes()
{
    QFETCH(bool, withdrawn);
    // A rename of x to y noted ahead in one batch, with a creation of z that never happens.
    const QString x = path("x");
    const QString y = path("y");
    const QString z = path("z");
    QVERIFY(makeFile(x));
    const QList<SelfChangeRegistry::Token> notes =
        m_registry.noteChangesOfItems({{x, platform::FileIdentity::ofItem(x)}, {y, {}}, {z, {}}});
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes.at(1).path, y);
    if (withdrawn)
        m_registry.withdrawChanges(notes);
    else
        m_registry.withdrawChanges({notes.at(2)});
    QVERIFY(rename(native(x).constData(), native(y).constData()) == 0);
    QCOMPARE(m_registry.takeOwnChanges(x, SelfChangeRegistry::Renamed, 60000), !withdrawn);
    QCOMPARE(m_registry.takeOwnChanges(y, SelfChangeRegistry::Renamed, 60000), !withdrawn);
    // The creation at y is used up; one at z was never made.
    QVERIFY(makeFile(z));
    QVERIFY(!m_registry.takeOwnChanges(z, SelfChangeRegistry::Created, 60000));
    QVERIFY(unlink(native(y).constData()) == 0 && makeFile(y));
    QVERIFY(!m_registry.takeOwnChanges(y, SelfChangeRegistry::Created, 60000));
}

void TestSelfChangeRegistry::eachNoteIsFoundByItsPathAndToken()
{
    // A token from before a clear names none of the notes made after it.
    const QString x = path("x");
    const SelfChangeRegistry::Token old = m_registry.noteCreation(x);
    m_registry.clear();
    m_registry.noteCreation(x);
    m_registry.withdrawChange(old);
    QVERIFY(makeFile(x));
    QVERIFY(m_registry.takeOwnChanges(x, SelfChangeRegistry::Created, 60000));
    QVERIFY(unlink(native(x).constData()) == 0);

    // Three creations at x noted with thousands of other notes between them, and the second
    // withdrawn: the other two account for one creation each.
    m_registry.clear();
    m_registry.noteCreation(x);
    QList<SelfChangeRegistry::ItemChange> others;
    for (int i = 0; i < 3000; ++i)
        others.append({x + QString::number(i), {}});
    m_registry.noteChangesOfItems(others);
    const SelfChangeRegistry::Token second = m_registry.noteCreation(x);
    m_registry.noteCreation(x);
    m_registry.withdrawChange(second);
    for (int creation = 1; creation <= 3; ++creation) {
        QVERIFY(makeFile(x));
        QCOMPARE(m_registry.takeOwnChanges(x, SelfChangeRegistry::Created, 60000), creation < 3);
        QVERIFY(unlink(native(x).constData()) == 0);
    }
}

QTEST_GUILESS_MAIN(TestSelfChangeRegistry)
#include "tst_selfchangeregistry.moc"
