/*
 * Checks the plug-in hosts against small plug-ins built for the tests and, where installed, LV2
 * bundles from the system folder, each copied into a fresh program folder so every test starts
 * from a known set of files. The LADSPA and LV2 hosts share one flow: loadFolder scans, count,
 * names and plugin describe what was accepted, and createEffect gives an effect that is prepared
 * with a rate and channel count before process is fed interleaved stereo in chunks. Levels are
 * judged by per-channel RMS before and after, while counters exported by the test libraries and a
 * call log named by an environment variable show instance counts and the order of entry-point
 * calls.
 */
#include "audio/GeneralPlugins.h"
#include "audio/LadspaHost.h"
#include "audio/Lv2Host.h"

#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// Tests that need bundles from here are skipped by Lv2HostTest::SetUp when the amplifier bundle is
// absent.
const QString kSystemLv2 = QStringLiteral("/usr/lib/lv2");

QString builtPlugin(const QString &name)
{
    // TAVLO_TEST_PLUGINS_DIR is a string literal, so the folder and the slash are joined at
    // compile time.
    return QStringLiteral(TAVLO_TEST_PLUGINS_DIR "/") + name + QStringLiteral(".so");
}

// A program folder's plug-in sub-folder, e.g. "WinAmp/DSP", made fresh.
QString pluginFolder(const QString &sub)
{
    // mkpath also makes the middle folders, so "WinAmp/DSP" gets both levels under the program
    // folder.
    const QString folder = test::freshDir(QStringLiteral("program")) + u'/' + sub;
    QDir().mkpath(folder);
    return folder;
}

void copyPlugin(const QString &name, const QString &folder, const QString &as = {})
{
    // An empty `as` keeps the built name plus ".so"; otherwise `as` is the whole file name,
    // extension included. QFile::copy will not overwrite, so a second copy under one name fails
    // the assertion, which returns only from this helper.
    ASSERT_TRUE(QFile::copy(builtPlugin(name), folder + u'/' + (as.isEmpty() ? name + QStringLiteral(".so") : as)));
}

bool copyBundle(const QString &bundle, const QString &folder, const QString &as = {})
{
    // Only the files at the bundle's top level are copied; sub-folders are not.
    const QString from = kSystemLv2 + u'/' + bundle;
    const QString to = folder + u'/' + (as.isEmpty() ? bundle : as);
    QDir().mkpath(to);
    for (const QString &file : QDir(from).entryList(QDir::Files)) {
        // Stops at the first failed copy so the caller's ASSERT_TRUE reports it.
        if (!QFile::copy(from + u'/' + file, to + u'/' + file))
            return false;
    }
    return true;
}

// Interleaved stereo 1 kHz sine, each channel at its own amplitude.
std::vector<float> sine(int rate, int frames, float left, float right)
{
    // The cast to size_t comes before the multiply so the count is not formed in int.
    std::vector<float> samples(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        // Both channels take the same value, so they differ only in amplitude; at 44100 Hz one
        // period lasts 44.1 frames.
        const float s = float(std::sin(2.0 * std::numbers::pi * 1000.0 * f / rate));
        samples[2 * f] = left * s;
        samples[2 * f + 1] = right * s;
    }
    return samples;
}

// Feeds the buffer in calls of `chunk` frames, as an output pulls it.
void run(AudioEffect &effect, std::vector<float> &samples, int chunk = 3000)
{
    // Two samples per frame, since the buffer is interleaved stereo.
    const int frames = int(samples.size() / 2);
    // The last call takes what is left: 44100 frames in chunks of 3000 make 14 full calls and one
    // of 2100. The pointer moves 2 samples per frame.
    for (int done = 0; done < frames; done += chunk)
        effect.process(samples.data() + 2 * done, std::min(chunk, frames - done));
}

double rms(const std::vector<float> &samples, int channel)
{
    double sum = 0;
    // Channel 0 is the left sample of each pair, channel 1 the right; stepping by 2 keeps to one
    // channel.
    for (size_t i = channel; i < samples.size(); i += 2)
        sum += double(samples[i]) * samples[i];
    // Mean of the squares over the frame count, not the sample count.
    return std::sqrt(sum / (samples.size() / 2));
}

