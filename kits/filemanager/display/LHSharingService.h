// A system sharing service (send by mail, post to a messenger …). Linux desktops offer no such
// services to programs, so there are never any; the type exists so that its callers stay whole.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSharingService
{
public:
    virtual ~LHSharingService() = default;
    virtual QString title() const = 0;
    virtual QIcon image() const = 0;
    virtual void performWithItems(const QList<QUrl> &items) = 0;

    // The services that can share all of `items`, in the system's order: none here.
    static QList<std::shared_ptr<LHSharingService>>
    sharingServicesForItems(const QList<QUrl> &items);
};

Q_DECLARE_METATYPE(std::shared_ptr<LHSharingService>)
