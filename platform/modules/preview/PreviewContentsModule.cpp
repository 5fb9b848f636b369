// The preview contents module: PDF documents through Qt's PDF view and audio and video through
// Qt Multimedia, kept out of the platform library so that they are loaded only when a PDF or a
// media file is previewed.
#include "platform/desktop/PreviewContents_p.h"
#include "platform/files/PdfPageTree.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Builds the widgets that preview PDF documents and media files, and counts the pages of a PDF.
// The exported function at the end hands out one shared Module, whose methods create a
// PdfContentsView or a MediaContentsView for the caller. Each view starts loading in its
// constructor and reports later changes through properties and signals, with a bar of controls
// only on request. The PDF view works from bytes held in memory, while the media view gives its
// URL to the player and learns of success or failure from the player's signals.
class PdfContentsView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
public:
    PdfContentsView(const QByteArray &data, bool controls, QWidget *parent)
        : QWidget(parent)
        , m_buffer(new QBuffer(this))
        , m_document(new QPdfDocument(this))
        , m_view(new QPdfView(this))
    {
        // The order matters: QBuffer ignores setData() once it is open, and the document needs an
        // open device to load from.
        m_buffer->setData(data);
        m_buffer->open(QIODevice::ReadOnly);
        m_document->load(m_buffer);
        m_view->setDocument(m_document);
        m_view->setPageMode(QPdfView::PageMode::SinglePage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(m_view, 1);
        // Passes the navigator's signal on as the view's own, so the property and the page bar
        // follow a page change whether it came from a button, goToPage() or the view itself.
        connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
                &PdfContentsView::currentPageChanged);
        if (!controls)
            return;
        auto *bar = new QHBoxLayout;
        auto *previous = new QToolButton(this);
        previous->setObjectName(QStringLiteral("previousPageButton"));
        previous->setArrowType(Qt::LeftArrow);
        auto *next = new QToolButton(this);
        next->setObjectName(QStringLiteral("nextPageButton"));
        next->setArrowType(Qt::RightArrow);
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("pageLabel"));
        bar->addStretch();
        bar->addWidget(previous);
        bar->addWidget(label);
        bar->addWidget(next);
        bar->addStretch();
        layout->addLayout(bar);
        // Pages count from 0 inside and from 1 on the label: page 0 of 12 reads "1 / 12", with the
        // previous button disabled.
        const auto update = [this, previous, next, label] {
            label->setText(QStringLiteral("%1 / %2").arg(currentPage() + 1).arg(pageCount()));
            previous->setEnabled(currentPage() > 0);
            next->setEnabled(currentPage() + 1 < pageCount());
        };
        connect(previous, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
        connect(next, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
        connect(this, &PdfContentsView::currentPageChanged, this, update);
        // No page change has been signalled yet, so the label and buttons get their first state
        // here.
        update();
    }

    // The document is loaded once, in the constructor, which is what lets the property be
    // CONSTANT.
    int pageCount() const { return m_document->pageCount(); }
    int currentPage() const { return m_view->pageNavigator()->currentPage(); }

public Q_SLOTS:
    // A page outside the document is ignored, so the buttons can pass the current page plus or
    // minus one unchecked. The current zoom is handed back to the navigator so that turning a page
    // does not change it.
    void goToPage(int page)
    {
        if (page >= 0 && page < pageCount())
            m_view->pageNavigator()->jump(page, {}, m_view->pageNavigator()->currentZoom());
    }

Q_SIGNALS:
    void currentPageChanged();

private:
    // Kept as a member because the document reads from this device without owning it; a buffer
    // local to the constructor would be gone while pages are still being drawn.
    QBuffer *m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
};

