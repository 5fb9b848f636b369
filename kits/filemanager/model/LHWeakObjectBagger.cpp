/*
 * Keeps the object in a QPointer, which does not own it.
 */
#include "LHWeakObjectBagger.h"

LHWeakObjectBagger::LHWeakObjectBagger(QObject *weakObjectToBag)
    : _baggedObject(weakObjectToBag)
{ }

QObject *LHWeakObjectBagger::baggedObject() const
{
    return _baggedObject.data();
}
