// The tag pieces the folder views use: the dots image of a file's tags, the context menu's tag
// chooser and the touch-bar chooser (which has nothing to show on Linux). Tags are plain names,
// stored as the freedesktop tags of each file.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidgetAction>

#include "platform/runtime/WeakInterface.h"

// The dots of `tagNames` in their colours, in order; a null image for no tags.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QImage imageFromFinderTagNames(const QStringList &tagNames);

// The context menu's tag chooser: one toggle per colour tag and one per other tag it was preset
// with, so that choosing a colour keeps the tags the files already carry. Each toggle triggers
// the item, whose receiver reads selectedTags().
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFinderTagMenuItem : public QWidgetAction
{
    Q_OBJECT

public:
    explicit LHFinderTagMenuItem(QObject *parent = nullptr);

    // The colour tags every chooser offers, in the order shown.
    static QStringList colourTagNames();

    void setSelectedTags(const QStringList &tags);
    QStringList selectedTags() const { return m_selectedTags; }
    // The tags shown as toggles: the colours, then the other tags it was preset with.
    QStringList offeredTags() const;

    // What a click on the toggle of `tag` does.
    void toggleTag(const QString &tag);

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    void refreshWidgets();
    void fillRow(QWidget *row);

    QStringList m_selectedTags;
    QStringList m_otherTags;
};

class LHFinderTagChooserTouchBarItem;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFinderTagChooserTouchBarItemDelegate
{
public:
    virtual ~LHFinderTagChooserTouchBarItemDelegate() = default;
    virtual void finderTagChooserTouchBarItemDidChangeSelectedTags(LHFinderTagChooserTouchBarItem *,
                                                                   const QStringList &)
    { }
    virtual void finderTagChooserTouchBarItemDidExpand(LHFinderTagChooserTouchBarItem *) { }
};

// There is no touch bar on Linux: the item keeps what it is told and never opens.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFinderTagChooserTouchBarItem : public QObject
{
    Q_OBJECT

public:
    explicit LHFinderTagChooserTouchBarItem(const QString &identifier, QObject *parent = nullptr);

    QString identifier() const { return m_identifier; }
    void setDelegate(LHFinderTagChooserTouchBarItemDelegate *delegate)
    {
        m_delegate.reset(delegate);
    }
    LHFinderTagChooserTouchBarItemDelegate *delegate() const { return m_delegate.get(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    QStringList selectedTagNames() const { return m_selectedTagNames; }
    void setSelectedTagNames(const QStringList &names) { m_selectedTagNames = names; }
    // Whether the chooser's pop-over is open: never.
    bool isPopoverVisible() const { return false; }

private:
    QString m_identifier;
    platform::WeakInterface<LHFinderTagChooserTouchBarItemDelegate> m_delegate;
    bool m_enabled = true;
    QStringList m_selectedTagNames;
};
