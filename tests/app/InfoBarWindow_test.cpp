/*
 * Tests of InfoBarWindow, a frameless stay-on-top bar that reads its alignment, transparency and
 * delay from Options. showText puts the text across the top of the primary screen as plain text
 * and restarts a fade. The fade raises alpha from StartAlpha to the set transparency every
 * FadeStepMs. showText also restarts a countdown that hides the bar after the delay. The pointer
 * entering the label hides the bar at once, which is why each test first moves the pointer to the
 * screen's center.
 */
#include "app/ui/InfoBarWindow.h"
#include "support/FreshOptions.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The info bar hides under the pointer: keep the pointer off the top of the screen.
std::unique_ptr<Options> freshOptions(const QString &name)
{
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    // Fresh options under the given name, taken only after the pointer has moved.
    return test::freshOptions(name);
}

} // namespace

TEST(InfoBarWindow, ShowsPlainTextAcrossTheTopOfTheScreen)
{
    auto options = freshOptions(QStringLiteral("infobar-show"));
    InfoBarWindow bar(*options);
    EXPECT_EQ(bar.objectName(), QStringLiteral("TForm15"));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Never takes the focus from the window the user works in.
    EXPECT_TRUE(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(bar.palette().color(QPalette::Window), QColor(0, 0, 0x80));
    EXPECT_EQ(bar.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(bar.label()->font().bold());

    // Markup, an image tag and an ampersand check that the label shows the text literally and that
    // text() returns it unchanged.
    const QString tagged = QStringLiteral("<b>Artist</b> :: <img src=\"x\"> & Title");
    bar.showText(tagged);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(bar.label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar.text(), tagged);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(bar.geometry().topLeft(), screen.topLeft());
    EXPECT_EQ(bar.width(), screen.width());
    EXPECT_GE(bar.height(), bar.label()->fontMetrics().height());
    // At least one line of the label's font tall, but well under half the screen.
    EXPECT_LT(bar.height(), screen.height() / 2);
}

TEST(InfoBarWindow, TextAlignmentFollowsTheOption)
{
    auto options = freshOptions(QStringLiteral("infobar-align"));
    InfoBarWindow bar(*options);
    // Option values 0, 1 and 2 select centered, right and left; only the horizontal bits are
    // compared.
    const QList<QPair<int, Qt::Alignment>> cases = {
        {0, Qt::AlignHCenter}, {1, Qt::AlignRight}, {2, Qt::AlignLeft}};
    for (const auto &[item, expected] : cases) {
        options->setInteger(opt::InfoBar_tAlign, item);
        bar.showText(QStringLiteral("x"));
        EXPECT_EQ(bar.label()->alignment() & Qt::AlignHorizontal_Mask, expected) << item;
    }
}

TEST(InfoBarWindow, FadesInToTheConfiguredTransparency)
{
    auto options = freshOptions(QStringLiteral("infobar-fade"));
    options->setInteger(opt::InfoBar_Trans, 62);
    InfoBarWindow bar(*options);
    bar.showText(QStringLiteral("fading"));
    EXPECT_EQ(bar.alpha(), InfoBarWindow::StartAlpha);
    // Window opacity is alpha over 255, so the starting alpha of 10 gives about 10/255.
    EXPECT_NEAR(bar.windowOpacity() * 255, 10, 1);
    EXPECT_TRUE(bar.isFading());

    QElapsedTimer clock;
    clock.start();
    QList<int> seen;
    ASSERT_TRUE(test::waitFor([&] {
        if (seen.isEmpty() || seen.last() != bar.alpha())
            seen << bar.alpha();
        return !bar.isFading();
    }, 3000));
    // 10 → 62 in steps of 5 every 20 ms: eleven steps, the last one cut to 62.
    EXPECT_EQ(bar.alpha(), 62);
    EXPECT_NEAR(bar.windowOpacity() * 255, 62, 1);
    // Ten steps take at least ten step intervals; the 9/10 allows for timers firing slightly
    // early.
    EXPECT_GE(clock.elapsed(), 10 * InfoBarWindow::FadeStepMs * 9 / 10);
    for (qsizetype i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]);
        // Polling can miss a step, so a rise of up to three 5-steps between samples is allowed.
        EXPECT_LE(seen[i] - seen[i - 1], 5 * 3) << "no jump beyond a few steps";
    }
    EXPECT_TRUE(bar.isVisible());

    // A transparency below the starting alpha is used as it is.
    options->setInteger(opt::InfoBar_Trans, 4);
    // Alpha 4 is already below the starting 10, so it is set at once and no fade starts.
    bar.showText(QStringLiteral("faint"));
    EXPECT_EQ(bar.alpha(), 4);
    EXPECT_FALSE(bar.isFading());
}

TEST(InfoBarWindow, HidesAfterTheDelayAndRestartsOnANewText)
{
    auto options = freshOptions(QStringLiteral("infobar-delay"));
    options->setInteger(opt::InfoBar_Delay, 400);
    InfoBarWindow bar(*options);
    bar.showText(QStringLiteral("first"));
    // 250 ms is short of the 400 ms delay, so the bar must still be up.
    QTest::qWait(250);
    ASSERT_TRUE(bar.isVisible());

    // A new item restarts the bar: its delay and its fade start over.
    QElapsedTimer clock;
    clock.start();
    bar.showText(QStringLiteral("second"));
    EXPECT_EQ(bar.alpha(), InfoBarWindow::StartAlpha);
    EXPECT_EQ(bar.text(), QStringLiteral("second"));
    QTest::qWait(250);
    EXPECT_TRUE(bar.isVisible()) << "the first delay no longer counts";
    ASSERT_TRUE(test::waitFor([&] { return !bar.isVisible(); }, 3000));
    // The 93 % margin allows for timer slack around the 400 ms counted from the second text.
    EXPECT_GE(clock.elapsed(), 400 * 93 / 100);
    EXPECT_FALSE(bar.isFading());
    // Once hidden, the bar has stopped both its fade and its countdown.
    EXPECT_FALSE(bar.isCounting());
}

TEST(InfoBarWindow, HidesWhenThePointerEnters)
{
    auto options = freshOptions(QStringLiteral("infobar-enter"));
    InfoBarWindow bar(*options);
    bar.showText(QStringLiteral("touch me"));
    ASSERT_TRUE(bar.isVisible());
    // Local, scene and global positions of a point just inside the label; the event goes straight
    // to the label, and the bar hides within the call.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), bar.label()->mapToGlobal(QPointF(3, 3)));
    QCoreApplication::sendEvent(bar.label(), &enter);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(bar.isCounting());
}
