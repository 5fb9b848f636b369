#include "documents/ImageUndoBaggerObject.h"

#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QUuid>

std::shared_ptr<ImageUndoBaggerObject>
ImageUndoBaggerObject::imageBaggerWithImage(const QImage &image, const ImageProperties &properties,
                                            const QString &folder, platform::SerialQueue *queue)
{
    std::shared_ptr<ImageUndoBaggerObject> bagger(new ImageUndoBaggerObject);
    bagger->m_imageProperties = properties;
    // Implicitly shared: no pixels are copied here.
    bagger->m_image = image;
    if (folder.isEmpty() || !queue || image.isNull())
        return bagger;
    // own path: snapshots go to our private temporary folder
    bagger->m_plannedPath = QDir(folder).filePath(
        QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String("_TempImageFile.png"));
    std::weak_ptr<ImageUndoBaggerObject> weak = bagger;
    queue->async([weak] {
        if (const std::shared_ptr<ImageUndoBaggerObject> self = weak.lock())
            self->write();
    });
    return bagger;
}

void ImageUndoBaggerObject::write()
{
    QImage image;
    {
        std::lock_guard lock(m_lock);
        image = m_image;
    }
    // Written whole under a temporary name and renamed: a snapshot file is never half there.
    QSaveFile file(m_plannedPath); // own path: a snapshot in our private temporary folder
    if (!file.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&file, "png");
    // The fastest compression: these files live only as long as the window.
    writer.setCompression(1);
    for (auto it = m_imageProperties.text.cbegin(); it != m_imageProperties.text.cend(); ++it)
        writer.setText(it.key(), it.value());
    if (!writer.write(image) || !file.commit())
        return;
    std::lock_guard lock(m_lock);
    m_temporaryFilePath = m_plannedPath;
    m_image = QImage();
}

QString ImageUndoBaggerObject::temporaryFilePath() const
{
    std::lock_guard lock(m_lock);
    return m_temporaryFilePath;
}

bool ImageUndoBaggerObject::isInMemory() const
{
    std::lock_guard lock(m_lock);
    return !m_image.isNull();
}

QImage ImageUndoBaggerObject::restoredImage() const
{
    QString path;
    {
        std::lock_guard lock(m_lock);
        if (!m_image.isNull())
            return m_image;
        path = m_temporaryFilePath;
    }
    if (path.isEmpty())
        return {};
    QImageReader reader(path, "png"); // own path: the image kept aside by this object
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
