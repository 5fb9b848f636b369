// What the icon grid shows: any object adopting this protocol, either a file (its URL, whose
// icon or thumbnail the kit loads) or a ready image, told apart by the representation style.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Style of items whose representation object is a file URL (a QUrl in the QVariant).
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const char LHImageBrowserNSURLRepresentationStyle[];
// Style of items whose representation object is an image (a QImage in the QVariant).
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const char LHImageBrowserNSImageRepresentationStyle[];

// Posted on platform::NotificationCenter::defaultCenter() by an item, with the item's address
// as object, whenever its currentCopyOperationProgressValue() changes. Cells showing the copy
// observe it; post it on the main thread.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT extern const char
    LHImageBrowserItemCopyOperationProgressValueDidChangeNotification[];

// Items are plain shared objects (a folder holds 100,000 of them), never QObjects. The optional
// methods come with a respondsTo…() companion: the kit calls the method only after the
// companion said yes.
class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserItem
{
public:
    virtual ~LHImageBrowserItem();

    // Compared by string equality: an equal string built at run time is the same style.
    virtual QString imageRepresentationStyle() const = 0;
    // A QUrl for the URL style, a QImage for the image style.
    virtual QVariant imageRepresentationObject() const = 0;

    virtual bool respondsToIsItemCurrentlyBeingCopied() const { return false; }
    virtual bool isItemCurrentlyBeingCopied() const { return false; }
    // From 0 to 1; read only while isItemCurrentlyBeingCopied() says yes.
    virtual double currentCopyOperationProgressValue() const { return 0.0; }

    // Tag names of items of any style but the URL style; URL-style items have their file's tags
    // read from the file system instead.
    virtual bool respondsToFileTagNames() const { return false; }
    virtual QStringList fileTagNames() const { return {}; }
};

LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool lhibvk_isURLRepresentationStyle(const QString &style);
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT bool lhibvk_isImageRepresentationStyle(const QString &style);