double gainDb(const std::vector<float> &before, const std::vector<float> &after, int channel)
{
    // A ratio of RMS levels in dB: doubling the amplitude gives 20·log10(2) ≈ 6.02 dB, inside the
    // 0.1 dB tolerance used for a 6 dB setting.
    return 20.0 * std::log10(rms(after, channel) / rms(before, channel));
}

// The copy of a library that a host loaded, without loading another.
void *loadedLibrary(const QString &path)
{
    // With RTLD_NOLOAD dlopen gives a handle only to a library already loaded, and null otherwise,
    // which is how the tests tell that a host still holds or has dropped a library. A handle it
    // returns adds a reference, so each caller later calls dlclose.
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
}

int libraryCounter(void *library, const char *name)
{
    // Reads an int the test library exports under `name`; the symbol must exist in that library.
    return *static_cast<int *>(dlsym(library, name));
}

} // namespace

// ---- Winamp DSP plug-ins: LADSPA ------------------------------------------

TEST(LadspaHost, OnlyRealPluginsInTheDspFolderAreFound)
{
    const QString folder = pluginFolder(QStringLiteral("WinAmp/DSP"));
    copyPlugin(QStringLiteral("test_gain_ladspa"), folder);
    copyPlugin(QStringLiteral("test_broken_plugin"), folder);
    // A text file with a library's extension must be skipped, like the broken plug-in.
    test::writeAll(folder + QStringLiteral("/x.so"), "not a library\n");

    LadspaHost host;
    host.loadFolder(folder);

    // Of three candidates only the gain plug-in counts.
    ASSERT_EQ(host.count(), 1);
    EXPECT_EQ(host.names(), QStringList{QStringLiteral("Test Gain")});
    const LadspaPluginInfo &info = host.plugin(0);
    EXPECT_EQ(info.label, QStringLiteral("test_gain"));
    EXPECT_EQ(info.maker, QStringLiteral("Tavlo tests"));
    EXPECT_EQ(info.uniqueId, 4711u);
    EXPECT_EQ(info.path, folder + QStringLiteral("/test_gain_ladspa.so"));
    // One audio channel marks a mono plug-in; the effect tests below show it run once per stream
    // channel.
    EXPECT_EQ(info.audioChannels, 1);
    ASSERT_EQ(info.controls.size(), 1u);
    // The control's port number is the plug-in's own port index, later passed to setControl and
    // control.
    EXPECT_EQ(info.controls[0].port, 0);
    EXPECT_EQ(info.controls[0].name, QStringLiteral("Gain (dB)"));
    EXPECT_FLOAT_EQ(info.controls[0].minimum, -24.0f);
    EXPECT_FLOAT_EQ(info.controls[0].maximum, 24.0f);
    EXPECT_FLOAT_EQ(info.controls[0].defaultValue, 0.0f);
}

