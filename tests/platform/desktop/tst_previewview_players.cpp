// The preview view on PDF documents, audio and video, shown by Qt's PDF view and media player,
// and on damaged media files, which must show the type icon. Apart from the other preview tests:
// GStreamer starts its plug-in scanner, a program, and the PDF view renders on a thread of its own
// that it ends through Qt's own locks; ThreadSanitizer can follow neither.
#include "PreviewFiles.h"

#include "platform/desktop/PreviewView_p.h"

#include <QLabel>
#include <QScopeGuard>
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
        // Cut inside its first page, before the stream's header is whole: a file cut after that
        // header is loaded or refused at GStreamer's whim, and at times never answered for.
        QTest::newRow("ogg cut short") << "clip.ogv" << videoBytes().left(60) << Kind::Icon;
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

    // A player that has not loaded its file within the bound is dropped for the file's icon, even
    // should its answer be on its way.
    void mediaNotLoadedInTimeShowsIcon()
    {
        platform::preview::setMediaLoadTimeout(std::chrono::milliseconds(0));
        const auto restore = qScopeGuard([] {
            platform::preview::setMediaLoadTimeout(platform::preview::DefaultMediaLoadTimeout);
        });
        const auto view = showFile(writeFile(*m_dir, QStringLiteral("sound.wav"), wavBytes()));
        QCOMPARE(view->contentKind(), Kind::Icon);
        auto *nameLabel = view->findChild<QLabel *>(QStringLiteral("nameLabel"));
        QVERIFY(nameLabel);
        QCOMPARE(nameLabel->text(), QStringLiteral("sound.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<QWidget *>(QStringLiteral("playButton")), 30000);
        QCOMPARE(view->contentKind(), Kind::Icon);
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
