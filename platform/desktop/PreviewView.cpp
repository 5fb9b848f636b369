#include "platform/desktop/PreviewView.h"

#include "platform/desktop/PreviewContents_p.h"
#include "platform/desktop/PreviewView_p.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ModuleLoading.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/thumbnails/FileIcons.h"
#include "platform/thumbnails/Jpeg2000Reader.h"
#include "platform/thumbnails/PsdReader.h"
#include "platform/thumbnails/RasterThumbnailReader.h"
#include "platform/thumbnails/SvgThumbnailRenderer.h"
#include "platform/thumbnails/ThumbnailLimits.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace preview {

namespace {
std::chrono::milliseconds mediaLoadTimeout = DefaultMediaLoadTimeout;
}

void setMediaLoadTimeout(std::chrono::milliseconds timeout)
{
    mediaLoadTimeout = timeout;
}

} // namespace preview

PreviewItem::~PreviewItem() = default;

QString PreviewItem::previewItemTitle() const
{
    return {};
}

PreviewURLItem::PreviewURLItem(const QUrl &url)
    : m_url(url)
{ }

QUrl PreviewURLItem::previewItemURL() const
{
    return m_url;
}

namespace {

using Kind = PreviewView::ContentKind;

// Text and Markdown previews show the beginning of a file only: the rest would cost the main
// thread a layout of the whole document.
constexpr qint64 MaxPreviewTextBytes = 256 * 1024;
// Pictures are decoded at the view's size within these bounds, so that a small view does not
// get a blurry picture when it grows a little, nor a large one a picture of any size.
constexpr int MinDecodeEdge = 512;
constexpr int MaxDecodeEdge = 4096;
constexpr int IconSize = 128;
constexpr int TextMargin = 12;

enum class Source { Raster, Psd, Jpeg2000, Svg, Pdf, Text, Markdown, Audio, Video, Other };

// What the decoding queue hands back to the view.
struct Decoded
{
    Kind kind = Kind::Icon;
    QString path;
    QString mimeType;
    QString mimeComment;
    QImage image;
    // The view's size, in pixels, the picture was decoded for, and whether the picture was made
    // smaller than its file to fit it.
    QSize box;
    bool reduced = false;
    QString text;
    QByteArray pdf;
    FileFacts::Facts facts;
};

preview::ContentsModule *contentsModule()
{
    static preview::ContentsModule *const module = [] {
        const auto function = reinterpret_cast<preview::ContentsModuleFunction>(
            resolveModuleFunction(preview::ContentsModuleFileName, preview::ContentsModuleSymbol,
                                  "PDF and media previews"));
        return function ? function() : nullptr;
    }();
    return module;
}

SerialQueue &decodeQueue();

// Runs when the application object goes: a decode still running while the process exits would
// use the image plug-ins and the libraries' globals as they are destroyed.
void stopDecoding()
{
    decodeQueue().cancelAllOperations();
    decodeQueue().waitUntilAllOperationsAreFinished();
}

// One file at a time: a view drops the file it no longer shows before it is decoded, so a queue
// holds little more than the files the views show.
SerialQueue &decodeQueue()
{
    static SerialQueue *const queue = [] {
        RasterThumbnailReader::applyAllocationLimit();
        auto *made = new SerialQueue(QStringLiteral("com.quillbox.preview.decode"));
        qAddPostRoutine(stopDecoding);
        return made;
    }();
    return *queue;
}

Source sourceFor(const QString &path, const QMimeType &type)
{
    QFile file(path);
    QByteArray header;
    if (file.open(QIODevice::ReadOnly))
        header = file.read(64);
    if (PsdReader::canRead(header))
        return Source::Psd;
    if (Jpeg2000Reader::canRead(header))
        return Source::Jpeg2000;
    const auto is = [&type](const char *name) { return type.inherits(QString::fromLatin1(name)); };
    if (is("image/svg+xml") || is("image/svg+xml-compressed"))
        return Source::Svg;
    if (is("application/pdf"))
        return Source::Pdf;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (is("text/markdown") || suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return Source::Markdown;
    if (is("text/plain"))
        return Source::Text;
    if (type.name().startsWith(QLatin1String("audio/")))
        return Source::Audio;
    if (type.name().startsWith(QLatin1String("video/")))
        return Source::Video;
    static const QList<QByteArray> imageTypes = QImageReader::supportedMimeTypes();
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString &name : std::as_const(names)) {
        if (imageTypes.contains(name.toLatin1()))
            return Source::Raster;
    }
    return Source::Other;
}

// The beginning of a UTF-8 text file; false for a file that is not text (NUL bytes or bytes
// that are not UTF-8). A character cut at the end of the beginning is dropped.
bool readTextBeginning(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(MaxPreviewTextBytes);
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder.decode(bytes);
    if (!decoder.hasError())
        return true;
    if (file.atEnd())
        return false;
    // Only a character cut by the limit is forgiven: the bytes before it must decode cleanly.
    for (int cut = 1; cut <= 3 && cut < bytes.size(); ++cut) {
        QStringDecoder shorter(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *text = shorter.decode(bytes.left(bytes.size() - cut));
        if (!shorter.hasError())
            return true;
    }
    return false;
}

bool hasSomethingToRead(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

// Runs on the decoding queue: the file read and decoded as far as the view needs it, or its
// facts for the icon when it cannot be shown.
Decoded decode(const QString &path, const QSize &box)
{
    Decoded result;
    result.path = path;
    result.box = box;
    // The other formats' readers fit a square.
    const int maxEdge = std::max(box.width(), box.height());
    result.facts = FileFacts::readTarget(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    result.mimeType = type.name();
    result.mimeComment = type.comment();
    if (!result.facts.isRegular())
        return result;
    const bool tooLarge = qint64(result.facts.size) > thumbnails::MaxFileSize;
    switch (sourceFor(path, type)) {
    case Source::Raster:
        if (!tooLarge)
            result.image = RasterThumbnailReader::read(path, box);
        result.kind = result.image.isNull() ? Kind::Icon : Kind::Image;
        result.reduced =
            result.image.width() >= box.width() || result.image.height() >= box.height();
        break;
    case Source::Psd:
        if (!tooLarge)
            result.image = PsdReader::read(path, maxEdge);
        result.kind = result.image.isNull() ? Kind::Icon : Kind::Image;
        break;
    case Source::Jpeg2000:
        if (!tooLarge)
            result.image = Jpeg2000Reader::read(path, maxEdge);
        result.kind = result.image.isNull() ? Kind::Icon : Kind::Image;
        break;
    case Source::Svg:
        // The renderer keeps the SVG size limit and loads nothing from outside the file.
        result.image = SvgThumbnailRenderer::render(path, maxEdge);
        result.kind = result.image.isNull() ? Kind::Icon : Kind::Svg;
        break;
    case Source::Pdf: {
        preview::ContentsModule *module = contentsModule();
        QFile file(path);
        if (tooLarge || !module || !file.open(QIODevice::ReadOnly))
            break;
        QByteArray data = file.readAll();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        if (module->pdfPageCount(&buffer) > 0) {
            result.pdf = std::move(data);
            result.kind = Kind::Pdf;
        }
        break;
    }
    // A text with nothing to read (empty, or blanks only) would show as a blank page: its icon
    // and facts say more.
    case Source::Text:
        if (readTextBeginning(path, &result.text) && hasSomethingToRead(result.text))
            result.kind = Kind::Text;
        break;
    case Source::Markdown:
        if (readTextBeginning(path, &result.text) && hasSomethingToRead(result.text))
            result.kind = Kind::Markdown;
        break;
    case Source::Audio:
        result.kind = Kind::Audio;
        break;
    case Source::Video:
        result.kind = Kind::Video;
        break;
    case Source::Other:
        break;
    }
    if (!result.reduced && !result.image.isNull())
        result.reduced = std::max(result.image.width(), result.image.height()) >= maxEdge;
    return result;
}

// A picture drawn to fit the view with its aspect kept, never beyond its own size.
class ImageCanvas : public QWidget
{
public:
    ImageCanvas(QImage image, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("previewImage"));
        setImage(std::move(image));
    }

    void setImage(QImage image)
    {
        m_image = std::move(image);
        setProperty("imageSize", m_image.size());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        const QSizeF own = QSizeF(m_image.size()) / ratio;
        if (own.width() <= width() && own.height() <= height()) {
            // Decoded for this size: copied as it is, on whole pixels, which costs far less than
            // a filtered scale.
            const QPoint at(qRound((width() - own.width()) / 2),
                            qRound((height() - own.height()) / 2));
            painter.drawImage(QRectF(at, own), m_image);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = own.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                            size);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// Text and Markdown with nothing loaded from outside the file: images, style sheets and links
// stay inert.
class TextContents : public QTextBrowser
{
public:
    explicit TextContents(QWidget *parent)
        : QTextBrowser(parent)
    {
        setObjectName(QStringLiteral("previewText"));
        setOpenLinks(false);
        setOpenExternalLinks(false);
        document()->setDocumentMargin(TextMargin);
    }

    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QString formattedDate(const FileTime &time)
{
    return time.isValid() ? QLocale().toString(time.toDateTime(), QLocale::LongFormat) : QString();
}

} // namespace

struct PreviewView::Private
{
    explicit Private(PreviewView *view)
        : q(view)
    { }

    void clearContents();
    void present(const Decoded &decoded);
    QWidget *iconContents(const Decoded &decoded);
    QSize wantedBox() const;
    void sharpenIfGrown();

    PreviewView *q;
    Style style = Style::Normal;
    PreviewItemPtr item;
    bool shouldCloseWithWindow = true;
    QPointer<QMenu> menu;
    QPointer<QWidget> watchedWindow;
    ContentKind kind = ContentKind::None;
    QVBoxLayout *layout = nullptr;
    QWidget *contents = nullptr;
    std::shared_ptr<Operation> operation;
    quint64 generation = 0;
    bool paintPending = false;
    // The file a player is loading, for its icon should the player fail or not load in time.
    Decoded media;
    QDeadlineTimer mediaDeadline;
    // A picture decoded smaller than its file: decoded again when the view grows well past it.
    ImageCanvas *canvas = nullptr;
    QString picturePath;
    QSize pictureSize;
    bool pictureReduced = false;
    bool sharpening = false;
};

void PreviewView::Private::clearContents()
{
    ++generation;
    if (operation)
        operation->cancel();
    operation.reset();
    delete contents;
    contents = nullptr;
    paintPending = false;
    media = {};
    canvas = nullptr;
    picturePath.clear();
    pictureSize = {};
    pictureReduced = false;
    sharpening = false;
}

QSize PreviewView::Private::wantedBox() const
{
    const qreal ratio = q->devicePixelRatioF();
    return {std::clamp(int(q->width() * ratio), MinDecodeEdge, MaxDecodeEdge),
            std::clamp(int(q->height() * ratio), MinDecodeEdge, MaxDecodeEdge)};
}

void PreviewView::Private::sharpenIfGrown()
{
    const QSize wanted = wantedBox();
    // Only when the picture could grow by more than a quarter on both sides.
    if (!canvas || sharpening || !pictureReduced || wanted.width() * 4 <= pictureSize.width() * 5 ||
        wanted.height() * 4 <= pictureSize.height() * 5)
        return;
    sharpening = true;
    const quint64 current = generation;
    const QString path = picturePath;
    QPointer<PreviewView> self(q);
    // Cancelled, as the first decoding is, when the view moves on to another file.
    operation =
        decodeQueue().addCancellableOperation([self, path, wanted, current](const Operation &op) {
            if (op.isCancelled())
                return;
            auto decoded = std::make_shared<Decoded>(decode(path, wanted));
            mainQueue().async([self, decoded, current] {
                if (!self || self->d->generation != current)
                    return;
                Private *d = self->d.get();
                d->sharpening = false;
                d->operation.reset();
                if (!d->canvas || decoded->image.isNull())
                    return;
                d->canvas->setImage(decoded->image);
                d->pictureSize = decoded->image.size();
                d->pictureReduced = decoded->reduced;
                d->sharpenIfGrown();
            });
        });
}

void PreviewView::Private::present(const Decoded &decoded)
{
    QWidget *shown = nullptr;
    ContentKind shownKind = decoded.kind;
    const bool controls = style == Style::Normal;
    switch (decoded.kind) {
    case ContentKind::Image:
    case ContentKind::Svg:
        canvas = new ImageCanvas(decoded.image, q);
        shown = canvas;
        picturePath = decoded.path;
        // A picture smaller than it was allowed to be is already whole.
        pictureSize = decoded.image.size();
        pictureReduced = decoded.reduced;
        break;
    case ContentKind::Text:
    case ContentKind::Markdown: {
        auto *text = new TextContents(q);
        if (decoded.kind == ContentKind::Markdown)
            text->setMarkdown(decoded.text);
        else
            text->setPlainText(decoded.text);
        if (!controls) {
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        shown = text;
        break;
    }
    case ContentKind::Pdf:
        if (preview::ContentsModule *module = contentsModule())
            shown = module->createPdfView(decoded.pdf, controls, q);
        break;
    case ContentKind::Audio:
    case ContentKind::Video:
        if (preview::ContentsModule *module = contentsModule()) {
            shown = module->createMediaView(QUrl::fromLocalFile(decoded.path),
                                            decoded.kind == ContentKind::Video, controls, q);
            // By name: the signals belong to the module's classes.
            QObject::connect(shown, SIGNAL(loadedChanged()), q, SLOT(mediaStateChanged()));
            QObject::connect(shown, SIGNAL(failedChanged()), q, SLOT(mediaStateChanged()));
        }
        break;
    default:
        break;
    }
    if (!shown) {
        shownKind = ContentKind::Icon;
        shown = iconContents(decoded);
    }
    delete contents;
    contents = shown;
    // The view's menu answers a right click anywhere over the contents, in place of the text
    // and PDF views' own.
    shown->installEventFilter(q);
    for (QWidget *child : shown->findChildren<QWidget *>())
        child->installEventFilter(q);
    layout->addWidget(shown);
    shown->show();
    if (shownKind == ContentKind::Audio || shownKind == ContentKind::Video) {
        // Shown once the player has loaded the file, or its icon once it failed or took too
        // long: the player never answers for some damaged files.
        media = decoded;
        kind = ContentKind::Loading;
        mediaDeadline = QDeadlineTimer(preview::mediaLoadTimeout);
        const quint64 current = generation;
        QPointer<PreviewView> self(q);
        QTimer::singleShot(preview::mediaLoadTimeout, q, [self, current] {
            if (self && self->d->generation == current)
                self->mediaStateChanged();
        });
        return;
    }
    kind = shownKind;
    paintPending = true;
    Q_EMIT q->previewLoaded(kind);
}

QWidget *PreviewView::Private::iconContents(const Decoded &decoded)
{
    auto *box = new QWidget(q);
    box->setObjectName(QStringLiteral("previewIcon"));
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    const auto add = [box, column](const QString &name, const QString &text) {
        auto *label = new QLabel(text, box);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    QLabel *icon = add(QStringLiteral("iconLabel"), {});
    const QIcon typeIcon = decoded.facts.isDirectory()
        ? FileIcons::iconForFile(decoded.path)
        : FileIcons::iconForMimeType(decoded.mimeType);
    icon->setPixmap(typeIcon.pixmap(IconSize, IconSize));
    QLabel *name = add(QStringLiteral("nameLabel"), QFileInfo(decoded.path).fileName());
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    add(QStringLiteral("kindLabel"), decoded.mimeComment);
    if (decoded.facts.isRegular()) {
        const QLocale locale;
        add(QStringLiteral("sizeLabel"),
            QCoreApplication::translate("Preview", "%1 (%2 bytes)")
                .arg(locale.formattedDataSize(qint64(decoded.facts.size)),
                     locale.toString(qulonglong(decoded.facts.size))));
    }
    if (decoded.facts.birthTime.isValid()) {
        add(QStringLiteral("createdLabel"),
            QCoreApplication::translate("Preview", "Created %1")
                .arg(formattedDate(decoded.facts.birthTime)));
    }
    if (decoded.facts.exists()) {
        add(QStringLiteral("modifiedLabel"),
            QCoreApplication::translate("Preview", "Modified %1")
                .arg(formattedDate(decoded.facts.modificationTime)));
    }
    column->addStretch();
    return box;
}

PreviewView::PreviewView(Style style, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(this))
{
    d->style = style;
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
}

PreviewView::~PreviewView()
{
    if (d->operation)
        d->operation->cancel();
}

PreviewView::Style PreviewView::style() const
{
    return d->style;
}

PreviewItemPtr PreviewView::previewItem() const
{
    return d->item;
}

void PreviewView::setPreviewItem(PreviewItemPtr item)
{
    d->item = std::move(item);
    refreshPreviewItem();
}

void PreviewView::setPreviewItem(const QUrl &url)
{
    setPreviewItem(url.isEmpty() ? nullptr : std::make_shared<PreviewURLItem>(url));
}

void PreviewView::refreshPreviewItem()
{
    d->clearContents();
    if (!d->item) {
        d->kind = ContentKind::None;
        update();
        Q_EMIT previewLoaded(d->kind);
        return;
    }
    const QUrl url = d->item->previewItemURL();
    if (!url.isLocalFile()) {
        // Nothing is fetched from elsewhere: a remote item shows its name only.
        Decoded remote;
        remote.path = url.path();
        d->present(remote);
        return;
    }
    d->kind = ContentKind::Loading;
    const QString path = url.toLocalFile();
    const QSize box = d->wantedBox();
    const quint64 generation = d->generation;
    QPointer<PreviewView> self(this);
    d->operation = decodeQueue().addCancellableOperation(
        [self, path, box, generation](const Operation &operation) {
            if (operation.isCancelled())
                return;
            auto decoded = std::make_shared<Decoded>(decode(path, box));
            if (operation.isCancelled())
                return;
            mainQueue().async([self, decoded, generation] {
                if (!self || self->d->generation != generation)
                    return;
                self->d->operation.reset();
                self->d->present(*decoded);
            });
        });
}

void PreviewView::mediaStateChanged()
{
    if (!d->contents || d->kind != ContentKind::Loading || d->media.path.isEmpty())
        return;
    // A load that ends after the bound counts as none, whichever comes first to the event loop.
    if (d->contents->property("failed").toBool() || d->mediaDeadline.hasExpired()) {
        Decoded icon = d->media;
        icon.kind = ContentKind::Icon;
        d->media = {};
        // Not while the player is still sending its signal.
        QPointer<QWidget> player(d->contents);
        d->contents = nullptr;
        if (player) {
            player->hide();
            player->deleteLater();
        }
        d->present(icon);
    } else if (d->contents->property("loaded").toBool()) {
        d->kind = d->media.kind;
        d->media = {};
        d->paintPending = true;
        d->contents->update();
        Q_EMIT previewLoaded(d->kind);
    }
}

PreviewView::ContentKind PreviewView::contentKind() const
{
    return d->kind;
}

bool PreviewView::shouldCloseWithWindow() const
{
    return d->shouldCloseWithWindow;
}

void PreviewView::setShouldCloseWithWindow(bool close)
{
    d->shouldCloseWithWindow = close;
}

void PreviewView::close()
{
    d->item.reset();
    d->clearContents();
    d->kind = ContentKind::None;
    update();
}

QMenu *PreviewView::menu() const
{
    return d->menu;
}

void PreviewView::setMenu(QMenu *menu)
{
    d->menu = menu;
}

void PreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!d->menu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    d->menu->popup(event->globalPos());
    event->accept();
}

void PreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->sharpenIfGrown();
}

bool PreviewView::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (d->watchedWindow != window()) {
            if (d->watchedWindow)
                d->watchedWindow->removeEventFilter(this);
            d->watchedWindow = window();
            if (d->watchedWindow != this)
                d->watchedWindow->installEventFilter(this);
        }
    }
    return QWidget::event(event);
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->watchedWindow && event->type() == QEvent::Close && d->shouldCloseWithWindow)
        close();
    if (event->type() == QEvent::ContextMenu && d->menu && watched != d->watchedWindow) {
        d->menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (watched == d->contents && event->type() == QEvent::Paint && d->paintPending) {
        d->paintPending = false;
        // After the paint itself, so that a listener sees the picture on screen.
        QPointer<PreviewView> self(this);
        mainQueue().async(this, [self] { Q_EMIT self->previewPainted(); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
