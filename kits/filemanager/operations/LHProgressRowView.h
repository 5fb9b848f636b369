// The row the copy and move windows show per job: an icon, a title, a bar with a round stop
// button beside it and a smaller subtitle, 472 × 69 points, the bar's lower left corner kept at
// the same place from the bottom edge (62, 22 unless the row asks for another) when the row is
// resized. Also the words both rows use: item names, texts with "%@"
// placeholders, and the alert at a job's end listing the items that failed. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

class QIcon;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHProgressRowView : public QObject
{
    Q_OBJECT
public:
    static QSize preferredContentSize() { return {472, 69}; }
    // An empty row view of the preferred size; as wide as its window allows, never narrower.
    static QWidget *newView();
    // Builds the row's widgets into `view` and keeps them placed; lives as long as `view`.
    // `indicatorOrigin`: the bar's lower left corner, counted from the view's lower left corner.
    static LHProgressRowView *loadIntoView(QWidget *view, const QIcon &icon,
                                           QPoint indicatorOrigin = QPoint(62, 22));

    QLabel *titleLabel() const;
    QProgressBar *progressIndicator() const;
    QToolButton *stopButton() const;
    QLabel *subtitleLabel() const;

    static QString localPath(const QUrl &url);
    static QString itemName(const QUrl &url);
    // The localized `key` with its "%@" placeholders filled in order.
    static QString text(const char *key, const QStringList &arguments);
    // Why an item failed, as the end alert lists it; a full volume is always said so.
    static QString failureReason(const platform::Error &error);
    // One alert for all items that failed, (name, reason) a line; empties `failures`. Does nothing
    // when there are none. The alert stands on its own: the window may close with the row.
    static void presentFailures(const QString &messageText,
                                QList<std::pair<QString, QString>> &failures);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LHProgressRowView(QWidget *view, QPoint indicatorOrigin);
    void placeProgressIndicator();

    QWidget *m_view;
    const QPoint m_indicatorOrigin;
    QPointer<QLabel> m_titleLabel;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QToolButton> m_stopButton;
    QPointer<QLabel> m_subtitleLabel;
};
