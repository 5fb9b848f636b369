// Holds a weak reference where only owning references can be kept: the held object answers
// null once it was destroyed.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QObject>
#include <QPointer>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHWeakObjectBagger
{
public:
    explicit LHWeakObjectBagger(QObject *weakObjectToBag = nullptr);

    QObject *baggedObject() const;

private:
    QPointer<QObject> _baggedObject;
};
