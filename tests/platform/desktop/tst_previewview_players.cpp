// The preview view on PDF documents, audio and video, shown by Qt's PDF view and media player,
// and on damaged media files, which must show the type icon. Apart from the other preview tests:
// GStreamer starts its plug-in scanner, a program, and the PDF view renders on a thread of its own
// that it ends through Qt's own locks; ThreadSanitizer can follow neither.
#include "PreviewFiles.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace previewfiles;
using platform::PreviewView;
using Kind = PreviewView::ContentKind;

class tst_PreviewViewPlayers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void showsEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("pdf") << "document.pdf" << pdfBytes(2) << Kind::Pdf;
        QTest::newRow("wav") << "sound.wav" << wavBytes() << Kind::Audio;
        QTest::newRow("ogg theora") << "clip.ogv" << videoBytes() << Kind::Video;
        QTest::newRow("wav cut short") << "sound.wav" << wavBytes().left(30) << Kind::Icon;
        QTest::newRow("ogg cut short") << "clip.ogv" << videoBytes().left(100) << Kind::Icon;
    }

    void showsEachKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QVERIFY(!bytes.isEmpty());
        const auto view = showFile(writeFile(*m_dir, name, bytes));
        QCOMPARE(view->contentKind(), kind);
        if (kind == Kind::Icon) {
            auto *nameLabel = view->findChild<QLabel *>(QStringLiteral("nameLabel"));
            QVERIFY(nameLabel);
            QCOMPARE(nameLabel->text(), name);
        }
    }

    void compactStyleHasNoTransport()
    {
        const auto view = showFile(writeFile(*m_dir, QStringLiteral("clip.ogv"), videoBytes()),
                                   PreviewView::Style::Compact);
        QCOMPARE(view->contentKind(), Kind::Video);
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("playButton")));
    }
};

QTEST_MAIN(tst_PreviewViewPlayers)
#include "tst_previewview_players.moc"