// Plays one audio or video file. The loaded and failed flags each turn true at most once and are
// not reset, and both can be true when playback breaks after loading.
class MediaContentsView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY failedChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo)
public:
    MediaContentsView(const QUrl &url, bool video, bool controls, QWidget *parent)
        : QWidget(parent)
        , m_player(new QMediaPlayer(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (video) {
            auto *videoWidget = new QVideoWidget(this);
            videoWidget->setObjectName(QStringLiteral("videoWidget"));
            m_player->setVideoOutput(videoWidget);
            layout->addWidget(videoWidget, 1);
        } else {
            auto *icon = new QLabel(this);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(QIcon::fromTheme(QStringLiteral("audio-x-generic")).pixmap(128));
            layout->addWidget(icon, 1);
        }
        // Without a sound device the player still loads and runs, silently.
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_player->setAudioOutput(new QAudioOutput(this));
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    // The player can return to LoadedMedia later, so m_loaded limits the pause and
                    // the signal to the first time. It is set before pause() so that a status
                    // change raised by that call does not enter this branch again.
                    if (status == QMediaPlayer::InvalidMedia)
                        fail();
                    else if (status == QMediaPlayer::LoadedMedia && !m_loaded) {
                        m_loaded = true;
                        // Paused, a video shows its first frame.
                        m_player->pause();
                        Q_EMIT loadedChanged();
                    }
                });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { fail(); });
        if (controls) {
            auto *bar = new QHBoxLayout;
            auto *play = new QToolButton(this);
            play->setObjectName(QStringLiteral("playButton"));
            play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
            auto *position = new QSlider(Qt::Horizontal, this);
            position->setObjectName(QStringLiteral("positionSlider"));
            bar->addWidget(play);
            bar->addWidget(position, 1);
            layout->addLayout(bar);
            connect(play, &QToolButton::clicked, this, [this] {
                if (m_player->playbackState() == QMediaPlayer::PlayingState)
                    m_player->pause();
                else
                    m_player->play();
            });
            // The icon follows the player's state and not the click, so it also turns back when
            // playback ends by itself or fail() stops it.
            connect(m_player, &QMediaPlayer::playbackStateChanged, play,
                    [this, play](QMediaPlayer::PlaybackState state) {
                        play->setIcon(style()->standardIcon(state == QMediaPlayer::PlayingState
                                                                ? QStyle::SP_MediaPause
                                                                : QStyle::SP_MediaPlay));
                    });
            // The slider works in milliseconds, as the player does: a file of 90 seconds gives a
            // range of 0 to 90000.
            connect(m_player, &QMediaPlayer::durationChanged, position,
                    [position](qint64 duration) { position->setRange(0, int(duration)); });
            connect(m_player, &QMediaPlayer::positionChanged, position, [position](qint64 at) {
                // While the user holds the handle, playback must not pull it away.
                if (!position->isSliderDown())
                    position->setValue(int(at));
            });
            // sliderMoved comes only from the user's dragging and not from setValue(), so the
            // position updates above do not seek the player in turn.
            connect(position, &QSlider::sliderMoved, m_player,
                    [this](int at) { m_player->setPosition(at); });
        }
        // Set last, so that the connections above are in place for any status, duration or error
        // that the player reports during this call.
        m_player->setSource(url);
    }

    // Stops playback while the video widget and audio output still exist; as children they are
    // deleted only afterwards, by the base class.
    ~MediaContentsView() override { m_player->stop(); }

    bool isLoaded() const { return m_loaded; }
    bool hasFailed() const { return m_failed; }
    // Asked of the player each time and without a change signal, so it is best read once loaded
    // has become true.
    bool hasVideo() const { return m_player->hasVideo(); }

Q_SIGNALS:
    void loadedChanged();
    void failedChanged();

private:
    // One broken file can raise both InvalidMedia and errorOccurred, and the flag makes them a
    // single failure. It is set before stop(), which may itself cause further signals, and
    // listeners are told last, when the player has already been stopped.
    void fail()
    {
        if (m_failed)
            return;
        m_failed = true;
        m_player->stop();
        Q_EMIT failedChanged();
    }

    QMediaPlayer *m_player;
    bool m_loaded = false;
    bool m_failed = false;
};

class Module final : public platform::preview::ContentsModule
{
public:
    // Qt's PDF library walks a page tree that goes round for ever: such a file is one that
    // cannot be shown.
    int pdfPageCount(QIODevice *file) override
    {
        // This has to come before load(), which would itself walk the page tree.
        if (!platform::pdfPageTreeIsSound(file))
            return -1;
        QPdfDocument document;
        document.load(file);
        if (document.error() != QPdfDocument::Error::None)
            return -1;
        // An empty document counts as one that cannot be shown, so the result is either a positive
        // count or -1.
        return document.pageCount() > 0 ? document.pageCount() : -1;
    }

    // The parent owns the new widget; without one, the caller does. A document that fails to load
    // still gives a widget, not null.
    QWidget *createPdfView(const QByteArray &data, bool controls, QWidget *parent) override
    {
        return new PdfContentsView(data, controls, parent);
    }

    // Loading starts inside the constructor, so a failure may be signalled before the caller can
    // connect; the loaded and failed properties should be read as well as their signals.
    QWidget *createMediaView(const QUrl &url, bool video, bool controls, QWidget *parent) override
    {
        return new MediaContentsView(url, video, controls, parent);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT platform::preview::ContentsModule *lh_preview_contents_module()
{
    // Made on the first call and owned by this module, so callers must not delete it or use it
    // after the library is unloaded. It holds no data of its own, which lets all callers share it.
    static Module module;
    return &module;
}

#include "PreviewContentsModule.moc"