TEST(LadspaHost, MissingFolderAndWorkingFolderGiveNothing)
{
    LadspaHost host;
    // A folder that does not exist gives an empty host rather than an error.
    host.loadFolder(test::sandbox() + QStringLiteral("/no/such/folder"));
    EXPECT_EQ(host.count(), 0);

    // A relative folder lies in the program folder: plug-ins beside the
    // working folder are never loaded.
    const QString work = test::freshDir(QStringLiteral("work"));
    QDir().mkpath(work + QStringLiteral("/WinAmp/DSP"));
    copyPlugin(QStringLiteral("test_gain_ladspa"), work + QStringLiteral("/WinAmp/DSP"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    // The relative path is taken from the program folder, not the working folder, so the copy
    // placed under `work` is not found.
    host.loadFolder(QStringLiteral("WinAmp/DSP"));
    // The working folder is restored before the checks so later tests run from where they began.
    QDir::setCurrent(previous);
    EXPECT_EQ(host.count(), 0);
    // pluginFolderPath joins a relative folder to the program's own folder.
    EXPECT_EQ(pluginFolderPath(QStringLiteral("WinAmp/DSP")),
              QCoreApplication::applicationDirPath() + QStringLiteral("/WinAmp/DSP"));
}

TEST(LadspaEffect, MonoGainRunsPerChannelAndChangesTheLevel)
{
    const QString folder = pluginFolder(QStringLiteral("WinAmp/DSP"));
    copyPlugin(QStringLiteral("test_gain_ladspa"), folder);
    LadspaHost host;
    host.loadFolder(folder);
    ASSERT_EQ(host.count(), 1);
    // Holding this reference keeps the library mapped, so its counters can still be read after the
    // effect is destroyed; it is dropped at the end of the test.
    void *library = loadedLibrary(folder + QStringLiteral("/test_gain_ladspa.so"));
    ASSERT_NE(library, nullptr);

    {
        std::unique_ptr<LadspaEffect> effect = host.createEffect(0);
        // A mono plug-in on a stereo stream gets one instance per channel, and both are activated.
        effect->prepare({44100, 2});
        EXPECT_EQ(effect->instanceCount(), 2);
        EXPECT_EQ(libraryCounter(library, "test_gain_instances"), 2);
        EXPECT_EQ(libraryCounter(library, "test_gain_active"), 2);

        // Channels at different levels: crossed or shared buffers show.
        const std::vector<float> input = sine(44100, 44100, 0.25f, 0.1f);
        std::vector<float> output = input;
        run(*effect, output);
        // At the default 0 dB the output must match the input exactly.
        EXPECT_EQ(output, input) << "the default 0 dB leaves the signal alone";

        const struct {
            float setting;
            double expectedDb;
        } cases[] = {{6.0f, 6.0}, {-12.0f, -12.0}, {40.0f, 24.0} /* clamped to the range */};
        for (const auto &c : cases) {
            ASSERT_TRUE(effect->setControl(0, c.setting));
            // Each case starts from the untouched input so gains do not add up between runs.
            output = input;
            run(*effect, output);
            EXPECT_NEAR(gainDb(input, output, 0), c.expectedDb, 0.1) << c.setting;
            EXPECT_NEAR(gainDb(input, output, 1), c.expectedDb, 0.1) << c.setting;
        }
        // setControl refuses a port that is not a control input and returns false.
        EXPECT_FALSE(effect->setControl(1, 3.0f)) << "port 1 is audio";

        // A new stream gets new instances; the old ones are cleaned up.
        effect->prepare({48000, 2});
        // Preparing again still leaves two instances, so the ones from the first stream were
        // destroyed rather than added to.
        EXPECT_EQ(libraryCounter(library, "test_gain_instances"), 2);
        // The clamped setting is kept across prepare.
        EXPECT_FLOAT_EQ(effect->control(0), 24.0f);
    }
    // Destroying the effect at the end of the scope deactivates and frees every instance, so both
    // counters return to zero.
    EXPECT_EQ(libraryCounter(library, "test_gain_instances"), 0);
    EXPECT_EQ(libraryCounter(library, "test_gain_active"), 0);
    // Drops the reference taken by loadedLibrary.
    dlclose(library);
}

TEST(LadspaEffect, StereoPluginRunsAsOneInstanceWithItsControls)
{
    const QString folder = pluginFolder(QStringLiteral("WinAmp/DSP"));
    // This library offers two descriptors; the first, with three audio channels, is passed over.
    copyPlugin(QStringLiteral("test_stereo_ladspa"), folder);
    LadspaHost host;
    host.loadFolder(folder);

    // The first descriptor has three channels; the second is taken.
    ASSERT_EQ(host.count(), 1);
    EXPECT_EQ(host.plugin(0).label, QStringLiteral("test_swap"));
    EXPECT_EQ(host.plugin(0).audioChannels, 2);
    std::unique_ptr<LadspaEffect> effect = host.createEffect(0);
    // The plug-in's control output port does not appear among the settings.
    const std::vector<PluginControl> controls = effect->controls();
    ASSERT_EQ(controls.size(), 2u) << "the control output is not a setting";
    // The first control is an on/off switch that starts on.
    EXPECT_TRUE(controls[0].toggled);
    EXPECT_FLOAT_EQ(controls[0].defaultValue, 1.0f);
    // Before any prepare the bound reads 22050, half of 44100; at 48000 the same bound reads
    // 24000, so it scales with the rate.
    EXPECT_FLOAT_EQ(controls[1].maximum, 22050.0f);

    effect->prepare({44100, 2});
    // A stereo plug-in runs as a single instance on a stereo stream.
    EXPECT_EQ(effect->instanceCount(), 1);
    std::vector<float> samples(2 * 5000);
    // Constant levels on each channel make a swap easy to see in any frame.
    for (size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = 0.5f;
        samples[i + 1] = -0.25f;
    }
    const std::vector<float> input = samples;
    run(*effect, samples);
    // With the switch on, left and right trade places.
    EXPECT_FLOAT_EQ(samples[0], -0.25f);
    EXPECT_FLOAT_EQ(samples[1], 0.5f);
    // The last sample checks that the swap held across every chunk.
    EXPECT_FLOAT_EQ(samples[samples.size() - 1], 0.5f);

    // Turning the switch off leaves the audio unchanged.
    ASSERT_TRUE(effect->setControl(0, 0.0f));
    samples = input;
    run(*effect, samples);
    EXPECT_EQ(samples, input);

    // Rate-relative bounds follow the stream; the setting keeps its share.
    effect->prepare({48000, 2});
    // Rate-relative bounds are recomputed on prepare.
    EXPECT_FLOAT_EQ(effect->controls()[1].maximum, 24000.0f);
    // The setting scales with its bound, so a value at the top of 0..22050 stays at the top of
    // 0..24000.
    EXPECT_FLOAT_EQ(effect->control(1), 24000.0f);

    // A mono stream cannot feed a stereo plug-in: it passes untouched.
    effect->prepare({44100, 1});
    // One channel cannot feed two inputs, so no instance is made and process leaves the samples as
    // they were.
    EXPECT_EQ(effect->instanceCount(), 0);
    std::vector<float> mono(100, 0.3f);
    effect->process(mono.data(), 100);
    EXPECT_EQ(mono, std::vector<float>(100, 0.3f));
}

TEST(LadspaControl, RangeHintsGiveBoundsAndDefaults)
{
    const int below = LADSPA_HINT_BOUNDED_BELOW, above = LADSPA_HINT_BOUNDED_ABOVE,
              both = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
    // Each row gives the port hints, the lower and upper bound as the plug-in states them, the
    // rate, and the expected result. Linear defaults follow the LADSPA weighting: on 2..10, low is
    // 0.75·2 + 0.25·10 = 4, middle 6, high 8. Logarithmic ones weight the logarithms: middle of
    // 20..20000 is √(20·20000) ≈ 632.5, low of 1..10000 is 10^(0.25·4) = 10.
    const struct {
        const char *what;
        int hints;
        float low, high;
        // Rate-relative bounds are multiplied by this rate: 0..0.5 at 48000 gives 0..24000, and
        // the high default is 0.75·24000 = 18000.
        int rate;
        float minimum, maximum, defaultValue;
        // A lower bound of 0 turns logarithmic off, giving a linear middle of 5 on 0..10. An
        // integer control rounds its default: low on -0.1..3.1 is 0.7, which becomes 1.
        bool logarithmic;
    } cases[] = {
        {"minimum", both | LADSPA_HINT_DEFAULT_MINIMUM, 2, 10, 1, 2, 10, 2, false},
        {"low, linear", both | LADSPA_HINT_DEFAULT_LOW, 2, 10, 1, 2, 10, 4, false},
        {"middle, linear", both | LADSPA_HINT_DEFAULT_MIDDLE, 2, 10, 1, 2, 10, 6, false},
        {"high, linear", both | LADSPA_HINT_DEFAULT_HIGH, 2, 10, 1, 2, 10, 8, false},
        {"maximum", both | LADSPA_HINT_DEFAULT_MAXIMUM, 2, 10, 1, 2, 10, 10, false},
        {"middle, logarithmic", both | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE, 20, 20000, 1, 20,
         20000, float(std::sqrt(20.0 * 20000.0)), true},
        {"low, logarithmic", both | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_LOW, 1, 10000, 1, 1, 10000, 10,
         true},
        {"logarithmic from zero is linear", both | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE, 0, 10, 1,
         0, 10, 5, false},
        {"integer rounds the default", both | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_LOW, -0.1f, 3.1f, 1, -0.1f,
         3.1f, 1, false},
        {"rate-relative", both | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_DEFAULT_HIGH, 0, 0.5f, 48000, 0, 24000,
         18000, false},
        {"440 is not rate-relative", both | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_DEFAULT_440, 0, 0.5f, 48000, 0,
         24000, 440, false},
        {"fixed default widens a missing bound", LADSPA_HINT_DEFAULT_440, 0, 0, 1, 0, 440, 440, false},
        {"fixed default outside a given bound is clamped", both | LADSPA_HINT_DEFAULT_100, 0, 10, 1, 0, 10, 10,
         false},
        {"no default starts at 0", both, -5, 5, 1, -5, 5, 0, false},
        {"no default and 0 out of range: nearer bound", below, 3, 0, 1, 3, 4, 3, false},
        {"only an upper bound below 0", above | LADSPA_HINT_DEFAULT_MAXIMUM, 0, -6, 1, -7, -6, -6, false},
        {"toggled", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0, 1, 0, 1, 1, false},
    };
    // Fixed defaults are not rate-scaled (440 stays 440), widen a missing bound to reach the
    // default (0..440), and are clamped into given bounds (100 on 0..10 gives 10). With no default
    // hint the start is 0, or the nearer bound when 0 lies outside. A one-sided range is completed
    // one unit away: lower 3 gives 3..4, upper -6 gives -7..-6. A toggle spans 0..1.
    for (const auto &c : cases) {
        // The brace list fills the port's hint descriptor with hints, lower bound and upper bound.
        const PluginControl control = ladspaControl(3, "Port", {c.hints, c.low, c.high}, c.rate);
        EXPECT_EQ(control.port, 3) << c.what;
        EXPECT_NEAR(control.minimum, c.minimum, 1e-3) << c.what;
        EXPECT_NEAR(control.maximum, c.maximum, 1e-3) << c.what;
        // The default gets a looser tolerance because the logarithmic defaults come from float
        // arithmetic.
        EXPECT_NEAR(control.defaultValue, c.defaultValue, 1e-2) << c.what;
        EXPECT_EQ(control.logarithmic, c.logarithmic) << c.what;
    }
}

// ---- Winamp general-purpose plug-ins -------------------------------------

TEST(GeneralPlugins, InitConfigQuitInLoadOrder)
{
    const QString folder = pluginFolder(QStringLiteral("WinAmp/General"));
    // Created in reverse so the directory's own order cannot pass for sorting.
    copyPlugin(QStringLiteral("test_general_plugin"), folder, QStringLiteral("b_second.so"));
    // Two copies of one library under different names, so each gets its own handle and the log
    // tells them apart by file name.
    copyPlugin(QStringLiteral("test_general_plugin"), folder, QStringLiteral("a_first.so"));
    copyPlugin(QStringLiteral("test_broken_plugin"), folder);
    // A LADSPA library in the General folder is not a general-purpose plug-in, and must be left
    // out like the broken one and the text file.
    copyPlugin(QStringLiteral("test_gain_ladspa"), folder);
    test::writeAll(folder + QStringLiteral("/x.so"), "not a library\n");
    const QString log = test::freshDir(QStringLiteral("general")) + QStringLiteral("/calls.log");
    // The test plug-in writes each call to the file named here; it is set before loading so the
    // init calls are recorded.
    qputenv("TAVLO_TEST_GENERAL_LOG", QFile::encodeName(log));

    // An arbitrary window value; the test only compares its printed form with what the plug-in
    // logs.
    void *window = reinterpret_cast<void *>(quintptr(0x5a17));
    // The printed handles must outlive the scope, since the log is checked only after the plug-ins
    // are gone.
    char handles[2][32];
    {
        GeneralPlugins plugins;
        plugins.loadFolder(folder, window);
        // Entries pair each description with its file name and are in file-name order.
        EXPECT_EQ(plugins.entries(), (QStringList{QStringLiteral("Test general plug-in | a_first.so"),
                                                  QStringLiteral("Test general plug-in | b_second.so")}));
        // Index 1 is b_second.so, which logs a config call; index 2 and -1 are out of range and
        // give false.
        EXPECT_TRUE(plugins.config(1));
        EXPECT_FALSE(plugins.config(2));
        EXPECT_FALSE(plugins.config(-1));

        const char *names[2] = {"/a_first.so", "/b_second.so"};
        for (int i = 0; i < 2; ++i) {
            void *library = loadedLibrary(folder + QLatin1String(names[i]));
            ASSERT_NE(library, nullptr);
            std::snprintf(handles[i], sizeof handles[i], "%p", library);
            // Drops the extra reference at once so shutdown can really unload the library.
            dlclose(library);
        }
        plugins.shutdown();
        // Shutdown empties the list as well as calling quit.
        EXPECT_EQ(plugins.count(), 0);
        // NOLOAD finds nothing once the library is unloaded.
        EXPECT_EQ(loadedLibrary(folder + QStringLiteral("/a_first.so")), nullptr) << "unloaded after quit";
    }
    // Unset so later tests that load this plug-in write no log.
    qunsetenv("TAVLO_TEST_GENERAL_LOG");

    char windowText[32];
    std::snprintf(windowText, sizeof windowText, "%p", window);
    const QString a = QStringLiteral("a_first.so %1 %2").arg(QLatin1String(windowText), QLatin1String(handles[0]));
    const QString b = QStringLiteral("b_second.so %1 %2").arg(QLatin1String(windowText), QLatin1String(handles[1]));
    // Init, then config, then quit each run in load order, quit included; each line carries the
    // file name, the window value and the handle.
    EXPECT_EQ(QString::fromUtf8(test::readAll(log)).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("init ") + a, QStringLiteral("init ") + b, QStringLiteral("config ") + b,
                           QStringLiteral("quit ") + a, QStringLiteral("quit ") + b}));
}

