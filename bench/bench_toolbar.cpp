// Resizing a toolbar of 15 items (one flexible space, one search field stretched between 96 and
// 325, the rest fixed buttons with labels) in 1,000 one-pixel steps from 400 to 1,399 pixels,
// offscreen: the time per full layout, against a QHBoxLayout holding the same kind of widgets
// (a stretch for the flexible space, the field's minimum and maximum widths) resized through the
// same steps.
#include "BenchUtil.h"

#include "toolbar/LHViewBasedToolbar.h"
#include "toolbar/LHViewBasedToolbarItem.h"
#include "toolbar/LHViewBasedToolbarKit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <vector>

namespace {

// Compares the layout cost of a custom toolbar with that of a plain box layout holding equivalent
// widgets. Shared helpers make the buttons and the search field for both sides, so sizes and
// labels match. The toolbar gets its items through a delegate, while the row is filled by hand.
// Both sit in one shown window and go through the same timed resize loop.
constexpr int Steps = 1000;
constexpr int NarrowestWidth = 400;
constexpr int ToolbarHeight = 52;
constexpr int Rounds = 7;
constexpr int FixedButtons = 13;
constexpr int SearchWidth = 120;
constexpr QSize SearchMin(96, 22);
constexpr QSize SearchMax(325, 22);
const QString SearchIdentifier = QStringLiteral("search");
const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);

int buttonWidth(int index)
{
    // Spreads the widths without randomness, so both sides get the same ones: index 5 gives 28 +
    // 35 = 63, and index 6 wraps to 28 + 2 = 30.
    return 28 + (index * 7) % 40;
}

QString buttonLabel(int index)
{
    static const char *const labels[] = {
        "Back",     "Forward", "View", "Arrange",    "Action",  "Share", "New Folder",
        "Get Info", "Delete",  "Path", "Quick Look", "Connect", "Tags"};
    return QString::fromLatin1(labels[index % std::size(labels)]);
}

QToolButton *makeButton(int index)
{
    // Created without a parent; the toolbar item or the row's layout receives it afterwards.
    auto *button = new QToolButton;
    button->setText(buttonLabel(index));
    button->resize(buttonWidth(index), 22);
    return button;
}

QLineEdit *makeSearchField()
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search"));
    field->resize(SearchWidth, 22);
    return field;
}

// Seven buttons, the flexible space, six buttons and the search field.
QStringList identifiers()
{
    QStringList list;
    for (int i = 0; i < FixedButtons; ++i) {
        if (i == 7)
            list.append(Flexible);
        list.append(QString::number(i));
    }
    list.append(SearchIdentifier);
    return list;
}

class Delegate : public QObject, public LHViewBasedToolbarDelegate
{
public:
    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *,
                                                         const QString &identifier) override
    {
        if (identifier == SearchIdentifier)
            return new LHViewBasedToolbarItem(identifier, makeSearchField(),
                                              QStringLiteral("Search"), new QAction("Search"),
                                              QStringLiteral("Search"), SearchMin, SearchMax);
        // Button identifiers are their indices as text, so "7" becomes 7 and yields the "Get Info"
        // button, 28 + 49 % 40 = 37 pixels wide.
        const int index = identifier.toInt();
        return new LHViewBasedToolbarItem(identifier, makeButton(index), buttonLabel(index),
                                          new QAction(buttonLabel(index)), buttonLabel(index));
    }
    QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *) override
    {
        return identifiers();
    }
    QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *) override
    {
        return identifiers();
    }
};

// Each step is one resize and the full layout it causes.
double perLayout(QWidget *resized)
{
    // Neighbouring steps differ by one pixel because resizing a widget to its current size causes
    // no layout.
    const double best = bench::bestOf(Rounds, [resized] {
        for (int step = 0; step < Steps; ++step)
            resized->resize(NarrowestWidth + step, ToolbarHeight);
    });
    // Turns the best round's milliseconds into microseconds per step: 50 ms for 1,000 steps is 50
    // µs each.
    return best / Steps * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QWidget window;
    // At 1,440 pixels the window is wider than the last step's 1,399, and its height leaves room
    // for the toolbar with the row below it.
    window.resize(NarrowestWidth + Steps + 40, ToolbarHeight * 3);
    Delegate delegate;
    auto *toolbar =
        new LHViewBasedToolbar(QString(), QRect(0, 0, NarrowestWidth, ToolbarHeight), &window);
    auto *row = new QWidget(&window);
    row->setGeometry(0, ToolbarHeight, NarrowestWidth, ToolbarHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    for (int i = 0; i < FixedButtons; ++i) {
        if (i == 7)
            layout->addStretch(1);
        QToolButton *button = makeButton(i);
        // Without a fixed size the layout would use the button's size hint and ignore the width
        // set by the helper.
        button->setFixedSize(button->size());
        layout->addWidget(button);
    }
    QLineEdit *field = makeSearchField();
    field->setMinimumSize(SearchMin);
    field->setMaximumSize(SearchMax);
    // The same stretch factor as the flexible space lets the field share the spare width until it
    // reaches its maximum.
    layout->addWidget(field, 1);
    // Qt delays resize events for hidden widgets, so the window has to be visible before timing
    // starts.
    window.show();
    toolbar->setDelegate(&delegate);
    // Handles events left over from showing the window and filling the toolbar, keeping them out
    // of the first measurement.
    QCoreApplication::processEvents();

    const double ours = perLayout(toolbar);
    const double baseline = perLayout(row);
    std::printf("items: %lld, steps: %d, best of %d rounds\n",
                static_cast<long long>(toolbar->items().size()), Steps, Rounds);
    bench::report("toolbar", ours, baseline, "us");
    return 0;
}
