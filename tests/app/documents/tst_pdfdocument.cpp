// The PDF document: reading (passwords, files that are no PDF), turning pages with undo and redo,
// and saving the turns back into the file with everything else kept: links, text, encryption;
// a signed file is never written over, and a failed write leaves the file as it was.
#include "PDFFixtures.h"

#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFPageRotations.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include "support/PdfPageTrees.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QPdfDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Exercises PDFNSDocument and its window on PDF files written once into m_fixtures, working on
// copies so that a save cannot spoil the originals. A file is opened through a DocumentController,
// turned through the window's action, and after a save read back by pdffixtures and QPdfDocument,
// so the document is not its own witness. Questions for a password, an alert's button or a save
// location are answered by callbacks. Each turn has to end with its undo group closed before the
// next step, which turn() sees to.
class TestPDFDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void unreadableFilesGiveTheError_data();
    void unreadableFilesGiveTheError();
    void turnsAreUndoneAndRedone_data();
    void turnsAreUndoneAndRedone();
    void savingWritesTheTurnsAndKeepsTheRest_data();
    void savingWritesTheTurnsAndKeepsTheRest();
    void signedFileAsksForANewFile();
    void failedWriteLeavesTheFile();
    void menuItems();

private:
    // Gives null if the file could not be opened, with the reason in `error` if one is passed. The
    // controller keeps the document, so callers do not delete it.
    PDFNSDocument *open(const QString &path, platform::Error *error = nullptr);
    PDFDocumentWindowController *controllerOf(PDFNSDocument *document);
    // One quarter turn of `page` through the window, its undo group closed.
    void turn(PDFNSDocument *document, int page);
    // Gives the path of the copy in m_dir, or an empty string if copying failed.
    QString copyFixture(const QString &name);

    QTemporaryDir m_home;
    QTemporaryDir m_fixtures;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    QStringList m_alerts;
    int m_passwordQuestions = 0;
    // No value stands for a cancelled question, which is different from a wrong password.
    std::optional<QString> m_passwordAnswer;
};

void TestPDFDocument::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before a document is opened, so that paths worked out from the home folder lead into the
    // temporary one.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([] {});
    const auto path = [this](const char *name) { return m_fixtures.filePath(QLatin1String(name)); };
    QVERIFY(pdffixtures::writeThreePages(path("plain.pdf")));
    // The third page stores -90 as such; reading it as 270 is left to the document.
    QVERIFY(pdffixtures::setRotations(path("plain.pdf"), path("rotated.pdf"), {0, 90, -90}));
    QVERIFY(pdffixtures::encrypt(path("plain.pdf"), path("encrypted.pdf")));
    QVERIFY(pdffixtures::sign(path("plain.pdf"), path("signed.pdf")));
    // Text under a PDF name: the name leads to the PDF class, and the failure has to come from
    // reading the content.
    QFile text(path("notes.pdf"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Plain text with a PDF name.\n");
    QFile round(path("round.pdf"));
    QVERIFY(round.open(QIODevice::WriteOnly));
    // A page tree that holds itself: a walk through it that kept no account of where it had been
    // would not end.
    round.write(fixtures::selfHoldingPdf());
    // The fixture holds what the tests rely on.
    const QList<pdffixtures::PageFacts> facts = pdffixtures::readPages(path("plain.pdf"));
    QCOMPARE(facts.size(), 3);
    QCOMPARE(facts.at(2).links, QList<QByteArray> {"https://example.com/"});
}

void TestPDFDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_passwordQuestions = 0;
    // The right password by default; the tests of failures put another answer, or none, in its
    // place.
    m_passwordAnswer = pdffixtures::UserPassword;
    PDFNSDocument::setPasswordProvider([this](const QString &) {
        ++m_passwordQuestions;
        return m_passwordAnswer;
    });
    // The first button is "Save…" when a changed document is closed, which
    // signedFileAsksForANewFile() relies on.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("PDFNSDocument"), PDFNSDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new PDFNSDocument; });
}

void TestPDFDocument::cleanup()
{
    // The controller goes first, while the callbacks and the files of its documents are still
    // there; the folder goes last.
    m_controller.reset();
    platform::Alert::setResponder({});
    PDFNSDocument::setPasswordProvider({});
    // Versions kept by the saves of one test would otherwise still be there for the next.
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
    m_dir.reset();
}

