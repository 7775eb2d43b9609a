// "Enter URL" in the running player, against HTTP servers of Python's
// http.server that the tests start: one that serves files as they are, one
// that sends them at a set pace, and one that stops after a few bytes.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "app/ui/UrlModule.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "support/MessageBoxCatcher.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"
#include "video/ui/UrlWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Serves `folder` on a free port of 127.0.0.1: "plain" as http.server does,
// "paced" at `amount` bytes a second, "stall" the headers and `amount`
// bytes, then nothing.
const char kServer[] = R"(import http.server, sys, time
mode, folder, amount = sys.argv[1], sys.argv[2], int(sys.argv[3])

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, *args):
        pass

    def copyfile(self, source, target):
        if mode == "stall":
            target.write(source.read(amount))
            target.flush()
            time.sleep(3600)
        elif mode == "paced":
            while chunk := source.read(amount // 20):
                target.write(chunk)
                target.flush()
                time.sleep(0.05)
        else:
            super().copyfile(source, target)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class HttpServer {
public:
    HttpServer(const QString &mode, const QString &folder, qint64 amount = 0) : m_folder(folder)
    {
        const QString script = test::sandbox() + "/url-server.py";
        test::writeAll(script, kServer);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(test::python(), {script, mode, folder, QString::number(amount)});
        // The port is printed once the server listens.
        EXPECT_TRUE(test::waitFor([this] { return m_process.canReadLine(); }, 20000));
        m_port = m_process.readLine().trimmed().toInt();
        EXPECT_GT(m_port, 0);
    }
    ~HttpServer() { stop(); }
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    QString url(const QString &name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QString m_folder;
    QProcess m_process;
    int m_port = 0;
};

struct Player_ : test::RunningPlayer {
    Player_()
        : RunningPlayer("url", [](Application &a) {
              a.services().player().setOutputOverride(0);
              a.services().player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
          })
    {
    }
    UrlWindow &window() { return app->url().urlWindow(); }
    Player &player() { return app->services().player(); }
    PlaylistSet &set() { return app->services().playlists(); }
    QString statusMessage() { return app->mainWindow().statusBar()->currentMessage(); }
    // Types the address into the window that Streaming URL shows, and clicks OK.
    void enter(const QString &address)
    {
        app->mainWindow().action(Command::StreamingUrl)->trigger();
        ASSERT_TRUE(window().isVisible());
        window().edit()->clear();
        QTest::keyClicks(window().edit(), address);
        window().okButton()->click();
    }
    QStringList paths()
    {
        QStringList out;
        for (int i = 0; i < set().entryCount(set().current()); ++i)
            out << set().field(set().current(), i, Field::Path);
        return out;
    }
};

QWidget *errorWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm31"))
            return w;
    return nullptr;
}

} // namespace

TEST(UrlWindow, IsTheEnterUrlWindowAndAnEmptyOkKeepsItOpen)
{
    Player_ p;
    EXPECT_TRUE(p.app->mainWindow().action(Command::StreamingUrl)->isEnabled());
    p.enter("   ");
    UrlWindow &w = p.window();
    EXPECT_EQ(w.objectName(), "TForm33");
    EXPECT_EQ(w.windowTitle(), "Enter URL");
    EXPECT_EQ(w.okButton()->text(), "OK");
    EXPECT_EQ(w.cancelButton()->text(), "Cancel");
    EXPECT_TRUE(w.isVisible()) << "an empty address does nothing";
    EXPECT_EQ(p.set().count(), 0);
    EXPECT_FALSE(p.player().isActive());
    w.cancelButton()->click();
    EXPECT_FALSE(w.isVisible());
}

