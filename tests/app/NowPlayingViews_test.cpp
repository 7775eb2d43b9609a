/*
 * Drives one announcement through NowPlayingViews into real widgets: a StatusLineScroller, an
 * InfoBarWindow, a CompactWindow and a TrayIcon backed by a fake surface. It also checks that
 * fitsLabel measures text against a QLabel's pixel width, so the scroller rotates only when the
 * padded text overflows. Each test builds its own options with the pointer parked at the screen
 * centre, so visibility results do not depend on where the mouse happens to be.
 */
#include "app/ui/NowPlayingViews.h"
#include "support/FreshOptions.h"

#include "app/ui/CompactWindow.h"
#include "app/ui/InfoBarWindow.h"
#include "app/ui/TrayIcon.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The info bar hides under the pointer: keep the pointer off the top of the screen.
std::unique_ptr<Options> freshOptions(const QString &name)
{
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    return test::freshOptions(name);
}

} // namespace

TEST(NowPlayingViews, AnnouncementReachesEveryView)
{
    auto options = freshOptions(QStringLiteral("infobar-views"));
    InfoBarWindow bar(*options);
    CompactWindow compact;
    StatusLineScroller status;

    // Fake tray surface that records the last hint and counts balloon requests; it claims to be
    // visible so TrayIcon never skips an update for a hidden icon.
    struct Surface : TraySurface {
        QString hint;
        int balloons = 0;
        void setHint(const QString &t) override { hint = t; }
        void showBalloon(const QString &, const QString &, int) override { ++balloons; }
        void removeBalloon() override {}
        void setVisible(bool) override {}
        bool isVisible() const override { return true; }
        void setIcon(const QIcon &) override {}
    };
    auto surface = std::make_unique<Surface>();
    Surface *seen = surface.get();
    // TrayIcon takes ownership of the surface, so the fake is read through the raw pointer kept
    // above, which stays valid for as long as the tray lives.
    TrayIcon tray(*options, nullptr, std::move(surface));
    int topBarHidden = 0;
    // The last argument runs when the views hide the fullscreen top bar; counting its calls shows
    // whether the info bar was actually raised.
    NowPlayingViews views{&status, &bar, &compact, &tray, [&] { ++topBarHidden; }};

    NowPlayingTrack t;
    t.artist = QStringLiteral("A");
    t.title = QStringLiteral("T");
    t.album = QStringLiteral("L");
    NowPlayingSettings s;
    s.statusLine = true;
    s.infoBar = true;
    // Not fullscreen and balloon off: the status line gets the info-bar text padded with one space
    // on each side, and the tray hint is that same text.
    views.present(announce(t, s, false));
    EXPECT_EQ(status.shown(), QStringLiteral(" A :: T :: L "));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.text(), QStringLiteral("A :: T :: L"));
    EXPECT_EQ(topBarHidden, 1);
    EXPECT_EQ(compact.windowTitle(), QStringLiteral("A - T"));
    EXPECT_EQ(seen->hint, QStringLiteral("A :: T :: L"));
    EXPECT_EQ(seen->balloons, 0);

    // Kept out of fullscreen: the text is there for the top bar, the bar stays hidden.
    bar.hide();
    s.notInFullscreen = true;
    s.balloon = true;
    t.title = QStringLiteral("U");
    // Fullscreen with notInFullscreen set: the text still reaches the bar, but the bar stays
    // hidden and the top-bar callback count stays at 1; the balloon switches the hint to the tray
    // format.
    views.present(announce(t, s, true));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.text(), QStringLiteral("A :: U :: L"));
    EXPECT_EQ(topBarHidden, 1);
    EXPECT_EQ(seen->hint, QStringLiteral("A - U"));
    EXPECT_EQ(seen->balloons, 1);
}

TEST(NowPlayingViews, StatusLineFitsTheLabelsWidth)
{
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    const QString text = QStringLiteral(" John Coltrane :: Blue Train ");
    // Two pixels wider than the padded text, so the text fits but the text twice over cannot.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 2, 20);
    const auto fits = fitsLabel(&label);
    EXPECT_TRUE(fits(text));
    EXPECT_FALSE(fits(text + text));

    StatusLineScroller line;
    line.setFits(fits);
    line.setNowPlaying(QStringLiteral("John Coltrane :: Blue Train"));
    line.step();
    EXPECT_EQ(line.shown(), text);
    // At half the width the padded text overflows, so the next step shifts it by one character.
    label.resize(label.width() / 2, 20);
    line.step();
    EXPECT_EQ(line.shown(), StatusLineScroller::rotated(text));
}