TEST(GeneralPlugins, DestructionQuitsWhatIsLoaded)
{
    const QString folder = pluginFolder(QStringLiteral("WinAmp/General"));
    copyPlugin(QStringLiteral("test_general_plugin"), folder);
    const QString log = test::freshDir(QStringLiteral("general")) + QStringLiteral("/calls.log");
    qputenv("TAVLO_TEST_GENERAL_LOG", QFile::encodeName(log));
    {
        GeneralPlugins plugins;
        // A null window is logged as "(nil)", the glibc form of %p for a null pointer.
        plugins.loadFolder(folder, nullptr);
        // No shutdown here: the destructor alone must call quit.
        EXPECT_EQ(plugins.count(), 1);
    }
    qunsetenv("TAVLO_TEST_GENERAL_LOG");
    const QStringList calls = QString::fromUtf8(test::readAll(log)).split(u'\n', Qt::SkipEmptyParts);
    // Exactly one init and one quit.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("init test_general_plugin.so (nil) ")));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("quit test_general_plugin.so")));
}

// ---- The VSTeffects folder: LV2 bundles ----------------------------------

class Lv2HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here marks every test of the fixture as skipped rather than failed.
        if (!QFileInfo::exists(kSystemLv2 + QStringLiteral("/amp-swh.lv2/manifest.ttl")))
            GTEST_SKIP() << "swh-lv2 is not installed";
    }
};

