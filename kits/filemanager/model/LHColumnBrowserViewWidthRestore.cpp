/*
 * Pairs a column's width with the URL of the folder it shows, and keeps the default width for
 * columns. Records are matched by URL alone, so a saved width can be looked up by folder, and they
 * travel through a keyed archive. The default width is shared by the whole process: a cached
 * variable answers first and the user defaults stand behind it.
 */
#include "LHColumnBrowserViewWidthRestore.h"

#include "LHUserDefaults.h"

#include "platform/archives/KeyedArchive.h"

#include <cmath>

namespace {

const QString DefaultColumnWidthKey = QStringLiteral("DefaultColumnWidthsInColumnView");
const QString URLPathKey = QStringLiteral("ColumnBrowserWidthURLPathKey");
const QString WidthValueKey = QStringLiteral("ColumnBrowserWidthValueKey");

constexpr double MinColumnWidth = 130;
constexpr double MaxDefaultColumnWidth = 500;

// The default width as last read or set; 0 until the first use. Main thread only.
double cachedDefaultColumnWidth = 0;

bool isUsableDefault(double width)
{
    // Both limits are allowed: 130 and 500 pass. The initial 0 fails, which is what makes the
    // first use read the stored value.
    return std::isfinite(width) && width <= MaxDefaultColumnWidth && width >= MinColumnWidth;
}

QUrl filePathForm(const QUrl &url)
{
    // Going through the local path drops parts such as a query or fragment, so that URLs of one
    // folder compare equal.
    return url.isLocalFile() ? QUrl::fromLocalFile(url.toLocalFile()) : url;
}

} // namespace

LHColumnBrowserViewWidthRestore::LHColumnBrowserViewWidthRestore(double columnWidth,
                                                                 const QUrl &urlForColumn)
    : _columnWidth(columnWidth)
    , _urlForColumn(filePathForm(urlForColumn))
{ }

bool LHColumnBrowserViewWidthRestore::isDefaultColumnWidth() const
{
    return _columnWidth == defaultColumnWidth();
}

double LHColumnBrowserViewWidthRestore::minColumnWidth()
{
    return MinColumnWidth;
}

double LHColumnBrowserViewWidthRestore::defaultColumnWidth()
{
    if (isUsableDefault(cachedDefaultColumnWidth))
        return cachedDefaultColumnWidth;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    cachedDefaultColumnWidth = defaults->doubleForKey(DefaultColumnWidthKey);
    if (isUsableDefault(cachedDefaultColumnWidth))
        return cachedDefaultColumnWidth;
    // A stored value out of range, such as 600, is replaced by 130 in both the cache and the
    // defaults, so later calls return at the first check.
    cachedDefaultColumnWidth = MinColumnWidth;
    defaults->setDoubleForKey(MinColumnWidth, DefaultColumnWidthKey);
    return MinColumnWidth;
}

void LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(double width)
{
    // An unchanged width is not written again. The range is not checked here; defaultColumnWidth
    // does that when it reads.
    if (width == cachedDefaultColumnWidth)
        return;
    cachedDefaultColumnWidth = width;
    LHUserDefaults::standardUserDefaults()->setDoubleForKey(width, DefaultColumnWidthKey);
}

bool LHColumnBrowserViewWidthRestore::isEqual(const LHColumnBrowserViewWidthRestore &other) const
{
    return _urlForColumn == other._urlForColumn;
}

bool LHColumnBrowserViewWidthRestore::isEqualToURL(const QUrl &url) const
{
    // An empty URL matches nothing, not even another empty one, whereas isEqual treats two records
    // without a URL as equal.
    return !_urlForColumn.isEmpty() && _urlForColumn == url;
}

QString LHColumnBrowserViewWidthRestore::description() const
{
    // Both values go into one arg() call, so a "%20" inside the URL is not taken for a place
    // marker.
    return QStringLiteral("Column Browser Width Restore Column URL: %1\nWidth: %2")
        .arg(_urlForColumn.isEmpty() ? QStringLiteral("(null)") : _urlForColumn.toString(),
             QString::asprintf("%f", _columnWidth));
}

QString LHColumnBrowserViewWidthRestore::archiveClassName()
{
    return QStringLiteral("LHColumnBrowserViewWidthRestore");
}

// A URL that is not a local file is left out, and the record read back then has an empty URL.
void LHColumnBrowserViewWidthRestore::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // The local path keeps a folder's trailing slash, so the URL comes back as it was.
    if (_urlForColumn.isLocalFile())
        coder.encodeString(_urlForColumn.toLocalFile(), URLPathKey);
    coder.encodeDouble(_columnWidth, WidthValueKey);
}

std::optional<LHColumnBrowserViewWidthRestore>
LHColumnBrowserViewWidthRestore::initWithCoder(const platform::KeyedUnarchiver &coder)
{
    // A missing key leaves its field empty; a key holding something else spoils the record.
    const std::optional<QString> path = coder.decodeStringForKey(URLPathKey);
    const std::optional<double> width = coder.decodeDoubleForKey(WidthValueKey);
    if ((!path && coder.containsValueForKey(URLPathKey)) ||
        (!width && coder.containsValueForKey(WidthValueKey)))
        return std::nullopt;
    LHColumnBrowserViewWidthRestore record;
    if (path && !path->isEmpty())
        record._urlForColumn = QUrl::fromLocalFile(*path);
    // A record without a stored width gets 0, which is below the minimum column width.
    record._columnWidth = width.value_or(0);
    return record;
}
