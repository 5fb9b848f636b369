// Registering and posting to 100,000 observers under distinct names (the copy engine posts its
// progress under each destination path), against a plain hash insert and lookup of the same keys.
#include "BenchUtil.h"

#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>

#include <vector>

// Makes three passes over the same names: registers an observer for each, posts each once, then
// removes the observers by their tokens. The baseline inserts, looks up and removes the same keys
// in a hash. Each run starts from an empty center or hash, and the best of five counts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Count = 100000;
    std::vector<QString> names;
    names.reserve(Count);
    // Built ahead of both measurements, so formatting the strings costs neither side time.
    for (int i = 0; i < Count; ++i)
        names.push_back(QStringLiteral("/home/user/Destination/Folder/file-%1.jpg").arg(i));

    // Both sides add to it and it is printed at the end, so the compiler cannot drop the lookups
    // as unused.
    long long sink = 0;
    const double ours = bench::bestOf(5, [&] {
        platform::NotificationCenter center;
        std::vector<platform::ObserverToken> tokens;
        tokens.reserve(Count);
        for (const QString &name : names)
            tokens.push_back(
                center.addObserver(name, nullptr, [&sink](const platform::Notification &n) {
                    sink += n.name.size();
                }));
        for (const QString &name : names)
            center.post(name);
        for (const auto &token : tokens)
            center.removeObserver(token);
    });
    const double baseline = bench::bestOf(5, [&] {
        QHash<QString, int> hash;
        for (int i = 0; i < Count; ++i)
            hash.insert(names[i], i);
        for (const QString &name : names)
            sink += hash.value(name);
        for (const QString &name : names)
            hash.remove(name);
    });
    std::printf("(sink %lld)\n", sink);
    bench::report("notifications", ours, baseline, "ms");
    return 0;
}
