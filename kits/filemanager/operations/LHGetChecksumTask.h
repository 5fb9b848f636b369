// One checksum of one file, computed by the system's openssl tool in a process of its own; the
// caller is never blocked and hears the result, or nothing, once.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The algorithms by the tags of the checksum row's pop-up.
enum LHChecksumAlgorithm : qint64 {
    LHChecksumAlgorithmSHA256 = 1,
    LHChecksumAlgorithmSHA1 = 2,
    LHChecksumAlgorithmMD5 = 3,
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHGetChecksumTask
{
public:
    // The checksum, or nothing when it could not be computed.
    using Completion = std::function<void(const std::optional<QString> &checksum)>;

    static constexpr const char *ToolPath = "/usr/bin/openssl";

    // Computes the checksum of `type` for the file; `completion` runs on the main thread, or at
    // once on the calling thread, before this returns, when there is no path or the type is
    // unknown (then no process starts).
    void getChecksumOfType(qint64 type, const QUrl &fileURL, Completion completion);

    // The program run in the tool's place; empty restores the tool. For tests only.
    static void setToolPathForTesting(const QString &path);
};
