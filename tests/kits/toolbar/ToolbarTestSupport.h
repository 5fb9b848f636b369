// Shared by the toolbar tests: a delegate whose items are described by short codes, and a window
// holding a toolbar.
//
// An item code is an identifier, a preferred width and options: "A40" is a 40-wide item "A";
// "A40m" has a menu item for the overflow menu; "S60:96-325" is a 60-wide view stretched between
// the widths 96 and 325; "~" is a flexible space and "_" a space.
#pragma once

#include "toolbar/LHViewBasedToolbar.h"
#include "toolbar/LHViewBasedToolbarItem.h"
#include "toolbar/LHViewBasedToolbarKit.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace toolbarfixtures {

constexpr int ViewHeight = 22;

struct ItemCode
{
    QString identifier;
    int width = 0;
    bool hasMenu = false;
    QSizeF minSize;
    QSizeF maxSize;
};

inline QString identifierOfCode(const QString &code)
{
    if (code == QLatin1String("~"))
        return QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
    if (code == QLatin1String("_"))
        return QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier);
    return code.section(QRegularExpression(QStringLiteral("[0-9]")), 0, 0);
}

inline ItemCode parseCode(const QString &code)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z]+)([0-9]+)(m?)(?::([0-9]+)-([0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(code);
    Q_ASSERT(match.hasMatch());
    ItemCode item;
    item.identifier = match.captured(1);
    item.width = match.captured(2).toInt();
    item.hasMenu = !match.captured(3).isEmpty();
    if (!match.captured(4).isEmpty()) {
        item.minSize = QSizeF(match.captured(4).toInt(), ViewHeight);
        item.maxSize = QSizeF(match.captured(5).toInt(), ViewHeight);
    }
    return item;
}

// Serves items from codes; the default list is the codes in order and everything is allowed
// unless said otherwise.
class Delegate : public QObject, public LHViewBasedToolbarDelegate
{
public:
    explicit Delegate(const QStringList &codes = {})
    {
        for (const QString &code : codes) {
            add(code);
            defaults.append(identifierOfCode(code));
        }
    }

    void add(const QString &code)
    {
        const QString identifier = identifierOfCode(code);
        if (!code.startsWith(QLatin1Char('~')) && !code.startsWith(QLatin1Char('_')))
            m_codes.insert(identifier, parseCode(code));
        if (!allowed.contains(identifier))
            allowed.append(identifier);
    }

    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *,
                                                         const QString &identifier) override
    {
        ++itemRequests;
        if (nilIdentifiers.contains(identifier) || !m_codes.contains(identifier))
            return nullptr;
        const ItemCode code = m_codes.value(identifier);
        auto *view = new QWidget;
        view->setObjectName(identifier);
        view->resize(code.width, ViewHeight);
        QAction *menuItem = nullptr;
        if (code.hasMenu)
            menuItem = new QAction(identifier);
        return new LHViewBasedToolbarItem(identifier, view, labels.value(identifier), menuItem,
                                          identifier, code.minSize, code.maxSize);
    }
    QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *) override { return defaults; }
    QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *) override { return allowed; }
    std::optional<QRectF>
    interiorRectToLayoutItemsInToolbarProposedRect(LHViewBasedToolbar *,
                                                   const QRectF &proposed) override
    {
        if (interior)
            return *interior;
        return LHViewBasedToolbarDelegate::interiorRectToLayoutItemsInToolbarProposedRect(nullptr,
                                                                                          proposed);
    }
    std::optional<bool> shouldToolbarShowCustomizeToolbarContextMenu(LHViewBasedToolbar *) override
    {
        return showContextMenu;
    }

    QStringList defaults;
    QStringList allowed;
    QStringList nilIdentifiers;
    // Labels by identifier; items without one have no label.
    QHash<QString, QString> labels;
    std::optional<QRectF> interior;
    std::optional<bool> showContextMenu;
    int itemRequests = 0;

private:
    QHash<QString, ItemCode> m_codes;
};

// A shown window whose only content is a toolbar of the given size at its top-left corner.
struct ToolbarWindow
{
    explicit ToolbarWindow(const QSize &size, const QString &identifier = QString())
    {
        window.resize(size.width() + 40, size.height() + 40);
        toolbar = new LHViewBasedToolbar(identifier, QRect(QPoint(0, 0), size), &window);
        window.show();
    }

    QWidget window;
    LHViewBasedToolbar *toolbar = nullptr;
};

inline QStringList identifiersOf(const QList<LHViewBasedToolbarItem *> &items)
{
    QStringList identifiers;
    for (const LHViewBasedToolbarItem *item : items)
        identifiers.append(item->itemIdentifier());
    return identifiers;
}

inline LHViewBasedToolbarItem *itemNamed(LHViewBasedToolbar *toolbar, const QString &identifier)
{
    for (LHViewBasedToolbarItem *item : toolbar->items())
        if (item->itemIdentifier() == identifier)
            return item;
    return nullptr;
}

} // namespace toolbarfixtures
