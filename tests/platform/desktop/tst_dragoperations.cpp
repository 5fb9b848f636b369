// The drag operations and the modifier keys of drags: Ctrl asks for a copy, Shift for a move.
#include "platform/desktop/DragOperations.h"

#include <QTest>

using namespace platform;

class TestDragOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modifiersNarrowTheMask_data();
    void modifiersNarrowTheMask();
    void operationsTravelAsDropActions();
};

void TestDragOperations::modifiersNarrowTheMask_data()
{
    QTest::addColumn<quint64>("mask");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint64>("expected");
    // What the source of the drag allows. Modifier keys can only take operations away from this
    // mask, never add one.
    const quint64 both = DragOperationCopy | DragOperationMove;
    QTest::newRow("none") << both << Qt::KeyboardModifiers() << both;
    QTest::newRow("ctrl copies") << both << Qt::KeyboardModifiers(Qt::ControlModifier)
                                 << DragOperationCopy;
    QTest::newRow("shift moves") << both << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << DragOperationMove;
    // Ctrl asks for a copy the source does not offer. The result is no operation at all, not a
    // fall back to the move.
    QTest::newRow("ctrl on a move-only drag")
        << DragOperationMove << Qt::KeyboardModifiers(Qt::ControlModifier) << DragOperationNone;
    // The two requests cancel out and the mask stays whole, as with no key pressed.
    QTest::newRow("both keys") << both
                               << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                               << both;
    QTest::newRow("alt is not a drag key")
        << both << Qt::KeyboardModifiers(Qt::AltModifier) << both;
}

void TestDragOperations::modifiersNarrowTheMask()
{
    QFETCH(quint64, mask);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint64, expected);
    QCOMPARE(dragOperationMaskForModifiers(mask, modifiers), expected);
}

void TestDragOperations::operationsTravelAsDropActions()
{
    QCOMPARE(dropActionForDragOperation(DragOperationMove), Qt::MoveAction);
    QCOMPARE(dropActionForDragOperation(DragOperationCopy), Qt::CopyAction);
    // A drop action is a single choice, so a mask with several operations needs a winner: move
    // goes before copy.
    QCOMPARE(dropActionForDragOperation(DragOperationEvery), Qt::MoveAction);
    QCOMPARE(dropActionForDragOperation(DragOperationNone), Qt::IgnoreAction);
    // Links have no drag operation here. They are dropped from a mask, and a link on its own
    // becomes DragOperationNone.
    QCOMPARE(dragOperationMaskForDropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction),
             DragOperationCopy | DragOperationMove);
    // The way back is just as narrow: even "every" operation offers Qt copy and move, without the
    // link.
    QCOMPARE(dropActionsForDragOperationMask(DragOperationEvery),
             Qt::DropActions(Qt::CopyAction | Qt::MoveAction));
    QCOMPARE(dragOperationForDropAction(Qt::LinkAction), DragOperationNone);
}

QTEST_GUILESS_MAIN(TestDragOperations)
#include "tst_dragoperations.moc"
