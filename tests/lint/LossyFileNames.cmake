# Fails when program code turns a path into bytes, or bytes into a path, by a way that loses the
# bytes of names that are not UTF-8. platform/files/FileNames.h holds the lossless conversions
# (encodeFileName, decodeFileName, openForReading); anything else folds such names into others.
#   In kits/, app/ and platform/ outside platform/files/: QFile::encodeName and decodeName.
#   In kits/ and app/: QFileInfo, QDirIterator and QSaveFile at all; a QDir or QFile constructed
#   from a path; QDir:: and QFile:: functions that touch the disk or the environment. What only
#   handles text is allowed: QDir::cleanPath, QDir::isAbsolutePath, QDir::isRelativePath, the
#   separator functions, enum values, and a QFile made without a path for openForReading.
#   In kits/, app/ and platform/ outside platform/files/, where names leave the program:
#   QCoreApplication::arguments (and a command-line parser processing the application), which
#   decode argv with replacement characters (CommandLine.h's commandLineArguments keeps the
#   bytes); QProcess's setArguments, setWorkingDirectory, startDetached, execute and a start with
#   arguments, which pass UTF-8 text (platform/files/ProcessArguments.h passes the bytes); a
#   QStorageInfo made on a path; a QImage, QPixmap, QImageReader or QImageWriter made on a path
#   (open the file with openForReading and read it from the device).
# A line that handles the program's own files (its settings, caches, resources, own executable)
# may say so with a comment "own path: <why>" on that line or on the line above it.
#   cmake -DROOT=<source folder> -P LossyFileNames.cmake
#   cmake -DSELF_TEST=ON -DWORK=<scratch folder> -P LossyFileNames.cmake   (checks the check)

cmake_policy(SET CMP0057 NEW)
set(QB_TEXT_ONLY_QDIR cleanPath isAbsolutePath isRelativePath separator fromNativeSeparators
    toNativeSeparators listSeparator)

