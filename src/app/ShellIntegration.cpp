/*
 * Carries the desktop-related options out through `Associations`: it takes or gives back MIME
 * types for the player's desktop id, sets the audio CD handler, and switches session autostart and
 * the file managers' folder action. The audio and video type lists come from the extension
 * options, mapped to MIME types, and are split so that each type lands in one list. Checkbox
 * options act through `optionChanged` as soon as they change, while registering formats runs at
 * start or on request. Every write goes through `report`, which shows an error only on failure.
 */
#include "ShellIntegration.h"

#include "app/UserPrompts.h"
#include "metadata/MediaKinds.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

ShellIntegration::ShellIntegration(Options &options, Prompts prompts, XdgDirs dirs, QString program,
                                   QString recordFile, QObject *parent)
    : QObject(parent), m_options(options), m_prompts(std::move(prompts)),
      m_associations(std::move(dirs), std::move(recordFile)), m_program(std::move(program))
{
    // The boxes act on each change, the way the user clicks them.
    connect(&m_options, &Options::changed, this, &ShellIntegration::optionChanged);
}

void ShellIntegration::startUp()
{
    // Only the ticked option re-registers at start; when it is off, nothing is given back here.
    if (m_options.flag(opt::Associations_RegFormats))
        registerFormats();
}

void ShellIntegration::registerFormats()
{
    QString error;
    report(m_associations.take(audioTypes() + videoTypes(), QLatin1String(desktop::kDesktopId), &error), error);
}

void ShellIntegration::setAsCdPlayer()
{
    QString error;
    report(m_associations.take({QLatin1String(desktop::kAudioCdType)}, QLatin1String(desktop::kAudioCdDesktopId),
                               &error),
           error);
}

QStringList ShellIntegration::typesOf(const OptionKey &key) const
{
    // The option holds extension patterns as text; these are mapped to the MIME types the desktop
    // knows for them.
    return desktop::mimeTypesForExtensions(extensionPatterns(m_options.text(key)));
}

QStringList ShellIntegration::audioTypes() const
{
    // A type both lists give (Ogg, MPEG) goes where its name says it belongs.
    QStringList out;
    // Audio-list types count as audio unless they are "video/" types, which `videoTypes` picks up
    // instead.
    for (const QString &type : typesOf(opt::Associations_aExt)) {
        if (!type.startsWith(QLatin1String("video/")))
            out.append(type);
    }
    for (const QString &type : typesOf(opt::Associations_vExt)) {
        // A type such as "audio/ogg" that only the video list yields still counts as audio.
        if (type.startsWith(QLatin1String("audio/")) && !out.contains(type))
            out.append(type);
    }
    out.sort();
    return out;
}

QStringList ShellIntegration::videoTypes() const
{
    // Video is whatever either list yields that is not audio, so the two results never share a
    // type.
    const QStringList audio = audioTypes();
    QStringList out;
    for (const QString &type : typesOf(opt::Associations_vExt) + typesOf(opt::Associations_aExt)) {
        if (!audio.contains(type) && !out.contains(type))
            out.append(type);
    }
    out.sort();
    return out;
}

bool ShellIntegration::isDefaultFor(const QString &type) const
{
    return m_associations.effectiveDefault(type) == QLatin1String(desktop::kDesktopId);
}

void ShellIntegration::applyChoice(const QStringList &ours, const QStringList &notOurs)
{
    QString error;
    // An empty `ours` counts as success, so a choice that only removes types still gives them
    // back.
    bool ok = ours.isEmpty() || m_associations.take(ours, QLatin1String(desktop::kDesktopId), &error);
    // Nothing is given back once taking fails, and the error from the failed step is the one
    // reported.
    if (ok && !notOurs.isEmpty())
        ok = m_associations.giveBack(notOurs, QLatin1String(desktop::kDesktopId), &error);
    report(ok, error);
}

void ShellIntegration::optionChanged(const OptionKey &key)
{
    QString error;
    // Autostart and the folder action follow the flag both ways, on or off.
    if (key == opt::System_Startup) {
        report(setAutostart(m_associations.dirs(), m_options.flag(key), m_program, &error), error);
    } else if (key == opt::Associations_AddDirTo) {
        report(setFolderActions(m_associations.dirs(), m_options.flag(key), m_program, &error), error);
    } else if (key == opt::Associations_RegFormats && !m_options.flag(key)) {
        report(m_associations.giveBackAll(QLatin1String(desktop::kDesktopId), &error), error);
    }
}

void ShellIntegration::report(bool ok, const QString &error)
{
    // The prompts are fetched at call time, so a window's prompts are used once one has replaced
    // the headless ones.
    if (!ok)
        m_prompts().error(QStringLiteral("The desktop settings could not be written.\n%1").arg(error));
}

} // namespace tavlo