TEST_F(Lv2HostTest, AmplifierBundleFromTheEffectsFolderChangesTheLevel)
{
    const QString folder = pluginFolder(QStringLiteral("VSTeffects"));
    // The bundle keeps its system name inside the effects folder.
    ASSERT_TRUE(copyBundle(QStringLiteral("amp-swh.lv2"), folder));
    std::unique_ptr<Lv2Effect> effect;
    {
        Lv2Host host;
        host.loadFolder(folder);
        ASSERT_EQ(host.count(), 1);
        const Lv2PluginInfo &info = host.plugin(0);
        EXPECT_EQ(info.name, QStringLiteral("Simple amplifier"));
        EXPECT_EQ(info.uri, QStringLiteral("http://plugin.org.uk/swh-plugins/amp"));
        // The bundle path points to the copy in the program folder, not to the system one.
        EXPECT_EQ(info.bundlePath, folder + QStringLiteral("/amp-swh.lv2"));
        EXPECT_EQ(info.audioChannels, 1);
        ASSERT_EQ(info.controls.size(), 1u);
        EXPECT_EQ(info.controls[0].port, 0);
        EXPECT_EQ(info.controls[0].name, QStringLiteral("Amps gain (dB)"));
        EXPECT_FLOAT_EQ(info.controls[0].minimum, -70.0f);
        EXPECT_FLOAT_EQ(info.controls[0].maximum, 70.0f);
        EXPECT_FLOAT_EQ(info.controls[0].defaultValue, 0.0f);
        // The effect is made inside the scope; the host is destroyed at its end and the effect
        // must still work after.
        effect = host.createEffect(0);
    }
    // The effect keeps what it needs of its host.
    effect->prepare({48000, 2});
    // The amplifier is mono, so a stereo stream gets two instances.
    EXPECT_EQ(effect->instanceCount(), 2);
    const std::vector<float> input = sine(48000, 48000, 0.2f, 0.05f);
    // The settings are in dB, and each must show as that gain on both channels.
    for (float setting : {0.0f, -6.0f, 9.0f}) {
        ASSERT_TRUE(effect->setControl(0, setting));
        std::vector<float> output = input;
        run(*effect, output, 1500);
        EXPECT_NEAR(gainDb(input, output, 0), setting, 0.1) << setting;
        EXPECT_NEAR(gainDb(input, output, 1), setting, 0.1) << setting;
    }
}

