// A drawer that records what the popover asks of it, for the popover's tests. Opening and closing
// stop half-way (opening, closing) until the test finishes them, as the animation would.
#pragma once

#include "shell/PopoverDrawer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The test moves the state along: openOnEdge() and close() only log the request and stop at
// Opening or Closing, and the drawer stays there until finishOpening() or finishClosing() sets the
// end state and tells the delegate. The content view and the delegate are plain pointers that the
// drawer never deletes.
class RecordingDrawer : public PopoverDrawer
{
public:
    // What the factory was given.
    QSizeF createdContentSize;
    LHRectEdge createdEdge = LHRectEdge::MaxY;
    RVPopoverWindow *createdParent = nullptr;

    // Requests in the order they came: "open" with the edge's integer value, "close" and
    // "reattach". The property setters and the finish methods leave no entry.
    QStringList calls;
    bool onActiveSpace = true;

    State state() const override { return m_state; }
    void openOnEdge(LHRectEdge edge) override
    {
        calls << QStringLiteral("open %1").arg(int(edge));
        m_state = Opening;
    }
    void close() override
    {
        calls << QStringLiteral("close");
        m_state = Closing;
    }
    // The animations end.
    void finishOpening()
    {
        // The state changes before the delegate hears of it, so a delegate that asks for state()
        // inside the callback already gets Open. finishClosing() keeps the same order.
        m_state = Open;
        if (m_delegate)
            m_delegate->drawerDidOpen(this);
    }
    void finishClosing()
    {
        m_state = Closed;
        if (m_delegate)
            m_delegate->drawerDidClose(this);
    }
    // Jumps straight to a state, with no entry in the calls and no word to the delegate.
    void setStateForTesting(State state) { m_state = state; }

    QWidget *contentView() const override { return m_contentView; }
    void setContentView(QWidget *view) override { m_contentView = view; }
    QSizeF contentSize() const override { return m_contentSize; }
    void setContentSize(QSizeF size) override { m_contentSize = size; }
    qreal leadingOffset() const override { return m_leading; }
    void setLeadingOffset(qreal offset) override { m_leading = offset; }
    qreal trailingOffset() const override { return m_trailing; }
    void setTrailingOffset(qreal offset) override { m_trailing = offset; }
    bool isAppearanceDark() const override { return m_dark; }
    void setAppearanceDark(bool dark) override { m_dark = dark; }
    bool isOnActiveSpace() const override { return onActiveSpace; }
    void noteActiveSpaceChangeInconsistencyWithParentWindow() override
    {
        calls << QStringLiteral("reattach");
    }
    LHDrawerDelegate *delegate() const override { return m_delegate; }
    void setDelegate(LHDrawerDelegate *delegate) override { m_delegate = delegate; }

private:
    State m_state = Closed;
    QWidget *m_contentView = nullptr;
    QSizeF m_contentSize;
    qreal m_leading = 0;
    qreal m_trailing = 0;
    bool m_dark = false;
    LHDrawerDelegate *m_delegate = nullptr;
};

// Installs a factory on a popover that makes RecordingDrawers and remembers the last one.
template<typename Popover>
void installRecordingDrawerFactory(Popover &popover, RecordingDrawer **made, int *count = nullptr)
{
    // The two pointers are copied into the factory, so the variables behind them must live as long
    // as the popover may make drawers.
    popover.setDrawerFactory([made, count](QSizeF size, LHRectEdge edge, RVPopoverWindow *parent) {
        auto drawer = std::make_unique<RecordingDrawer>();
        drawer->createdContentSize = size;
        drawer->createdEdge = edge;
        drawer->createdParent = parent;
        // contentSize() starts at the requested size and follows later changes, while
        // createdContentSize keeps what the factory was given.
        drawer->setContentSize(size);
        *made = drawer.get();
        // Counts up from the caller's own value, which is not reset here.
        if (count)
            ++*count;
        // Ownership goes to whoever called the factory; the pointer left in made is borrowed and
        // dangles once that owner deletes the drawer.
        return std::unique_ptr<PopoverDrawer>(std::move(drawer));
    });
}
