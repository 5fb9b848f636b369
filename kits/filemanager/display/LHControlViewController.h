// The small base of the controllers that lay their views out by hand: one layout hook that runs
// when the view is about to appear and on every change of its frame while it is shown, and a
// floating modal alert. The view is made on first use, so a controller can live without one.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QEvent;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHControlViewController : public QObject
{
    Q_OBJECT

public:
    explicit LHControlViewController(QObject *parent = nullptr);
    // A view without a parent belongs to the controller and goes with it.
    ~LHControlViewController() override;

    // The view, made (loadView(), then viewDidLoad()) on the first call.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // The view when it was made; never makes it.
    QWidget *viewIfLoaded() const { return m_view; }
    // The window of the view; null while there is no view or it is in no window.
    QWidget *window() const;

    // An outlet for a title label; the class itself never reads or writes it.
    QLabel *titleLabel() const { return _titleLabel; }
    void setTitleLabel(QLabel *label) { _titleLabel = label; }

    // Positions the subviews; empty here. Runs when the view is about to appear and on every
    // frame change while it is shown.
    virtual void relayoutInterface();

    // A floating modal alert with the single default button; a null title or text leaves that
    // text unset. Returns when the alert was dismissed.
    void showAlertWithTitleInformativeText(const QString &title, const QString &informativeText);

protected:
    // Makes the view; a plain widget here.
    virtual QWidget *loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear();
    virtual void viewDidDisappear();
    void viewFrameDidChangeNotification();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    QPointer<QLabel> _titleLabel;
    // Frame changes reach relayoutInterface() only between appearing and disappearing.
    bool m_observesFrameChanges = false;
};