QString TestPDFDocument::copyFixture(const QString &name)
{
    const QString path = m_dir->filePath(name);
    // QFile::copy does not overwrite, so a fixture can be copied once per row into the fresh
    // folder.
    if (!QFile::copy(m_fixtures.filePath(name), path))
        return {};
    return path;
}

PDFNSDocument *TestPDFDocument::open(const QString &path, platform::Error *error)
{
    Document *opened = nullptr;
    // `opened` is read as soon as the call returns, so this helper relies on the completion having
    // run by then. A failed open, or a document of another class, comes out as null.
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &failure) {
            opened = document;
            if (error)
                *error = failure;
        });
    return qobject_cast<PDFNSDocument *>(opened);
}

PDFDocumentWindowController *TestPDFDocument::controllerOf(PDFNSDocument *document)
{
    // value(0) gives null instead of failing when the document has no window.
    return qobject_cast<PDFDocumentWindowController *>(document->windowControllers().value(0));
}

void TestPDFDocument::turn(PDFNSDocument *document, int page)
{
    PDFDocumentWindowController *window = controllerOf(document);
    // The turn applies to the view's current page, so the view is sent there first and the move is
    // checked.
    window->pdfView()->goToPage(page);
    QCOMPARE(window->pdfView()->currentPage(), page);
    window->rotateAction();
    // The group closes in a later turn of the event loop. Without the wait the next turn could
    // join the same group, and one undo would take back both.
    QVERIFY(fixtures::waitUntil([&] { return !document->undoManager()->openGroup(); }));
}

void TestPDFDocument::unreadableFilesGiveTheError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<int>("questions");
    // A file that is no PDF must fail without a question for a password.
    QTest::newRow("not a PDF") << "notes.pdf" << std::optional<QString>() << 0;
    // One wrong answer ends the open; the question is not repeated.
    QTest::newRow("wrong password") << "encrypted.pdf" << std::optional<QString>(u"guess"_qs) << 1;
    QTest::newRow("password cancelled") << "encrypted.pdf" << std::optional<QString>() << 1;
    QTest::newRow("page tree holding itself") << "round.pdf" << std::optional<QString>() << 0;
}

void TestPDFDocument::unreadableFilesGiveTheError()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, password);
    QFETCH(int, questions);
    m_passwordAnswer = password;
    platform::Error error;
    QVERIFY(!open(copyFixture(name), &error));
    // The four causes all end in the same error, so a caller cannot tell a cancelled password from
    // a broken file by its code.
    QVERIFY2(error.is("NSOSStatusErrorDomain", -4), qPrintable(error.domain()));
    QCOMPARE(m_passwordQuestions, questions);
    // A document that failed to read must not stay behind in the controller.
    QVERIFY(m_controller->documents().isEmpty());
}

void TestPDFDocument::turnsAreUndoneAndRedone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    // t turns, u undoes, r redoes; each followed by the page's rotation.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("rotations");
    // The fourth turn takes 270 to 0 and not to 360; the undoes then lead back through 270.
    QTest::newRow("four turns, four undoes")
        << "plain.pdf" << 0 << "ttttuuuu" << QList<int> {90, 180, 270, 0, 270, 180, 90, 0};
    // Turn to 90, undo to 0, redo to 90, turn to 180, undo to 90: the last undo takes back one
    // turn, not the redone one with it.
    QTest::newRow("redo turns again")
        << "plain.pdf" << 1 << "turtu" << QList<int> {90, 0, 90, 180, 90};
    QTest::newRow("stored 90") << "rotated.pdf" << 1 << "tu" << QList<int> {180, 90};
    // A stored -90 counts as 270, so one turn gives 0 and its undo gives 270, not -90.
    QTest::newRow("stored -90") << "rotated.pdf" << 2 << "tu" << QList<int> {0, 270};
}

