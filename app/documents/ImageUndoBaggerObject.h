// One undo snapshot of an image window's picture. Its pixels go to a PNG file in the window's
// private folder, written on a background queue so that the window never waits for the encoder;
// until the file is complete, and for good when it cannot be written, the snapshot keeps the
// picture in memory, so undo works either way.
#pragma once

#include "documents/ImageDocument.h"

#include <QImage>
#include <QMetaType>
#include <QString>

#include <memory>
#include <mutex>

namespace platform {
class SerialQueue;
}

class ImageUndoBaggerObject : public std::enable_shared_from_this<ImageUndoBaggerObject>
{
public:
    // A snapshot of `image`; with an empty `folder` or no queue it stays in memory.
    static std::shared_ptr<ImageUndoBaggerObject>
    imageBaggerWithImage(const QImage &image, const ImageProperties &properties,
                         const QString &folder, platform::SerialQueue *queue);

    ImageProperties imageProperties() const { return m_imageProperties; }
    // The complete PNG file, or empty while it is written and when writing failed.
    QString temporaryFilePath() const;
    // Where the file goes (or went); empty for a snapshot kept in memory only.
    QString plannedFilePath() const { return m_plannedPath; }
    bool isInMemory() const;

    // The picture back: from memory, else from the file. Null when the file is gone or damaged.
    QImage restoredImage() const;

private:
    ImageUndoBaggerObject() = default;
    void write();

    ImageProperties m_imageProperties;
    QString m_plannedPath;
    mutable std::mutex m_lock;
    QImage m_image;
    QString m_temporaryFilePath;
};

Q_DECLARE_METATYPE(std::shared_ptr<ImageUndoBaggerObject>)
