/*
 * Builds the widgets of one progress row into a plain view and supplies the texts that go with it.
 * The helper object is a child of the view and filters its events, so a resize moves the bar and
 * the stop button, while the icon and labels keep the geometry computed at loading. The view
 * should therefore have its size before loadIntoView runs, as newView sees to. The static text
 * functions share no state with a row: they turn URLs into names, fill placeholders and gather
 * failures into one alert.
 */
#include "LHProgressRowView.h"

#include "filemanager/model/AlertExtras.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "platform/desktop/Alert.h"
#include "platform/files/Paths.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace {

// The row's layout, in the view's coordinates (top-left origin) except for the bar's origin.
constexpr int ProgressIndicatorHeight = 20;
constexpr int StopButtonSize = 20;
constexpr int RightMargin = 14;

} // namespace

QWidget *LHProgressRowView::newView()
{
    auto *view = new QWidget;
    view->setFixedHeight(preferredContentSize().height());
    // loadIntoView measures the view when it places the labels, so the size is set here and not
    // left to the layout that later takes the view.
    view->resize(preferredContentSize());
    view->setMinimumWidth(preferredContentSize().width());
    return view;
}

LHProgressRowView *LHProgressRowView::loadIntoView(QWidget *view, const QIcon &icon,
                                                   QPoint indicatorOrigin)
{
    auto *row = new LHProgressRowView(view, indicatorOrigin);
    const int indicatorX = indicatorOrigin.x();
    auto *iconLabel = new QLabel(view);
    iconLabel->setPixmap(icon.pixmap(32, 32));
    iconLabel->setGeometry(16, 18, 32, 32);

    // At the preferred width this is 472 - 62 - 14 = 396. It is computed once, so the labels do
    // not widen with the view.
    const int textWidth = view->width() - indicatorX - RightMargin;
    row->m_titleLabel = new QLabel(view);
    // File names end up in these labels; with QLabel's automatic detection a name containing
    // markup could be rendered as rich text.
    row->m_titleLabel->setTextFormat(Qt::PlainText);
    row->m_titleLabel->setGeometry(indicatorX, 6, textWidth, 18);

    row->m_progressIndicator = new QProgressBar(view);
    row->m_progressIndicator->setTextVisible(false);

    QToolButton *stop = new QToolButton(view);
    row->m_stopButton = stop;
    stop->setAutoRaise(true);
    stop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                   view->style()->standardIcon(QStyle::SP_BrowserStop)));
    stop->setToolTip(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    stop->setAccessibleName(LHFMAK_LocalizedString(QStringLiteral("Stop")));
    // Half the button's side, 10 of 20 pixels, makes its outline a circle.
    stop->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: %1px; }").arg(StopButtonSize / 2));

    row->m_subtitleLabel = new QLabel(view);
    row->m_subtitleLabel->setTextFormat(Qt::PlainText);
    QFont small = row->m_subtitleLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    row->m_subtitleLabel->setFont(small);
    // The origin counts from the bottom, so the label's top is 69 - 22 = 47, exactly the bar's
    // lower edge.
    row->m_subtitleLabel->setGeometry(indicatorX, view->height() - indicatorOrigin.y(), textWidth,
                                      18);

    view->installEventFilter(row);
    // The first placement is made directly, since the filter acts only on a later resize.
    row->placeProgressIndicator();
    return row;
}

// Having the view as parent ties this object's life to it, so the plain `m_view` pointer needs no
// check.
LHProgressRowView::LHProgressRowView(QWidget *view, QPoint indicatorOrigin)
    : QObject(view)
    , m_view(view)
    , m_indicatorOrigin(indicatorOrigin)
{ }

QLabel *LHProgressRowView::titleLabel() const
{
    return m_titleLabel;
}

QProgressBar *LHProgressRowView::progressIndicator() const
{
    return m_progressIndicator;
}

QToolButton *LHProgressRowView::stopButton() const
{
    return m_stopButton;
}

QLabel *LHProgressRowView::subtitleLabel() const
{
    return m_subtitleLabel;
}

bool LHProgressRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        placeProgressIndicator();
    // The resize is only observed; the base class lets it go on to the view.
    return QObject::eventFilter(watched, event);
}

void LHProgressRowView::placeProgressIndicator()
{
    // The QPointers turn null once a widget is destroyed, and a resize may still arrive after
    // that.
    if (!m_progressIndicator || !m_stopButton)
        return;
    const int width = m_view->width();
    const int barX = m_indicatorOrigin.x();
    // Turns the distance from the bottom into Qt's top-left coordinates: 69 - 22 - 20 = 27 at the
    // preferred height.
    const int barY = m_view->height() - m_indicatorOrigin.y() - ProgressIndicatorHeight;
    // The 8 is the gap before the stop button. At width 472 the bar is 472 - 62 - 14 - 20 - 8 =
    // 368 wide and ends at 430; the button runs from 438 to 458.
    const int barWidth = width - barX - RightMargin - StopButtonSize - 8;
    m_progressIndicator->setGeometry(barX, barY, barWidth, ProgressIndicatorHeight);
    m_stopButton->setGeometry(width - RightMargin - StopButtonSize, barY, StopButtonSize,
                              StopButtonSize);
}

QString LHProgressRowView::localPath(const QUrl &url)
{
    return platform::localPathWithoutTrailingSlashes(url);
}

QString LHProgressRowView::itemName(const QUrl &url)
{
    return platform::lastPathComponent(localPath(url));
}

QString LHProgressRowView::text(const char *key, const QStringList &arguments)
{
    QString text = LHFMAK_LocalizedString(QString::fromUtf8(key));
    for (const QString &argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("%@"));
        // Surplus arguments are dropped; placeholders without an argument stay in the text as they
        // are.
        if (at < 0)
            break;
        text.replace(at, 2, argument);
    }
    return text;
}

QString LHProgressRowView::failureReason(const platform::Error &error)
{
    QString reason = error.localizedDescription();
    // The sentence is added only when the description does not already say it, in whatever case.
    // With an empty description it stands alone, otherwise it follows after a space.
    if (error.is(platform::CocoaErrorDomain, platform::FileWriteOutOfSpaceError) &&
        !reason.contains(QLatin1String("out of space"), Qt::CaseInsensitive)) {
        const QString outOfSpace =
            LHFMAK_LocalizedString(QStringLiteral("The volume is out of space."));
        reason = reason.isEmpty() ? outOfSpace : reason + QLatin1Char(' ') + outOfSpace;
    }
    return reason;
}

void LHProgressRowView::presentFailures(const QString &messageText,
                                        QList<std::pair<QString, QString>> &failures)
{
    if (failures.isEmpty())
        return;
    QStringList lines;
    for (const auto &[name, reason] : std::as_const(failures))
        lines.append(name + QStringLiteral(": ") + reason);
    // The texts are already copied into `lines`; emptying the list before the alert means a
    // further call with it shows nothing.
    failures.clear();
    platform::Alert alert;
    alert.setMessageText(messageText);
    lhfmk_setPotentiallyLongInformativeText(alert, lines.join(QLatin1Char('\n')));
    alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(nullptr, {});
}