TEST_F(Lv2HostTest, StereoPluginRunsOnceAndBundlesLoadInFolderOrder)
{
    const QString folder = pluginFolder(QStringLiteral("VSTeffects"));
    // By URI the amplifier would come first.
    ASSERT_TRUE(copyBundle(QStringLiteral("amp-swh.lv2"), folder, QStringLiteral("z-amp.lv2")));
    // Renamed so folder order (a-matrix, then z-amp) differs from URI order; the names show that
    // bundles follow folder order.
    ASSERT_TRUE(copyBundle(QStringLiteral("matrix_st_ms-swh.lv2"), folder, QStringLiteral("a-matrix.lv2")));
    Lv2Host host;
    host.loadFolder(folder);
    ASSERT_EQ(host.names(), (QStringList{QStringLiteral("Matrix: Stereo to MS"), QStringLiteral("Simple amplifier")}));
    EXPECT_EQ(host.plugin(0).audioChannels, 2);

    std::unique_ptr<Lv2Effect> matrix = host.createEffect(0);
    matrix->prepare({44100, 2});
    EXPECT_EQ(matrix->instanceCount(), 1);
    std::vector<float> samples(2 * 3000);
    for (size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = 0.5f;
        samples[i + 1] = 0.25f;
    }
    run(*matrix, samples);
    // From left 0.5 and right 0.25 the plug-in puts (0.5 + 0.25) / 2 = 0.375 on the left and (0.5
    // − 0.25) / 2 = 0.125 on the right.
    EXPECT_FLOAT_EQ(samples[0], 0.375f) << "mid on the left";
    EXPECT_FLOAT_EQ(samples[1], 0.125f) << "side on the right";
    EXPECT_FLOAT_EQ(samples[samples.size() - 2], 0.375f);

    // Another host has its own world and sees none of these.
    Lv2Host other;
    // A fresh host starts empty, even while another has bundles loaded.
    EXPECT_EQ(other.count(), 0);
}

