// The icon grid kit's foundation: the process-wide tables of thumbnail sizes and of file types
// that get thumbnails, and the kit's exported helper functions.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUrl>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserKitFoundation
{
public:
    // Fills the two tables once per process; any later call does nothing. Every accessor calls
    // it, so the tables exist from the kit's first use on.
    static void load();

    // The ICNS edge sizes: 16, 32, 64, 128, 256, 512, 1024.
    static const QList<qint64> &icnsSizes();
    // The MIME types (canonical names) that get thumbnails: every type the thumbnail generators
    // read, plus SVG and Illustrator drawings.
    static const QSet<QString> &quicklookTypes();
};

LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT const QList<qint64> &lhibvk_allPossibleICNSSizes();

// The type of a file URL as a MIME type name: by the file's content when its name has no
// extension (null when there is no path or no such file), otherwise by the extension alone,
// "application/octet-stream" (the type of unknown data) for an extension nobody registered.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QString lhibvk_getFileUTIFromFileURL(const QUrl &fileURL);

// Whether the URL's type is one of the Quick Look types (exact membership).
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool
lhibvk_isFileURLTypeRecommendingQuicklookPreview(const QUrl &fileURL);

// Whether the URL's type is the ICNS type, compared without regard to case.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool lhibvk_isFileURLICNSFileType(const QUrl &fileURL);

// The ICNS size nearest to `size`: 16 up to 16, 1024 above 1024, otherwise the nearer of the
// two sizes around it, the larger one on a tie (24 → 32, 23 → 16, 95 → 64, 96 → 128).
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT qint64 lhibvk_nearestICNSSizeFromSize(qint64 size);

LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT qreal lhibvk_pointDistance(const QPointF &a,
                                                                  const QPointF &b);

// Tests for system versions that have no meaning on Linux: both always true.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool lhibvk_IsOnSierraOrLater();
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool lhibvk_IsOnHighSierraOrLater();
