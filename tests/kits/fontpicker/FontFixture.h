// A private fontconfig for the font picker's tests and screenshot: the DejaVu faces of
// fonts-dejavu-core and fonts-dejavu-extra (the math family, the condensed faces, the italics and
// the extra-light weight come with the latter), with the face DejaVuSerif-Italic renamed at scan
// time to the family "Zapf Dingbats" (one the picker never lists), and "sans-serif" (and Qt's own
// default, "Sans Serif") meaning DejaVu Sans. A home of its own keeps the system user defaults away
// from the user's. Set up before the application exists: fontconfig and Qt read the configuration
// once.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace fontfixture {

inline const QString DejaVuFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu");
inline const QString RenamedFace = QStringLiteral("DejaVuSerif-Italic");
inline const QString ExcludedFamily = QStringLiteral("Zapf Dingbats");

inline QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// True when the DejaVu faces are there and the configuration is in place.
inline bool usePrivateFonts()
{
    if (!QFile::exists(DejaVuFolder + QStringLiteral("/DejaVuSans.ttf"))) {
        std::fprintf(stderr, "fonts-dejavu-core is not installed\n");
        return false;
    }
    if (!QFile::exists(DejaVuFolder + QStringLiteral("/") + RenamedFace + QStringLiteral(".ttf"))) {
        std::fprintf(stderr, "fonts-dejavu-extra is not installed\n");
        return false;
    }
    QTemporaryDir &dir = folder();
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    QStandardPaths::setTestModeEnabled(true);
    const QString config =
        QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%2</cachedir>
  <match target="scan">
    <test name="postscriptname"><string>%3</string></test>
    <edit name="family" mode="assign_replace"><string>%4</string></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
)")
            .arg(DejaVuFolder, dir.filePath(QStringLiteral("cache")), RenamedFace, ExcludedFamily);
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return false;
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
    return true;
}

} // namespace fontfixture