TEST_F(Lv2HostTest, OnlyBundlesItCanRunAreAdded)
{
    // Each change inserts Turtle text right after the plug-in's subject line in plugin.ttl; if
    // that exact line is absent the replace does nothing and the bundle stays intact.
    const auto addToPlugin = [](const QString &ttl) {
        return [ttl](const QString &bundle) {
            const QString path = bundle + QStringLiteral("/plugin.ttl");
            QString text = QString::fromUtf8(test::readAll(path));
            text.replace(QStringLiteral("swh:amp a :Plugin ;"), QStringLiteral("swh:amp a :Plugin ;\n") + ttl);
            test::writeAll(path, text.toUtf8());
        };
    };
    // The %1 slot can add port properties to a port whose class the host does not know.
    const QString oddPort = QStringLiteral(":port [ a :InputPort, <http://example.org/tavlo#OddPort> ; "
                                           ":name \"Odd\" ; :index 3 ; :symbol \"odd\" %1] ;");
    const struct {
        const char *what;
        std::function<void(const QString &)> change;
        int expected;
    } cases[] = {
        {"intact", [](const QString &) {}, 1},
        {"no manifest", [](const QString &b) { QFile::remove(b + QStringLiteral("/manifest.ttl")); }, 0},
        {"manifest is not Turtle",
         [](const QString &b) { test::writeAll(b + QStringLiteral("/manifest.ttl"), "this is { not turtle"); }, 0},
        {"binary is not a library",
         [](const QString &b) { test::writeAll(b + QStringLiteral("/plugin-linux.so"), "text"); }, 0},
        {"binary missing", [](const QString &b) { QFile::remove(b + QStringLiteral("/plugin-linux.so")); }, 0},
        {"requires an unknown feature",
         addToPlugin(QStringLiteral(":requiredFeature <http://example.org/tavlo#unknownFeature> ;")), 0},
        {"requires urid:map", addToPlugin(QStringLiteral(":requiredFeature <http://lv2plug.in/ns/ext/urid#map> ;")),
         1},
        {"port of an unknown kind", addToPlugin(oddPort.arg(QString())), 0},
        {"optional port of an unknown kind", addToPlugin(oddPort.arg(QStringLiteral("; :portProperty :connectionOptional "))), 1},
        {"extra CV and atom inputs",
         addToPlugin(QStringLiteral(
             ":port [ a :InputPort, :CVPort ; :name \"CV\" ; :index 3 ; :symbol \"cv\" ] ;\n"
             ":port [ a :InputPort, <http://lv2plug.in/ns/ext/atom#AtomPort> ; "
             "<http://lv2plug.in/ns/ext/atom#bufferType> <http://lv2plug.in/ns/ext/atom#Sequence> ; "
             ":name \"Events\" ; :index 4 ; :symbol \"events\" ] ;")),
         1},
    };
    // Bundles with no or unreadable manifest, a missing or non-library binary, an unknown required
    // feature or a required port of unknown kind are dropped; urid:map, an optional unknown port
    // and extra CV and atom inputs still let the bundle load.
    for (const auto &c : cases) {
        const QString folder = pluginFolder(QStringLiteral("VSTeffects"));
        ASSERT_TRUE(copyBundle(QStringLiteral("amp-swh.lv2"), folder));
        c.change(folder + QStringLiteral("/amp-swh.lv2"));
        // Stray files and folders beside the bundle must not count as bundles.
        test::writeAll(folder + QStringLiteral("/notes/readme.txt"), "not a bundle");
        test::writeAll(folder + QStringLiteral("/stray.so"), "not a bundle either");

        Lv2Host host;
        host.loadFolder(folder);
        // ASSERT stops the whole test at the first case that does not match.
        ASSERT_EQ(host.count(), c.expected) << c.what;
        if (c.expected == 0)
            continue;
        std::unique_ptr<Lv2Effect> effect = host.createEffect(0);
        effect->prepare({44100, 2});
        // Extra ports do not change the count of two instances for the mono amplifier.
        ASSERT_EQ(effect->instanceCount(), 2) << c.what;
        ASSERT_TRUE(effect->setControl(0, -6.0f));
        // 8820 frames are 0.2 s at 44100 Hz.
        const std::vector<float> input = sine(44100, 8820, 0.3f, 0.3f);
        std::vector<float> output = input;
        run(*effect, output);
        EXPECT_NEAR(gainDb(input, output, 0), -6.0, 0.1) << c.what;
    }
}

TEST(Lv2Host, MissingFolderGivesNothing)
{
    Lv2Host host;
    host.loadFolder(test::sandbox() + QStringLiteral("/no/VSTeffects"));
    EXPECT_EQ(host.count(), 0);
    // createEffect gives null for an index with no plug-in.
    EXPECT_EQ(host.createEffect(0), nullptr);
}
