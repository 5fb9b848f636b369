// What covers the cover-flow strip while its folder loads: a painted spinner with "Loading..."
// below it. It follows its parent's size, so it covers the strip after every resize.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT _LHCoverFlowProgressView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Tag = 25;
    static constexpr int SpinnerSize = 32;
    static constexpr int LabelGap = 8;
    static constexpr double FadeDuration = 0.25;

    explicit _LHCoverFlowProgressView(const QRect &frame, QWidget *parent = nullptr);
    ~_LHCoverFlowProgressView() override;

    int tag() const { return Tag; }
    QString labelText() const { return m_text; }
    // The spinner's and the label's frames in the view.
    QRect spinnerFrame() const;
    QRect labelFrame() const;
    void startAnimation();
    bool isAnimating() const { return m_spinTimer.isActive(); }

    // Fades run on the strip's clock; the view asks for the next frame through `tick`.
    void fadeIn(double now);
    // Fades out, then deletes itself.
    void fadeOutAndRemove(double now);
    void advanceFade(double now);
    bool isFading() const { return m_fadeStart >= 0; }
    bool isFadingOut() const { return m_fadingOut; }
    qreal opacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followParent();
    QSize labelSize() const;

    QString m_text;
    QTimer m_spinTimer;
    int m_spinStep = 0;
    QPointer<QWidget> m_observed;
    double m_fadeStart = -1;
    bool m_fadingOut = false;
    qreal m_opacity = 1.0;
};