void TestPDFDocument::turnsAreUndoneAndRedone()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(QString, steps);
    QFETCH(QList<int>, rotations);
    PDFNSDocument *document = open(copyFixture(name));
    QVERIFY(document);
    PDFDocumentWindowController *window = controllerOf(document);
    platform::UndoManager *undo = document->undoManager();
    // The view gets its page sizes before turn() sends it to a page beyond the first.
    QVERIFY(fixtures::waitUntil([&] { return window->pdfView()->hasPageSizes(); }));
    const int pages = document->pageCount();
    // Rotations as opened. The entry for `page` itself serves below as the file's rotation,
    // because nothing is saved in this test.
    QList<int> others;
    for (int other = 0; other < pages; ++other)
        others.append(document->rotationOfPage(other));

    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QChar step = steps.at(i);
        if (step == u't') {
            turn(document, page);
            QVERIFY(document->isDocumentEdited());
            QCOMPARE(undo->undoActionName(), QString());
        } else if (step == u'u') {
            window->undoToolbarItem()->trigger();
            QVERIFY(window->redoToolbarItem()->isEnabled());
        } else {
            window->redoToolbarItem()->trigger();
        }
        QCOMPARE(document->rotationOfPage(page), rotations.at(i));
        // Only that page turns.
        for (int other = 0; other < pages; ++other) {
            if (other != page)
                QCOMPARE(document->rotationOfPage(other), others.at(other));
        }
        // It is shown turned as far beyond the file's rotation.
        const int beyond = (rotations.at(i) - others.at(page) + 360) % 360;
        QCOMPARE(document->rotationDifferenceOfPage(page), beyond);
    }
}

void TestPDFDocument::savingWritesTheTurnsAndKeepsTheRest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<long long>>("stored");
    // After page one turned once: as libqpdf reads the file (the untouched -90 stays as it was).
    QTest::newRow("plain") << "plain.pdf" << QString() << QList<long long> {90, 0, 0};
    QTest::newRow("stored rotations")
        << "rotated.pdf" << QString() << QList<long long> {90, 90, -90};
    QTest::newRow("encrypted") << "encrypted.pdf" << pdffixtures::UserPassword
                               << QList<long long> {90, 0, 0};
}

void TestPDFDocument::savingWritesTheTurnsAndKeepsTheRest()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QList<long long>, stored);
    const QString path = copyFixture(name);
    const QList<pdffixtures::PageFacts> before = pdffixtures::readPages(path, password);
    // What each page says before the save. The reader has its own block so that it lets go of the
    // file before the document opens and rewrites it.
    QStringList texts;
    {
        QPdfDocument reader;
        reader.setPassword(password);
        QCOMPARE(reader.load(path), QPdfDocument::Error::None);
        for (int page = 0; page < reader.pageCount(); ++page)
            texts.append(reader.getAllText(page).text());
        // Makes sure that text was read at all; otherwise the later comparison could pass with
        // empty strings on both sides.
        QVERIFY(texts.at(0).contains(pdffixtures::pageText(0)));
    }

    PDFNSDocument *document = open(path);
    QVERIFY(document);
    turn(document, 0);
    platform::Error error;
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    QVERIFY(!document->isDocumentEdited());

    bool encrypted = false;
    const QList<pdffixtures::PageFacts> after = pdffixtures::readPages(path, password, &encrypted);
    // The file must be encrypted after the save exactly when the row has a password: the
    // protection is neither lost nor added.
    QCOMPARE(encrypted, !password.isEmpty());
    QCOMPARE(after.size(), before.size());
    for (qsizetype page = 0; page < after.size(); ++page) {
        QCOMPARE(after.at(page).rotate, stored.at(page));
        QCOMPARE(after.at(page).links, before.at(page).links);
    }
    QPdfDocument reader;
    if (!password.isEmpty()) {
        // Tried first without the password, to show that the saved file still demands it.
        QCOMPARE(reader.load(path), QPdfDocument::Error::IncorrectPassword);
        reader.setPassword(password);
    }
    QCOMPARE(reader.load(path), QPdfDocument::Error::None);
    QCOMPARE(reader.pageCount(), int(texts.size()));
    for (int page = 0; page < reader.pageCount(); ++page)
        QCOMPARE(reader.getAllText(page).text(), texts.at(page));

    // The document now reads what it wrote: nothing is shown beyond the file's rotations.
    for (int page = 0; page < document->pageCount(); ++page) {
        // The file keeps -90 as written while the document reports 0 to 270, so the expected value
        // is normalized before comparing: -90 becomes 270.
        QCOMPARE(document->fileRotationOfPage(page),
                 PDFPageRotations::normalizedRotation(stored.at(page)));
        QCOMPARE(document->rotationDifferenceOfPage(page), 0);
    }
    // And goes on from there: undoing the turn is a change to save again.
    controllerOf(document)->undoAction();
    QCOMPARE(document->rotationOfPage(0), 0);
    // The save made 90 the file's rotation, so going back to 0 is shown as (0 - 90 + 360) % 360 =
    // 270 beyond it.
    QCOMPARE(document->rotationDifferenceOfPage(0), 270);
    QVERIFY(document->saveSynchronously(&error));
    QCOMPARE(pdffixtures::readPages(path, password).at(0).rotate, 0);
}

