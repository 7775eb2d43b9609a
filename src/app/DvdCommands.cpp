#include "DvdCommands.h"

#include "app/CommandDispatcher.h"
#include "app/Commands.h"
#include "app/DvdBookmark.h"
#include "app/UserPrompts.h"
#include "metadata/AudioCd.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/DvdDisc.h"

#include <QDir>
#include <QFileInfo>

namespace tavlo {

namespace {

constexpr char kScheme[] = "dvd://";

// Values of the DVD resume option; only Resume and Ask keep or offer bookmarks.
enum ResumeChoice { FromStart = 0, Resume = 1, Ask = 2 };

// The disc location a "dvd://" address of the player names.
QString locationOf(const QString &address)
{
    return address.startsWith(QLatin1String(kScheme)) ? address.mid(int(sizeof kScheme) - 1) : QString();
}

} // namespace

DvdCommands::DvdCommands(Parts parts, QObject *parent) : QObject(parent), m_(std::move(parts))
{
    using C = Command;
    CommandDispatcher &d = m_.commands;
    d.setHandler(C::DvdFromDrive, [this] { openFromDrive(); });
    d.setHandler(C::DvdFromFolder, [this] {
        const QString file = m_.prompts->chooseFile(QStringLiteral("DVD File"), QStringLiteral("DVD File (*.ifo *.IFO)"));
        if (!file.isEmpty())
            openFolder(file);
    });
    // Makes one handler per menu kind; each does nothing while the player has no disc navigation,
    // as do the resume and chapter handlers below.
    const auto menu = [this](DiscMenu which) {
        return [this, which] {
            if (DiscNavigation *disc = m_.player.disc())
                disc->showMenu(which);
        };
    };
    d.setHandler(C::DvdRootMenu, menu(DiscMenu::Root));
    d.setHandler(C::DvdTitleMenu, menu(DiscMenu::Title));
    d.setHandler(C::DvdSubtitleMenu, menu(DiscMenu::Subpicture));
    d.setHandler(C::DvdAudioMenu, menu(DiscMenu::Audio));
    d.setHandler(C::DvdAngleMenu, menu(DiscMenu::Angle));
    d.setHandler(C::DvdChapterMenu, menu(DiscMenu::Chapter));
    d.setHandler(C::DvdResume, [this] {
        if (DiscNavigation *disc = m_.player.disc())
            disc->resumeFromMenu();
    });
    d.setHandler(C::DvdNextChapter, [this] {
        if (DiscNavigation *disc = m_.player.disc())
            disc->nextChapter();
    });
    d.setHandler(C::DvdPreviousChapter, [this] {
        if (DiscNavigation *disc = m_.player.disc())
            disc->previousChapter();
    });
    connect(&m_.player, &Player::stopRequested, this, &DvdCommands::saveBookmark);
}

void DvdCommands::setDriveChoice(bool autoDetect, const QString &location)
{
    m_autoDetect = autoDetect;
    m_location = location;
}

QString DvdCommands::detectDrive()
{
    // The first optical drive whose disc yields a non-empty DVD identity; empty when none does,
    // which openFromDrive reports as no disc.
    for (const QString &drive : opticalDrives()) {
        if (!dvd::discId(drive).isEmpty())
            return drive;
    }
    return {};
}

bool DvdCommands::openFromDrive()
{
    // With auto detection the typed location is ignored; a typed location is trimmed so a blank
    // setting counts as none.
    const QString location = m_autoDetect ? detectDrive() : m_location.trimmed();
    if (location.isEmpty()) {
        m_.prompts->error(m_autoDetect ? QStringLiteral("No drive holds a DVD-Video disc.")
                                       : QStringLiteral("No DVD location is given."),
                          QStringLiteral("Open DVD"));
        return false;
    }
    return open(location, false);
}

bool DvdCommands::openFolder(const QString &path)
{
    // dvd::location turns the picked folder or IFO file into the disc location; true makes open
    // offer the bookmark.
    return open(dvd::location(path), true);
}

bool DvdCommands::openAddress(const QString &address)
{
    const QString location = locationOf(address);
    // No location after the prefix (or no prefix) falls back to the drive choice.
    if (location.isEmpty())
        return openFromDrive();
    // Only a directory offers the bookmark; a device path opens like From Drive, without the
    // offer.
    return open(dvd::location(location), QFileInfo(location).isDir());
}

bool DvdCommands::open(const QString &location, bool offer)
{
    const QString disc = dvd::discId(location);
    if (disc.isEmpty()) {
        m_.prompts->error(QStringLiteral("\"%1\" holds no DVD-Video.").arg(QDir::toNativeSeparators(location)),
                          QStringLiteral("Open DVD"));
        return false;
    }
    if (dvd::isScrambled(location)) {
        m_.prompts->error(QStringLiteral("This DVD is encrypted (CSS). Reading it needs libdvdcss, which Debian does "
                                         "not ship, so it cannot be played."),
                          QStringLiteral("Open DVD"));
        return false;
    }
    // Stop runs through the dispatcher, as the user's Stop would, before the new address plays.
    m_.commands.perform(Command::Stop);
    const QString address = QLatin1String(kScheme) + location;
    if (!m_.player.playFile(address))
        return false;
    // Recorded only after playFile succeeds, so a failed open keeps the previous disc's address
    // and id.
    m_openedAddress = address;
    m_openedDisc = disc;
    // Comes after playFile because offerBookmark moves through the player's disc navigation, which
    // the open provides.
    if (offer)
        offerBookmark(disc);
    return true;
}

void DvdCommands::saveBookmark()
{
    DiscNavigation *disc = m_.player.disc();
    const int choice = m_.options.integer(opt::DVD_DvdResume);
    // Nothing is saved without disc navigation or when the option is From start (0) or any other
    // value.
    if (!disc || (choice != Resume && choice != Ask))
        return;
    const DiscPlace place = disc->place();
    if (place.title <= 0) // a menu is no place to come back to
        return;
    const QString playing = m_.player.playingFile();
    // Reuses the id read at open while the same address plays; otherwise it reads the id again
    // from the playing address's location.
    const QString id = playing == m_openedAddress ? m_openedDisc : dvd::discId(locationOf(playing));
    if (!id.isEmpty())
        writeDvdBookmark(m_.bookmarkFile, DvdBookmark{id, place});
}

void DvdCommands::offerBookmark(const QString &disc)
{
    const int choice = m_.options.integer(opt::DVD_DvdResume);
    if (choice != Resume && choice != Ask)
        return;
    const std::optional<DvdBookmark> bookmark = readDvdBookmark(m_.bookmarkFile);
    // Only a bookmark of the same disc id counts; a missing or damaged file gives nothing.
    if (!bookmark || bookmark->disc != disc)
        return;
    if (choice == Ask) {
        const QString question = m_question ? m_question() : QString();
        // An empty or "-" question text falls back to the built-in English question.
        if (!m_.prompts->confirm(question.isEmpty() || question == QLatin1String("-")
                                     ? QStringLiteral("Resume playback from the last scene of this DVD?")
                                     : question))
            return;
    }
    // Without disc navigation at this point the bookmark is not applied.
    if (DiscNavigation *navigation = m_.player.disc())
        navigation->goTo(bookmark->place);
}

} // namespace tavlo
