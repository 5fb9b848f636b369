/*
 * Draws Finder-style tag dots into an image and offers tags as a row of round toggles inside a
 * menu. The chooser keeps the chosen tags apart from the extra tags it was preset with, so an
 * extra tag that is switched off remains on offer. A click changes the choice, brings the rows up
 * to date and then triggers the action, so a receiver reads the new choice. Tag names are compared
 * without regard to case when they are chosen or removed.
 */
#include "LHFinderTagKit.h"

#include "imagebrowser/LHFinderTagDots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

// A toggle is a round swatch of the tag's colour, checked while the tag is chosen.
constexpr int SwatchSize = 18;

QIcon swatchIcon(const QString &tag)
{
    QPixmap pixmap(SwatchSize, SwatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lhibvk::tagDotColorForTagName(tag));
    // The circle is 18 - 4 = 14 pixels wide with a margin of 2 on each side, which leaves room for
    // the smoothed edge.
    painter.drawEllipse(QRectF(2, 2, SwatchSize - 4, SwatchSize - 4));
    return QIcon(pixmap);
}

bool containsTag(const QStringList &tags, const QString &tag)
{
    return tags.contains(tag, Qt::CaseInsensitive);
}

} // namespace

QImage imageFromFinderTagNames(const QStringList &tagNames)
{
    if (tagNames.isEmpty())
        return {};
    const QFont font = QApplication::font();
    const qreal diameter = lhibvk::tagDotDiameter(font);
    // Sizes are rounded up so that a fraction of a pixel does not cut off the last dot: 20.3
    // becomes 21.
    const int width = int(std::ceil(lhibvk::tagDotsPrefixWidth(tagNames, font)));
    const int height = int(std::ceil(diameter));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    lhibvk::drawTagDots(&painter, 0, 0, height, tagNames, font);
    return image;
}

LHFinderTagMenuItem::LHFinderTagMenuItem(QObject *parent)
    : QWidgetAction(parent)
{ }

QStringList LHFinderTagMenuItem::colourTagNames()
{
    return {QStringLiteral("Red"),   QStringLiteral("Orange"), QStringLiteral("Yellow"),
            QStringLiteral("Green"), QStringLiteral("Blue"),   QStringLiteral("Purple"),
            QStringLiteral("Gray")};
}

void LHFinderTagMenuItem::setSelectedTags(const QStringList &tags)
{
    m_selectedTags = tags;
    m_otherTags.clear();
    const QStringList colours = colourTagNames();
    // Presetting "red", "Work" and "work" gives one extra tag, "Work": "red" matches the colour
    // Red, and the second spelling is a duplicate. The selection itself keeps all three as given.
    for (const QString &tag : tags)
        if (!containsTag(colours, tag) && !containsTag(m_otherTags, tag))
            m_otherTags.append(tag);
    refreshWidgets();
}

QStringList LHFinderTagMenuItem::offeredTags() const
{
    return colourTagNames() + m_otherTags;
}

void LHFinderTagMenuItem::toggleTag(const QString &tag)
{
    // Every spelling of the tag is removed, so one click clears both "Work" and "work". Only when
    // nothing was removed was the tag off, and then it is added.
    const qsizetype removed = m_selectedTags.removeIf(
        [&tag](const QString &chosen) { return chosen.compare(tag, Qt::CaseInsensitive) == 0; });
    if (removed == 0)
        m_selectedTags.append(tag);
    // The rows are refreshed before trigger(), whose receivers may read the selection or close the
    // menu.
    refreshWidgets();
    trigger();
}

QWidget *LHFinderTagMenuItem::createWidget(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(2);
    layout->addStretch(1);
    // Filled directly, because createdWidgets() does not list the row until this method has
    // returned it.
    fillRow(row);
    return row;
}

void LHFinderTagMenuItem::refreshWidgets()
{
    // Each menu that shows the item has a row of its own; all of them show the same choice.
    for (QWidget *row : createdWidgets())
        fillRow(row);
}

void LHFinderTagMenuItem::fillRow(QWidget *row)
{
    // The cast holds because createWidget() gives every row a QHBoxLayout.
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    const QStringList offered = offeredTags();
    const QList<QToolButton *> old = row->findChildren<QToolButton *>();
    QStringList shown;
    for (const QToolButton *toggle : old)
        shown.append(toggle->objectName());
    // Toggles carry their tag as object name and come back in the order they were created, so
    // equal lists mean the row already fits. A click leaves the offered tags alone and ends here;
    // only a preset with other extra tags rebuilds the row.
    if (shown == offered) {
        for (QToolButton *toggle : old)
            toggle->setChecked(containsTag(m_selectedTags, toggle->objectName()));
        return;
    }
    // Toggles act through queued calls, so none of them is on the stack here.
    qDeleteAll(old);
    for (const QString &tag : offered) {
        auto *toggle = new QToolButton(row);
        toggle->setObjectName(tag);
        toggle->setToolTip(tag);
        toggle->setAutoRaise(true);
        toggle->setCheckable(true);
        toggle->setChecked(containsTag(m_selectedTags, tag));
        toggle->setIcon(swatchIcon(tag));
        toggle->setIconSize(QSize(SwatchSize, SwatchSize));
        // The row is rebuilt by the toggle: it acts once control is back in the event loop.
        connect(
            toggle, &QToolButton::clicked, this, [this, tag] { toggleTag(tag); },
            Qt::QueuedConnection);
        // The stretch added by createWidget() stays last: inserting just before it keeps the
        // toggles in offered order and packed to the left.
        layout->insertWidget(layout->count() - 1, toggle);
    }
}

LHFinderTagChooserTouchBarItem::LHFinderTagChooserTouchBarItem(const QString &identifier,
                                                               QObject *parent)
    : QObject(parent)
    , m_identifier(identifier)
{ }