void TestPDFDocument::signedFileAsksForANewFile()
{
    const QString path = copyFixture(QStringLiteral("signed.pdf"));
    // The bytes are taken before the document opens the file, for the comparison at the end.
    const QByteArray original = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString elsewhere = m_dir->filePath(QStringLiteral("turned.pdf"));
    QStringList locationsAsked;
    // Records who asked and names a file that does not exist yet, so a save that wrongly went to
    // the signed file would leave the list empty.
    m_controller->setSaveLocationProvider([&](Document *document) {
        locationsAsked.append(document->displayName());
        return QUrl::fromLocalFile(elsewhere);
    });
    PDFNSDocument *document = open(path);
    QVERIFY(document);
    QVERIFY(document->isSigned());
    // Saving in place without asking would write over the signed file, so it has to be off here.
    QVERIFY(!document->autosavesInPlace());
    turn(document, 0);
    // Closing asks to save ("Save…" answered), and the answer is a new file.
    QVERIFY(document->canClose());
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(locationsAsked, QStringList {QStringLiteral("signed.pdf")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, since a signature covers the bytes of the file and not just what its
    // pages show.
    QCOMPARE(file.readAll(), original);
    QCOMPARE(pdffixtures::readPages(elsewhere).at(0).rotate, 90);
}

void TestPDFDocument::failedWriteLeavesTheFile()
{
    // A file system with room for the file and no more: the new copy cannot be written.
    const QString source = m_fixtures.filePath(QStringLiteral("plain.pdf"));
    // Rounds the size up to whole 4096-byte pages: 5000 bytes give (5000 + 4095) / 4096 = 2 pages,
    // mounted as "size=8k". The original then fits, with less than a page to spare.
    const qint64 pages = (QFileInfo(source).size() + 4095) / 4096;
    TmpfsMount tight(QByteArray("size=") + QByteArray::number(pages * 4) + "k,mode=1777");
    if (!tight.isMounted())
        QSKIP("Mounting a tmpfs needs root.");
    const QString path = tight.path() + QStringLiteral("/plain.pdf");
    QVERIFY(QFile::copy(source, path));
    const QByteArray original = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    PDFNSDocument *document = open(path);
    QVERIFY(document);
    turn(document, 0);
    platform::Error error;
    QVERIFY(!document->saveSynchronously(&error));
    QVERIFY(error);
    // The turn is still unsaved, so the document must go on saying so; otherwise it could be
    // closed without a question and the turn lost.
    QVERIFY(document->isDocumentEdited());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    // Hidden files are listed too, so a partly written copy left beside the original fails the
    // test whatever its name.
    QCOMPARE(QDir(tight.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("plain.pdf")});
}

void TestPDFDocument::menuItems()
{
    PDFNSDocument *document = open(copyFixture(QStringLiteral("plain.pdf")));
    QVERIFY(document);
    QVERIFY(document->canPrintDocument());
    // validateMenuItem() is given bare actions that carry just a tag in their data, so the tag
    // alone has to decide.
    QAction unavailable;
    unavailable.setData(PDFNSDocument::UnavailableMenuItemTag);
    QVERIFY(!document->validateMenuItem(&unavailable));
    QAction print;
    print.setData(BaseDocument::PrintMenuItemTag);
    QVERIFY(document->validateMenuItem(&print));
    QAction other;
    other.setData(7);
    QVERIFY(document->validateMenuItem(&other));
}

QTEST_MAIN(TestPDFDocument)
#include "tst_pdfdocument.moc"
