// Takes a screenshot of the newsletter window on a real X server, to look at: a sign-up page
// and a list of five applications with their icons, all served from the loopback address.
//   tests/kits/newsletter/take-screenshot [OUTPUT.png]
#include "LocalWebServer.h"
#include "WebEngineTestSetup.h"
#include "support/Wait.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"
#include "newsletter/LHSubscribeToNewsletterWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Draws five letter icons, serves them with a lookup answer and a sign-up page, and points the
// newsletter settings at that server before the window controller is created. main() then waits
// until the page, the list and the icons have all arrived, and copies the window from the screen
// into the file named on the command line. The server runs in the same thread as the window, so
// both make progress only while a wait runs the event loop. The exit code is 2 without an output
// name, 1 if loading or saving failed, and 0 otherwise.
QByteArray icon(const QColor &colour, const QString &letter)
{
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // A margin of 16 on each side of the 480 square fills the 512 pixels, and leaves the corners
    // transparent.
    painter.drawRoundedRect(QRectF(16, 16, 480, 480), 100, 100);
    QFont font = painter.font();
    font.setPixelSize(300);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, letter);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page names no script, style sheet or picture of its own, so showing it takes a single
// request. Nothing is set for /subscribe, so sending the form would get the server's 404.
const char *const Page = R"(<html><head><style>
body { font-family: DejaVu Sans, sans-serif; color: #333; margin: 40px; }
h1 { font-size: 26px; } p { font-size: 15px; line-height: 1.5; }
input { font-size: 15px; padding: 6px; width: 260px; }
button { font-size: 15px; padding: 6px 16px; }
</style></head><body>
<h1>Stay in the loop</h1>
<p>News about Quillbox Plus and our other applications, about once a month. No spam.</p>
<form method="post" action="/subscribe"><input name="email" placeholder="you@example.org">
<button>Subscribe</button></form></body></html>)";

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Must come before the QApplication below: the shared-context attribute is read while the
    // application is constructed.
    fixtures::prepareWebEngine();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString output = QString::fromLocal8Bit(argv[1]);

    fixtures::LocalWebServer server;
    // The server speaks plain http, which the newsletter code accepts from the loopback address
    // only through this hook.
    lhstn::setLoopbackHttpAllowedForTesting(true);
    server.setAnswer("/newsletter/signup.html", {200, "text/html; charset=utf-8", Page});
    const QList<std::pair<QString, QColor>> apps {{"Atlas Notes", QColor(0x2e, 0x86, 0xc1)},
                                                  {"Brisk Timer", QColor(0xe6, 0x7e, 0x22)},
                                                  {"Cinder Photo", QColor(0xc0, 0x39, 0x2b)},
                                                  {"Dune Markdown", QColor(0x27, 0xae, 0x60)},
                                                  {"Echo Recorder", QColor(0x8e, 0x44, 0xad)}};
    QJsonArray results;
    for (int i = 0; i < apps.size(); ++i) {
        const QString path = QStringLiteral("/icons/%1.png").arg(i);
        server.setAnswer(path, {200, "image/png", icon(apps[i].second, apps[i].first.left(1))});
        // wrapperType and kind together mark an entry as a desktop application; with other values
        // the list would leave it out and never reach five rows.
        results.append(
            QJsonObject {{"wrapperType", "software"},
                         {"kind", "mac-software"},
                         {"trackId", 1444383600 + i},
                         {"trackName", apps[i].first},
                         {"artworkUrl512", server.url(path).toString()},
                         {"trackViewUrl", "https://store.example/app/" + QString::number(i)}});
    }
    server.setAnswer(
        "/lookup",
        {200, "application/json", QJsonDocument(QJsonObject {{"results", results}}).toJson()});
    // These addresses contain the port, which is known only once the server listens.
    LHSubscribeToNewsletterSettings::setSignupPageURL(server.url("/newsletter/signup.html"));
    LHSubscribeToNewsletterSettings::setLookupEndpointURL(server.url("/lookup"));

    LHSubscribeToNewsletterWindowController controller;
    controller.showWindow();
    LHSubscribeToNewsletterMoreAppsDisplayViewController *list =
        controller.moreAppsTableViewController();
    // Seven requests are the page, the lookup and five icons. The count is needed beside the empty
    // pending list, because that list is also empty before the first icon has been asked for. More
    // requests than seven do no harm.
    const bool ready = fixtures::waitUntil([&] {
        return controller.didLoadMainFrame() && list->apps() && list->apps()->size() == 5 &&
            server.requests().size() >= 7 &&
            list->thumbnailCache()->pendingThumbnailURLs().isEmpty();
    });
    if (!ready)
        std::fprintf(stderr, "the window did not reach the state to show\n");
    // Past the last reload and the page's first paint.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    // The frame geometry includes the title bar and borders, and the picture is taken from the
    // screen, so whatever covers the window is in it too.
    QWidget *window = controller.window();
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // The picture is saved first and `ready` looked at second, so a window that did not finish
    // loading still leaves a file to look at, with exit code 1.
    return shot.save(output) && ready ? 0 : 1;
}
