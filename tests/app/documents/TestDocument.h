// A small document class for the layer's tests: its contents are the file's bytes, an edit
// replaces them (undoably), and its window controller records what the layer tells it.
#pragma once

#include "documents/BaseDocument.h"
#include "documents/BaseDocumentWindowController.h"

#include <QPointer>

#include <functional>

// Gives tests a document with real open, edit and undo behaviour but no file format: the bytes
// read become text, and the bytes written are text again. edit() swaps text and registers the
// opposite edit with the undo manager, so undo and redo both come back through edit(). The window
// controller counts the calls it gets, and testWindowController() finds it again through the
// document's list of controllers.
class TestWindowController : public BaseDocumentWindowController
{
    Q_OBJECT

public:
    using BaseDocumentWindowController::BaseDocumentWindowController;

    void documentWasReverted() override { ++reverted; }
    void relayoutInterface() override { ++relayouts; }
    void makeWindowKeyAndOrderFront() override
    {
        // Counted and reported before the base class acts, so onKeyed runs ahead of the base
        // class's own handling.
        ++keyed;
        if (onKeyed)
            onKeyed();
        BaseDocumentWindowController::makeWindowKeyAndOrderFront();
    }

    int reverted = 0;
    int relayouts = 0;
    int keyed = 0;
    std::function<void()> onKeyed;
};

class TestDocument : public BaseDocument
{
    Q_OBJECT

public:
    explicit TestDocument(bool canPrint = false)
        : m_canPrint(canPrint)
    { }

    bool readFromData(const QByteArray &data, const QString &, platform::Error *) override
    {
        text = data;
        return true;
    }
    QByteArray dataOfType(const QString &, platform::Error *) const override { return text; }
    bool canPrintDocument() const override { return m_canPrint; }
    void makeWindowControllers() override { addWindowController(new TestWindowController(this)); }

    TestWindowController *testWindowController() const
    {
        const auto controllers = windowControllers();
        // Null before makeWindowControllers() has run, and also when the first controller is of
        // another class.
        return controllers.isEmpty() ? nullptr
                                     : qobject_cast<TestWindowController *>(controllers.first());
    }

    // An edit as the user makes it: undoable, counted.
    void edit(const QByteArray &newText)
    {
        const QByteArray old = text;
        // The undo step can outlive the document, so it keeps a guarded pointer and does nothing
        // once the document is gone.
        QPointer<TestDocument> self(this);
        // Going from "a" to "b" registers edit("a"); undoing that registers edit("b"), which is
        // the redo.
        undoManager()->registerUndoWithTarget(nullptr, [self, old](QObject *) {
            if (self)
                self->edit(old);
        });
        text = newText;
        // An undo or redo also lands here, and only a fresh edit may report ChangeDone.
        if (!undoManager()->isUndoing() && !undoManager()->isRedoing())
            updateChangeCount(ChangeDone);
    }

    QByteArray text;

private:
    bool m_canPrint = false;
};
