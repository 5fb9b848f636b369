// Files of every kind the preview view shows, made by the tests (a short video is kept in
// tests/data; pictures come from support/ThumbnailFixtures.h), and the wait for a view to settle on
// what it shows.
#pragma once

#include "platform/desktop/PreviewView.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace previewfiles {

inline QByteArray pngBytes(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(page + 1));
    }
    painter.end();
    return bytes;
}

inline QByteArray svgBytes()
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
           "<rect width='100' height='100' fill='#ff0000'/></svg>";
}

// A quarter of a second of 8 kHz mono 16-bit silence.
inline QByteArray wavBytes()
{
    const QByteArray samples(4000, '\0');
    QByteArray wav;
    const auto le32 = [&wav](quint32 v) {
        v = qToLittleEndian(v);
        wav += QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    const auto le16 = [&wav](quint16 v) {
        v = qToLittleEndian(v);
        wav += QByteArray(reinterpret_cast<const char *>(&v), 2);
    };
    wav += "RIFF";
    le32(36 + samples.size());
    wav += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(16000);
    le16(2);
    le16(16);
    wav += "data";
    le32(samples.size());
    return wav + samples;
}

inline QByteArray videoBytes()
{
    QFile file(QStringLiteral(QB_PREVIEW_TEST_DATA "/clip.ogv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A shown view of 300 × 300 showing `path`, once it has settled on what it shows.
inline std::unique_ptr<platform::PreviewView>
showFile(const QString &path,
         platform::PreviewView::Style style = platform::PreviewView::Style::Normal)
{
    using Kind = platform::PreviewView::ContentKind;
    auto view = std::make_unique<platform::PreviewView>(style);
    view->resize(300, 300);
    view->show();
    view->setPreviewItem(QUrl::fromLocalFile(path));
    fixtures::waitUntil([&view] {
        return view->contentKind() != Kind::Loading && view->contentKind() != Kind::None;
    });
    return view;
}

} // namespace previewfiles
