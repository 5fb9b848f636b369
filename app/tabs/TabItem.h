// One tab of the tab bar: its label, identifier, the controller whose view it shows, its state,
// and the internal tab view that holds it. The strip reaches that tab view only through
// InternalTabView.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class TabItem;

// What the strip asks of the tab view that shows the selected tab's view.
class InternalTabView
{
public:
    virtual ~InternalTabView() = default;
    virtual void selectTabViewItem(TabItem *item) = 0;
    // Appends `item`, which a drop took from another tab view.
    virtual void addTabViewItem(TabItem *item) = 0;
    virtual void removeTabViewItem(TabItem *item) = 0;
    virtual TabItem *selectedTabViewItem() const = 0;
};

class TabItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)

public:
    enum TabState { SelectedTab, BackgroundTab, PressedTab };

    explicit TabItem(const QVariant &identifier = {}, QObject *parent = nullptr);
    ~TabItem() override;

    QString label() const { return m_label; }
    void setLabel(const QString &label);

    QVariant identifier() const { return m_identifier; }
    void setIdentifier(const QVariant &identifier) { m_identifier = identifier; }

    // The controller whose view the tab shows. When it has a "title" property with a change
    // signal, the label follows that title.
    QObject *viewController() const { return m_viewController; }
    void setViewController(QObject *controller);

    // The view shown while the tab is selected; the tab does not own it.
    QWidget *view() const { return m_view; }
    void setView(QWidget *view) { m_view = view; }

    TabState tabState() const { return m_tabState; }
    void setTabState(TabState state) { m_tabState = state; }

    InternalTabView *tabView() const { return m_tabView; }
    void setTabView(InternalTabView *tabView) { m_tabView = tabView; }

Q_SIGNALS:
    void labelChanged(const QString &label);

private Q_SLOTS:
    void takeTitleOfViewController();

private:
    QString m_label;
    QVariant m_identifier;
    QPointer<QObject> m_viewController;
    QPointer<QWidget> m_view;
    QMetaObject::Connection m_titleConnection;
    TabState m_tabState = BackgroundTab;
    InternalTabView *m_tabView = nullptr;
};
