#include "video/ThumbnailGrabber.h"

#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QRgb>
#include <QSize>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

constexpr qint64 kSecond = 10'000'000; // 100-ns units

struct Media {
    QString bars;    // SMPTE bars, 320x240, 3 s, H.264 + Vorbis
    QString ball;    // a moving ball, 320x240, 3 s, VP8
    QString wide;    // SMPTE bars, 320x240 stored with 2:1 pixels (shown 640x240)
    QString tone;    // audio only
    QString garbage; // random bytes
    QString cut;     // the head of a real file, without frames
    QString missing;
};

using test::gstLaunch;

const Media &media()
{
    static const Media m = [] {
        const QString dir = test::freshDir(QStringLiteral("thumbnail-media"));
        Media m;
        m.bars = dir + QStringLiteral("/bars.mkv");
        m.ball = dir + QStringLiteral("/ball.mkv");
        m.wide = dir + QStringLiteral("/wide.mkv");
        m.tone = dir + QStringLiteral("/tone.wav");
        m.garbage = dir + QStringLiteral("/garbage.mkv");
        m.cut = dir + QStringLiteral("/cut.mkv");
        m.missing = dir + QStringLiteral("/missing.mkv");
        const QString x264 = QStringLiteral("x264enc speed-preset=ultrafast key-int-max=25 ! h264parse");
        EXPECT_TRUE(gstLaunch(QStringLiteral("videotestsrc num-buffers=75 pattern=smpte ! "
                                             "video/x-raw,width=320,height=240,framerate=25/1 ! %1 ! queue ! mux. "
                                             "audiotestsrc num-buffers=300 samplesperbuffer=441 ! audioconvert ! "
                                             "vorbisenc ! queue ! mux. matroskamux name=mux ! filesink location=%2")
                                  .arg(x264, m.bars)));
        EXPECT_TRUE(gstLaunch(QStringLiteral("videotestsrc num-buffers=75 pattern=ball ! "
                                             "video/x-raw,width=320,height=240,framerate=25/1 ! "
                                             "vp8enc deadline=1 keyframe-max-dist=25 ! matroskamux ! filesink location=%1")
                                  .arg(m.ball)));
        EXPECT_TRUE(gstLaunch(QStringLiteral("videotestsrc num-buffers=75 pattern=smpte ! "
                                             "video/x-raw,width=320,height=240,framerate=25/1,pixel-aspect-ratio=2/1 ! "
                                             "%1 ! matroskamux ! filesink location=%2")
                                  .arg(x264, m.wide)));
        EXPECT_TRUE(test::makeTone(m.tone, 2.0, 440));
        QByteArray noise(64 * 1024, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        test::writeAll(m.garbage, noise);
        test::writeAll(m.cut, test::readAll(m.bars).left(600));
        return m;
    }();
    return m;
}

struct Delivery {
    quint64 request = 0;
    Thumbnail thumbnail;
    bool onOwnerThread = false;
};

// Collects what a grabber delivers.
struct Receiver {
    explicit Receiver(ThumbnailGrabber &grabber)
    {
        QObject::connect(&grabber, &ThumbnailGrabber::thumbnailReady, &context,
                         [this](quint64 request, const Thumbnail &thumbnail) {
                             deliveries.push_back({request, thumbnail, QThread::currentThread() == context.thread()});
                         });
    }
    QObject context;
    std::vector<Delivery> deliveries;
};

// One request on a grabber of its own, waited for.
Thumbnail grabOne(const QString &path, qint64 position, int width)
{
    ThumbnailGrabber grabber;
    Receiver receiver(grabber);
    grabber.request(path, position, width);
    if (!test::waitFor([&] { return !receiver.deliveries.empty(); }, 20000))
        return {};
    return receiver.deliveries.front().thumbnail;
}

QRgb pixel(const Thumbnail &t, int x, int y)
{
    const auto *p = reinterpret_cast<const uchar *>(t.rgb.constData()) + (qsizetype(y) * t.width + x) * 3;
    return qRgb(p[0], p[1], p[2]);
}

bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string describe(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

} // namespace

// The size asked for, the shape the picture is shown in (pixel aspect
// included), rows packed, at any position up to the very end.
TEST(ThumbnailGrabber, FrameHasTheRequestedWidthAndTheShownShape)
{
    struct Case {
        const char *what;
        QString path;
        qint64 position;
        int width;
        QSize expected;
    };
    const QList<Case> cases = {
        {"4:3 at 1 s", media().bars, 1 * kSecond, 160, QSize(160, 120)},
        {"odd width, padded rows in the decoder", media().bars, 1 * kSecond, 101, QSize(101, 76)},
        {"2:1 pixels are undone", media().wide, 1 * kSecond, 160, QSize(160, 60)},
        {"exactly at the end", media().bars, 3 * kSecond, 160, QSize(160, 120)},
        {"past the end", media().bars, 60 * kSecond, 160, QSize(160, 120)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ThumbnailGrabber grabber;
        Receiver receiver(grabber);
        const quint64 id = grabber.request(c.path, c.position, c.width);
        EXPECT_TRUE(grabber.isBusy());
        ASSERT_TRUE(test::waitFor([&] { return !receiver.deliveries.empty(); }, 20000));
        const Delivery &d = receiver.deliveries.front();
        EXPECT_EQ(d.request, id);
        EXPECT_TRUE(d.onOwnerThread);
        EXPECT_FALSE(grabber.isBusy());
        ASSERT_FALSE(d.thumbnail.isNull());
        EXPECT_EQ(d.thumbnail.width, c.expected.width());
        EXPECT_NEAR(d.thumbnail.height, c.expected.height(), 1);
        EXPECT_EQ(d.thumbnail.rgb.size(), qsizetype(d.thumbnail.width) * d.thumbnail.height * 3);
        // The blue bar reaches the last column of every row: no stride slips in.
        for (int y : {0, d.thumbnail.height / 3})
            EXPECT_TRUE(near(pixel(d.thumbnail, d.thumbnail.width - 1, y), qRgb(0, 0, 255)))
                << "row " << y << ": " << describe(pixel(d.thumbnail, d.thumbnail.width - 1, y));
    }
}

// The seven colour bars in order, channels in RGB order.
TEST(ThumbnailGrabber, FrameShowsThePicture)
{
    const Thumbnail t = grabOne(media().bars, 1 * kSecond, 280);
    ASSERT_EQ(t.width, 280);
    const QList<QRgb> bars = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                              qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};
    for (int i = 0; i < bars.size(); ++i) {
        const QRgb seen = pixel(t, 20 + 40 * i, t.height / 4);
        EXPECT_TRUE(near(seen, bars[i])) << "bar " << i << ": " << describe(seen);
    }
}

// Key frames are 1 s apart: the frame half-way between is neither of them.
TEST(ThumbnailGrabber, SeeksToTheExactFrameNotTheKeyFrame)
{
    const Thumbnail key0 = grabOne(media().ball, 0, 160);
    const Thumbnail between = grabOne(media().ball, kSecond / 2, 160);
    const Thumbnail key1 = grabOne(media().ball, kSecond, 160);
    ASSERT_FALSE(key0.isNull() || between.isNull() || key1.isNull());
    EXPECT_NE(between.rgb, key0.rgb);
    EXPECT_NE(between.rgb, key1.rgb);
}

// A newer request supersedes one still running: only the latest arrives, and
// it is the frame of its own position.
TEST(ThumbnailGrabber, QuickRequestsDeliverOnlyTheLatest)
{
    const Thumbnail early = grabOne(media().ball, kSecond / 2, 160);
    const Thumbnail late = grabOne(media().ball, 2 * kSecond + kSecond / 2, 160);
    ASSERT_FALSE(early.isNull());
    ASSERT_FALSE(late.isNull());
    ASSERT_NE(early.rgb, late.rgb) << "the ball must have moved";

    ThumbnailGrabber grabber;
    Receiver receiver(grabber);
    // As the mouse runs along the seek bar: requests arrive while jobs run and
    // while their results are on the way.
    for (int i = 0; i < 40; ++i) {
        grabber.request(i % 2 ? media().bars : media().ball, (i % 6) * kSecond / 2, 160);
        test::waitFor([] { return false; }, i % 3 == 0 ? 2 : 15);
    }
    const quint64 latest = grabber.request(media().ball, 2 * kSecond + kSecond / 2, 160);
    ASSERT_TRUE(test::waitFor([&] { return !receiver.deliveries.empty(); }, 20000));
    // Anything superseded would have come by now.
    test::waitFor([] { return false; }, 1500);
    ASSERT_EQ(receiver.deliveries.size(), 1u);
    EXPECT_EQ(receiver.deliveries[0].request, latest);
    EXPECT_EQ(receiver.deliveries[0].thumbnail.rgb, late.rgb);

    // The worker goes on serving after a job was cut short.
    const quint64 next = grabber.request(media().ball, kSecond / 2, 160);
    ASSERT_TRUE(test::waitFor([&] { return receiver.deliveries.size() == 2; }, 20000));
    EXPECT_EQ(receiver.deliveries[1].request, next);
    EXPECT_EQ(receiver.deliveries[1].thumbnail.rgb, early.rgb);
}

TEST(ThumbnailGrabber, UnusableFilesGiveAnEmptyThumbnail)
{
    const QList<QPair<const char *, QString>> cases = {
        {"missing", media().missing}, {"random bytes", media().garbage}, {"no frames", media().cut},
        {"audio only", media().tone}, {"not a file", test::freshDir(QStringLiteral("thumb-folder"))}};
    ThumbnailGrabber grabber;
    // Far longer than the waits below: an empty result is the grabber's
    // judgement of the file, never its time running out.
    grabber.setJobLimit(3'600'000);
    Receiver receiver(grabber);
    for (const auto &[what, path] : cases) {
        SCOPED_TRACE(what);
        receiver.deliveries.clear();
        const quint64 id = grabber.request(path, kSecond, 160);
        ASSERT_TRUE(test::waitFor([&] { return !receiver.deliveries.empty(); }, 120000));
        EXPECT_EQ(receiver.deliveries[0].request, id);
        EXPECT_TRUE(receiver.deliveries[0].thumbnail.isNull());
        EXPECT_FALSE(grabber.isBusy());
    }
    // Failures leave the grabber working.
    grabber.request(media().bars, kSecond, 80);
    ASSERT_TRUE(test::waitFor([&] { return receiver.deliveries.size() == 2; }, 20000));
    EXPECT_EQ(receiver.deliveries[1].thumbnail.width, 80);
}

TEST(ThumbnailGrabber, CancelledRequestIsNotDelivered)
{
    ThumbnailGrabber grabber;
    Receiver receiver(grabber);
    grabber.request(media().bars, kSecond, 160);
    grabber.cancel();
    EXPECT_FALSE(grabber.isBusy());
    test::waitFor([] { return false; }, 1500);
    EXPECT_TRUE(receiver.deliveries.empty());
}

// Destroyed at different moments of a job (starting, prerolling, seeking,
// result already queued): it returns promptly, and a result queued for it is
// not run against the freed object (the event loop runs on afterwards).
TEST(ThumbnailGrabber, DestroyedWhileAJobRuns)
{
    for (int delayMs : {0, 5, 30, 80, 400}) {
        SCOPED_TRACE(delayMs);
        auto grabber = std::make_unique<ThumbnailGrabber>();
        grabber->request(media().ball, 2 * kSecond, 160);
        QThread::msleep(delayMs);
        QElapsedTimer clock;
        clock.start();
        grabber.reset();
        EXPECT_LT(clock.elapsed(), 2000);
        test::waitFor([] { return false; }, 100);
    }
}
