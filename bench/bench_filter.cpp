// Typing three letters into the search filter of a directory tree of 100,000 items: the time
// from the first keystroke to the filtered list on the main thread, against one pass of
// QString::contains (ignoring case only) over the raw titles. Two ways of typing: quickly, all
// three letters while the first run is under way, and slowly, each letter after the previous
// letter's result. The result line is the slower of the two.
#include "BenchUtil.h"

#include "filemanager/model/LHDirectoryTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Count = 100000;
constexpr int Rounds = 5;
const QStringList Letters = {QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rep")};

// Names as a folder of documents and photos has them; one in eight carries accents.
QString titleOf(int i)
{
    static const char16_t *const words[] = {u"Report",    u"notes",     u"IMG",          u"Résumé",
                                            u"invoice",   u"Übersicht", u"draft",        u"photo",
                                            u"Café menu", u"budget",    u"presentation", u"scan"};
    static const char *const extensions[] = {"txt", "jpg", "pdf", "png", "md", "odt", "h", "zip"};
    return QStringLiteral("%1 %2 %3.%4")
        .arg(QString::fromUtf16(words[(i * 7) % 12]))
        .arg(i, 6, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(words[(i * 5 + 3) % 12]))
        .arg(QLatin1String(extensions[i % 8]));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList titles;
    titles.reserve(Count);
    LHFileURLImageBrowserItemArray items;
    items.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        titles.append(titleOf(i));
        items.append(LHFileURLImageBrowserItem::itemWithListedFileURL(
            QUrl::fromLocalFile(dir.path() + u'/' + titles.constLast())));
    }
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + u'/'));
    tree->setItemsInCurrentDirectory(std::make_shared<LHFileItemOrderedSet>(items));
    const auto controller = tree->filterContentsController();

    qsizetype expected = 0;
    for (const QString &title : std::as_const(titles))
        expected += title.contains(Letters.constLast(), Qt::CaseInsensitive) ? 1 : 0;

    const auto typeLetters = [&](bool quickly) {
        tree->setSearchFilterString(QString());
        QElapsedTimer timer;
        timer.start();
        for (const QString &letters : Letters) {
            tree->setSearchFilterString(letters);
            if (!quickly &&
                !fixtures::waitUntil([&] { return controller->hasFilteredContents(); },
                                     std::chrono::seconds(60), fixtures::Turn::Spin))
                return -1.0;
        }
        if (!fixtures::waitUntil([&] { return controller->hasFilteredContents(); },
                                 std::chrono::seconds(60), fixtures::Turn::Spin))
            return -1.0;
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (controller->filteredResults()->count() != expected) {
            std::fprintf(stderr, "found %lld of %lld\n",
                         (long long)controller->filteredResults()->count(), (long long)expected);
            return -1.0;
        }
        return elapsed;
    };

    double quick = 1e300;
    double slow = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        const double q = typeLetters(true);
        const double s = typeLetters(false);
        if (q < 0 || s < 0)
            return 1;
        quick = std::min(quick, q);
        slow = std::min(slow, s);
    }
    tree->invalidateFolderWatch();

    qsizetype found = 0;
    const double baseline = bench::bestOf(Rounds, [&] {
        found = 0;
        for (const QString &title : std::as_const(titles))
            found += title.contains(Letters.constLast(), Qt::CaseInsensitive) ? 1 : 0;
    });
    if (found != expected)
        return 1;
    std::printf("typed quickly (the first run stopped early, one kept): %.1fms\n", quick);
    std::printf("typed slowly (three runs kept): %.1fms\n", slow);
    std::printf("matches: %lld of %d\n", (long long)expected, Count);
    bench::report("filter", std::max(quick, slow), baseline, "ms");
    return 0;
}
