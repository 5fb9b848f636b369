/*
 * Checks how an action name such as "newFolder:" becomes a method name and which object then gets
 * the call. The tests build small widget trees, place the focus in them and ask ResponderChain for
 * a target: a given target that has the method wins, otherwise the search climbs from the focus
 * widget of the sender's window and ends at that window. Handler and NoArgumentHandler record
 * their calls, so that the delivery is checked as well as the choice.
 */
#include "platform/desktop/ResponderChain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using platform::ResponderChain;

namespace {

class Handler : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QObject *lastSender = nullptr;
    int calls = 0;

public Q_SLOTS:
    void newFolder(QObject *sender)
    {
        lastSender = sender;
        ++calls;
    }
};

// Its refresh() takes no sender, yet has to answer "refresh:" too. Q_INVOKABLE puts it into the
// meta-object, where a lookup by name can find it.
class NoArgumentHandler : public QObject
{
    Q_OBJECT

public:
    int calls = 0;
    Q_INVOKABLE void refresh() { ++calls; }

Q_SIGNALS:
    // A signal of the action's name is no handler.
    void newFolder(QObject *sender);
};

// A window whose focus sits in a line edit inside a panel, all below the window.
struct Window
{
    // Owns the widgets below: the layouts reparent them, so the plain pointers need no delete.
    QWidget window;
    QWidget *panel = new QWidget;
    QLineEdit *field = new QLineEdit;
    QPushButton *control = new QPushButton(QStringLiteral("New Folder"));

    explicit Window(QWidget *panelWidget = nullptr)
    {
        if (panelWidget)
            panel = panelWidget;
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(field);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        layout->addWidget(control);
        // The window remembers this focus widget even before it is shown or active, so most tests
        // need not show it.
        field->setFocus();
    }
};

} // namespace

class TestResponderChain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void methodNames();
    void targetThatRespondsWins();
    void focusChainThenWindow();
    void noHandlerFound();
    void sendPassesTheSender();
};

void TestResponderChain::methodNames()
{
    QCOMPARE(ResponderChain::methodNameForAction(QStringLiteral("newFolder:")),
             QByteArray("newFolder"));
    QCOMPARE(ResponderChain::methodNameForAction(QStringLiteral("refresh")), QByteArray("refresh"));
    NoArgumentHandler plain;
    QVERIFY(ResponderChain::respondsToAction(&plain, QStringLiteral("refresh:")));
    QVERIFY(!ResponderChain::respondsToAction(&plain, QStringLiteral("newFolder:")));
    // An empty action name and a null object are answered with false.
    QVERIFY(!ResponderChain::respondsToAction(&plain, QString()));
    QVERIFY(!ResponderChain::respondsToAction(nullptr, QStringLiteral("refresh:")));
}

void TestResponderChain::targetThatRespondsWins()
{
    auto *panel = new Handler;
    Window w(panel);
    Handler target;
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), &target, w.control),
             &target);
    // A target without the action hands it on to the focus chain.
    NoArgumentHandler other;
    // The only newFolder in `other` is a signal, so the search goes on from the line edit and
    // stops at its parent, the panel.
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), &other, w.control),
             panel);
}

void TestResponderChain::focusChainThenWindow()
{
    auto *panel = new Handler;
    Window w(panel);
    w.window.show();
    QCOMPARE(w.window.focusWidget(), w.field);
    // The control lies beside the panel, not inside it, so finding the panel shows that the search
    // starts at the focus and not at the sender.
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, w.control),
             panel);

    Handler window;
    auto *field = new QLineEdit(&window);
    auto *control = new QPushButton(&window);
    field->setFocus();
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, control),
             &window);
    // Without a focus widget the window itself is asked.
    delete field;
    // Deleting the focused child leaves the window without a focus widget, the state that the next
    // check needs.
    QVERIFY(!window.focusWidget());
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, control),
             &window);
}

void TestResponderChain::noHandlerFound()
{
    Window w;
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, w.control),
             nullptr);
    QVERIFY(!ResponderChain::sendAction(QStringLiteral("newFolder:"), nullptr, w.control));
    // The chain ends at the control's window, not at the window's owner.
    Handler owner;
    // The dialog has a parent but is a window of its own; a climb by parent alone would reach
    // `owner`, which does have newFolder().
    QWidget dialog(&owner, Qt::Dialog);
    auto *control = new QPushButton(&dialog);
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, control),
             nullptr);
    // A sender that is no widget has no chain.
    QObject plain;
    QCOMPARE(ResponderChain::targetForAction(QStringLiteral("newFolder:"), nullptr, &plain),
             nullptr);
}

void TestResponderChain::sendPassesTheSender()
{
    auto *panel = new Handler;
    Window w(panel);
    // The call is made directly: the counter is read right after it, with no event loop run in
    // between.
    QVERIFY(ResponderChain::sendAction(QStringLiteral("newFolder:"), nullptr, w.control));
    QCOMPARE(panel->calls, 1);
    QCOMPARE(panel->lastSender, w.control);

    NoArgumentHandler plain;
    QVERIFY(ResponderChain::sendAction(QStringLiteral("refresh:"), &plain, w.control));
    QCOMPARE(plain.calls, 1);
}

QTEST_MAIN(TestResponderChain)
#include "tst_responderchain.moc"