// The address plays on its own and stays in the displayed playlist as the
// playing entry; one that cannot be opened shows the error window and leaves
// the window open, and no entry.
TEST(UrlWindow, AnAddressPlaysAsAnEntryAndAMissingOneKeepsTheWindowOpen)
{
    const QString dir = test::freshDir("url-plain");
    ASSERT_TRUE(test::makeTone(dir + "/tone.wav", 10.0, 440));
    HttpServer server("plain", dir);
    Player_ p;

    p.enter(server.url("missing.wav"));
    EXPECT_TRUE(p.window().isVisible());
    ASSERT_NE(errorWindow(), nullptr);
    EXPECT_TRUE(test::waitFor([] { return errorWindow()->isVisible(); }));
    EXPECT_TRUE(p.paths().isEmpty()) << texts(p.paths().join(", "));
    errorWindow()->close();

    p.enter(server.url("tone.wav"));
    EXPECT_FALSE(p.window().isVisible()) << "it started";
    EXPECT_TRUE(test::waitFor([&] { return p.player().position() > 500; })) << "at " << p.player().position();
    EXPECT_EQ(p.paths(), QStringList{server.url("tone.wav")});
    EXPECT_EQ(p.set().at(p.set().current()).playingIndex, 0);
    EXPECT_NEAR(double(p.player().length()), 10000, 100);
    EXPECT_FALSE(errorWindow()->isVisible());
}

// A server that goes away while it sends takes the failure path: the error
// window, and the item is over.
TEST(UrlWindow, AServerGoneMidStreamShowsTheErrorWindow)
{
    const QString dir = test::freshDir("url-paced");
    ASSERT_TRUE(test::makeTone(dir + "/long.wav", 60.0, 440));
    // Twice as fast as it plays: a little ahead, never the whole file.
    HttpServer server("paced", dir, 2 * 176400);
    Player_ p;
    p.enter(server.url("long.wav"));
    ASSERT_FALSE(p.window().isVisible());
    ASSERT_TRUE(test::waitFor([&] { return p.player().position() > 500; }, 20000)) << "at " << p.player().position();
    server.stop();
    ASSERT_TRUE(test::waitFor([] { return errorWindow() && errorWindow()->isVisible(); }, 60000));
    EXPECT_TRUE(test::waitFor([&] { return !p.player().isActive(); }));
    EXPECT_FALSE(p.statusMessage().startsWith("Buffering")) << texts(p.statusMessage());
}

// A server that stops sending leaves the stream filling: the status line
// says so, the window goes on answering, and Stop ends the wait.
TEST(UrlWindow, AStalledServerShowsBufferingAndTheWindowAnswers)
{
    const QString dir = test::freshDir("url-stall");
    ASSERT_TRUE(test::makeTone(dir + "/tone.wav", 30.0, 440));
    // The header and about a tenth of a second.
    HttpServer server("stall", dir, 44 + 16000);
    Player_ p;
    p.enter(server.url("tone.wav"));
    ASSERT_TRUE(test::waitFor([&] { return p.statusMessage().startsWith("Buffering "); }, 30000))
        << texts(p.statusMessage());
    EXPECT_TRUE(p.statusMessage().endsWith("%")) << texts(p.statusMessage());
    EXPECT_TRUE(p.player().isActive());
    EXPECT_LT(p.player().position(), 500) << "nothing plays that has not come";

    // The window answers the user: the URL window opens and takes typing.
    p.app->mainWindow().action(Command::StreamingUrl)->trigger();
    EXPECT_TRUE(p.window().isVisible());
    p.window().edit()->clear();
    QTest::keyClicks(p.window().edit(), "typed");
    EXPECT_EQ(p.window().text(), "typed");
    p.window().cancelButton()->click();

    p.app->mainWindow().action(Command::Stop)->trigger();
    EXPECT_FALSE(p.player().isActive());
    EXPECT_TRUE(p.statusMessage().isEmpty()) << texts(p.statusMessage());
}

TEST(UrlWindow, OpenUrlWithoutTheRadioProgramSaysSo)
{
    Player_ p;
    test::MessageBoxCatcher boxes;
    p.app->mainWindow().action(Command::OpenUrl)->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().isEmpty(); }));
    EXPECT_EQ(boxes.seen().first(), "The radio program \"tavradio\" is not installed beside the player.|Open URL");
}