# The offending calls in `line`, as "reason" text; empty when none. `strict` adds the kits/app rule.
function(lossy_calls_in_line line strict out)
    set(found "")
    string(REGEX MATCHALL "QFile::(encodeName|decodeName)" names "${line}")
    list(APPEND found ${names})
    string(REGEX MATCHALL "(QCoreApplication|QGuiApplication|QApplication)::arguments|qApp->arguments"
        argumentCalls "${line}")
    list(APPEND found ${argumentCalls})
    if(line MATCHES "\\.process\\([ \t]*\\*?[A-Za-z_]*([Aa]pp|[Aa]pplication)[ \t]*\\)")
        list(APPEND found "arguments of the application")
    endif()
    string(REGEX MATCHALL "(setArguments|setWorkingDirectory|startDetached|QProcess::execute)[ \t]*\\("
        processCalls "${line}")
    foreach(call IN LISTS processCalls)
        string(REGEX MATCH "setArguments|setWorkingDirectory|startDetached|execute" name "${call}")
        list(APPEND found "QProcess::${name}")
    endforeach()
    if(line MATCHES "start\\([^;]*,[ \t]*(<open>|\\{|QStringList|[A-Za-z_]*[Aa]rguments)")
        list(APPEND found "QProcess::start with arguments")
    endif()
    if(line MATCHES "(^|[^A-Za-z0-9_:])QStorageInfo([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*[^ \t)}]")
        list(APPEND found "QStorageInfo on a path")
    endif()
    string(REGEX MATCHALL
        "(^|[^A-Za-z0-9_:])(QImage|QPixmap|QImageReader|QImageWriter)([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*(QString|QLatin1String|u?\"|[A-Za-z0-9_.>()-]*([Pp]ath|[Ff]ile[Nn]ame|toLocalFile)(\\(\\))?[ \t]*[,)}])"
        images "${line}")
    foreach(match IN LISTS images)
        string(REGEX MATCH "QImageReader|QImageWriter|QImage|QPixmap" type "${match}")
        list(APPEND found "${type} on a path")
    endforeach()
    if(strict)
        string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(QFileInfo|QDirIterator|QSaveFile)([^A-Za-z0-9_]|$)"
            types "${line}")
        foreach(match IN LISTS types)
            string(REGEX MATCH "QFileInfo|QDirIterator|QSaveFile" type "${match}")
            list(APPEND found "${type}")
        endforeach()
        # QDir(...) / QFile{...} and QDir name(...) / QFile name = ... ; a bare "QFile file;" is
        # allowed, for openForReading.
        string(REGEX MATCHALL
            "(^|[^A-Za-z0-9_:])(QDir|QFile)([ \t]*[({]|[ \t&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({=])"
            made "${line}")
        foreach(match IN LISTS made)
            string(REGEX MATCH "QDir|QFile" type "${match}")
            list(APPEND found "${type} object on a path")
        endforeach()
        string(REGEX MATCHALL "QDir::[a-z][A-Za-z]*" dirCalls "${line}")
        foreach(call IN LISTS dirCalls)
            string(REPLACE "QDir::" "" name "${call}")
            if(NOT name IN_LIST QB_TEXT_ONLY_QDIR)
                list(APPEND found "${call}")
            endif()
        endforeach()
        string(REGEX MATCHALL "QFile::[a-z][A-Za-z]*" fileCalls "${line}")
        foreach(call IN LISTS fileCalls)
            if(NOT call MATCHES "QFile::(encodeName|decodeName)")
                list(APPEND found "${call}")
            endif()
        endforeach()
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# "file:line: what" for every offending line of the sources below `root` (relative paths).
function(find_lossy_names root out)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${root}"
        "${root}/kits/*.cpp" "${root}/kits/*.h" "${root}/app/*.cpp" "${root}/app/*.h"
        "${root}/platform/*.cpp" "${root}/platform/*.h")
    list(SORT sources)
    set(found "")
    foreach(source IN LISTS sources)
        if(source MATCHES "^platform/files/")
            continue()
        endif()
        set(strict OFF)
        if(source MATCHES "^(kits|app)/")
            set(strict ON)
        endif()
        # Only files with a candidate at all are read line by line.
        file(STRINGS "${root}/${source}" candidates
            REGEX "QFile|QDir|QFileInfo|QSaveFile|arguments|process|Arguments|WorkingDirectory|startDetached|execute|start|QStorageInfo|QImage|QPixmap")
        if(NOT candidates)
            continue()
        endif()
        file(READ "${root}/${source}" text)
        # Lines as list items: the characters CMake lists treat specially are set aside first.
        string(REPLACE ";" "<semicolon>" text "${text}")
        string(REPLACE "[" "<open>" text "${text}")
        string(REPLACE "]" "<close>" text "${text}")
        string(REPLACE "\\" "<backslash>" text "${text}")
        string(REPLACE "\n" ";" lines "${text}")
        set(number 0)
        set(previous "")
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(NOT line MATCHES "^[ \t]*#[ \t]*include")
                lossy_calls_in_line("${line}" ${strict} calls)
                if(calls AND NOT line MATCHES "//.*own path: *[A-Za-z]"
                   AND NOT previous MATCHES "^[ \t]*//.*own path: *[A-Za-z]")
                    list(JOIN calls ", " what)
                    list(APPEND found "${source}:${number}: ${what}")
                endif()
            endif()
            set(previous "${line}")
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(SELF_TEST)
    file(REMOVE_RECURSE "${WORK}")
    file(WRITE "${WORK}/kits/a/bad.cpp"
        "#include <QFileInfo>\n"
        "bool f(const QString &p) { return QFileInfo::exists(p); }\n"
        "QString g(const QString &p) { return QDir(p).filePath(\"x\"); }\n"
        "void h(const QString &p) { QFile file(p); QDir dir = QDir::home(); }\n"
        "QByteArray i(const QString &p) { return QFile::encodeName(p); }\n"
        "bool j(const QString &p) { return QFile::exists(p) && QDir().mkpath(p); }\n"
        "void k(const QString &p) { QSaveFile out(p); QDirIterator it(p); }\n"
        "QStringList a() { return QCoreApplication::arguments(); }\n"
        "void b(QCommandLineParser &parser, QApplication &app) { parser.process(app); }\n"
        "void c(QProcess &p, const QString &f) { p.setArguments({f}); p.setWorkingDirectory(f); }\n"
        "void d(QProcess &p, const QStringList &arguments) { p.start(zip, arguments); }\n"
        "void e(const QString &f) { QProcess::startDetached(tool, {f}); }\n"
        "bool f(const QString &root) { return QStorageInfo(root).isReadOnly(); }\n"
        "QImage g(const QUrl &u) { QImageReader reader(u.toLocalFile()); return QImage(path); }\n"
        "QPixmap h() { return QPixmap(QStringLiteral(\"/x.png\")); }\n")
    file(WRITE "${WORK}/app/b/fine.cpp"
        "#include <QDir>\n#include <QFile>\n"
        "QString f(const QString &p) { return QDir::cleanPath(p); }\n"
        "bool g(const QString &p) { return QDir::isAbsolutePath(p); }\n"
        "bool h(const QString &p) { QFile file; return platform::openForReading(file, p); }\n"
        "int i() { return QFile::ReadOnly | QDir::Hidden; }\n"
        "void j() { QFile settings(path); } // own path: the program's settings file\n"
        "// own path: the program's cache folder\n"
        "bool k() { return QDir().mkpath(cache); }\n"
        "void l(const QString &s) { const QString t = s; /* [brackets]; and; semicolons */ }\n"
        "QImage m(QFile &file) { QImageReader reader(&file); return QImage(size, format); }\n"
        "void n(QTimer &timer, QThreadPool &pool) { timer.start(100); pool.start([a, b] {}); }\n"
        "bool o() { return QStorageInfo::root().isReadOnly() && QStorageInfo().isValid(); }\n"
        "QPixmap p() { return QPixmap(QStringLiteral(\":/r\")); } // own path: a resource\n"
        "QStringList q(int c, char **v) { return commandLineArguments(c, v); }\n")
    file(WRITE "${WORK}/platform/files/FileNames.cpp"
        "QByteArray f(const QString &p) { return QFile::encodeName(p); }\n")
    file(WRITE "${WORK}/platform/text/Rich.cpp"
        "QByteArray f(const QString &p) { QFileInfo i(p); return QFile::decodeName(\"x\"); }\n")
    file(WRITE "${WORK}/app/c/unmarked.cpp"
        "// own path:\nvoid f() { QFile file(path); }\n")
    find_lossy_names("${WORK}" found)
    set(expected
        "app/c/unmarked.cpp:2: QFile object on a path"
        "kits/a/bad.cpp:2: QFileInfo"
        "kits/a/bad.cpp:3: QDir object on a path"
        "kits/a/bad.cpp:4: QFile object on a path, QDir object on a path, QDir::home"
        "kits/a/bad.cpp:5: QFile::encodeName"
        "kits/a/bad.cpp:6: QDir object on a path, QFile::exists"
        "kits/a/bad.cpp:7: QSaveFile, QDirIterator"
        "kits/a/bad.cpp:8: QCoreApplication::arguments"
        "kits/a/bad.cpp:9: arguments of the application"
        "kits/a/bad.cpp:10: QProcess::setArguments, QProcess::setWorkingDirectory"
        "kits/a/bad.cpp:11: QProcess::start with arguments"
        "kits/a/bad.cpp:12: QProcess::startDetached"
        "kits/a/bad.cpp:13: QStorageInfo on a path"
        "kits/a/bad.cpp:14: QImageReader on a path, QImage on a path"
        "kits/a/bad.cpp:15: QPixmap on a path"
        "platform/text/Rich.cpp:1: QFile::decodeName")
    if(NOT found STREQUAL expected)
        list(JOIN found "\n  " got)
        list(JOIN expected "\n  " want)
        message(FATAL_ERROR "lint self-test: found\n  ${got}\nexpected\n  ${want}")
    endif()
    return()
endif()

if(NOT IS_DIRECTORY "${ROOT}/kits" OR NOT IS_DIRECTORY "${ROOT}/app")
    message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P LossyFileNames.cmake")
endif()
find_lossy_names("${ROOT}" found)
if(found)
    list(JOIN found "\n  " lines)
    message(FATAL_ERROR "File names must go to and from bytes through platform/files/FileNames.h "
        "(QFile::encodeName/decodeName, QFileInfo, QDir and QFile fold names that are not UTF-8 "
        "into others); for the program's own files, say why with an \"own path: <why>\" "
        "comment:\n  ${lines}")
endif()
