/*
 * Checks that a bagger hands back its object while that object lives and null once it is deleted,
 * for a copy made beforehand and for a bagger built without an object too.
 */
#include "filemanager/model/LHWeakObjectBagger.h"

#include <QTest>

class TestLHWeakObjectBagger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersNullOnceTheObjectIsGone();
};

void TestLHWeakObjectBagger::answersNullOnceTheObjectIsGone()
{
    auto *object = new QObject;
    const LHWeakObjectBagger bagger(object);
    // Copies, as an owner storing the holder makes them, follow the same object.
    const LHWeakObjectBagger copy = bagger;
    QCOMPARE(bagger.baggedObject(), object);
    // Deleted by hand, since the object has no parent.
    delete object;
    QCOMPARE(bagger.baggedObject(), nullptr);
    QCOMPARE(copy.baggedObject(), nullptr);
    QCOMPARE(LHWeakObjectBagger().baggedObject(), nullptr);
}

QTEST_GUILESS_MAIN(TestLHWeakObjectBagger)
#include "tst_lhweakobjectbagger.moc"
