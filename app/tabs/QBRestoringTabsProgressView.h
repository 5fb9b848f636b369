// The dimmed overlay with a spinner shown over the tabbed content while saved tabs come back.
#pragma once

#include <QWidget>

class QBRestoringTabsSpinner;

class QBRestoringTabsProgressView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SpinnerSize = 32;

    explicit QBRestoringTabsProgressView(QWidget *parent = nullptr);

    QWidget *spinnerView() const;
    bool isSpinnerAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _doSetUpOnInit();
    void _doRelayoutTheSubviews();
    void viewDidMoveToSuperview();

    QBRestoringTabsSpinner *m_spinner = nullptr;
};
