#include "Scenario.h"

#include <QTest>

class TestStub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stub() { QSKIP("not yet"); }
};

QTEST_MAIN(TestStub)
#include "tst_e2e_tabsandstate.moc"
