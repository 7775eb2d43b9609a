#pragma once
// Stored playlists with the repetition of a real collection, for the
// playlist benchmarks: an album's artist, year, genre and folder shared by
// its 10 to 15 tracks, paths of 80 to 120 bytes, some names outside ASCII.

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline const char *const kFirst[] = {"The", "Los", "Die", "Les", "Big", "Little", "Old", "New", "Dark", "Silver", "Mötley",
                              "Sigur", "Café", "北京", "Þór", "Señor", "Blue", "Red"};
inline const char *const kSecond[] = {"Rivers", "Engines", "Wolves", "Lights", "Orchestra", "Quartet", "Machines", "Gardens",
                               "Brothers", "Ghosts", "Crüe", "Rós", "Tacuba", "Øyer", "Hearts", "Stones"};
inline const char *const kWords[] = {"Night", "Morning", "Song", "Road", "Fire", "Water", "Dream", "Light", "Heart", "City",
                              "River", "Love", "Rain", "Summer", "Shadow", "Ocean", "Mañana", "Été", "Lied", "夜"};
inline const char *const kGenres[] = {"Rock", "Pop", "Jazz", "Classical", "Electronic", "Folk", "Hip-Hop", "Blues",
                               "Metal", "Soundtrack", "Ambient", "Country", "-"};
inline const char *const kExts[] = {"mp3", "mp3", "mp3", "flac", "flac", "ogg", "m4a", "wav"};
inline const char *const kRates[] = {"128 kbps", "192 kbps", "256 kbps", "320 kbps", "1411 kbps", "0 kbps"};

// One playlist file as our store writes it: UTF-8, CR LF after every line.
inline std::string makePlaylist(int seed, int entries)
{
    std::mt19937 rng(uint32_t(seed) * 7919u + 1);
    auto pick = [&](auto &array) { return array[rng() % (sizeof array / sizeof array[0])]; };
    std::string out;
    out.reserve(size_t(entries) * 160);
    int left = 0, track = 0;
    std::string artist, album, year, genre, ext, rate, folder;
    for (int i = 0; i < entries; ++i) {
        if (left == 0) {
            left = 10 + int(rng() % 6);
            track = 0;
            artist = std::string(pick(kFirst)) + " " + pick(kSecond);
            album = std::string(pick(kWords)) + " " + pick(kWords) + " " + std::to_string(rng() % 100);
            year = std::to_string(1960 + rng() % 65);
            genre = pick(kGenres);
            ext = pick(kExts);
            rate = pick(kRates);
            folder = "/home/listener/Music/Collection/" + artist + "/" + year + " - " + album + "/";
        }
        --left;
        ++track;
        const std::string title = std::string(pick(kWords)) + " " + pick(kWords) + " " + pick(kWords);
        const std::string file = (track < 10 ? "0" : "") + std::to_string(track) + " - " + title + "." + ext;
        const int seconds = 90 + int(rng() % 400);
        char duration[16];
        std::snprintf(duration, sizeof duration, "%02d:%02d", seconds / 60, seconds % 60);
        for (const std::string &line : {title, std::to_string(i + 1), artist, album, std::to_string(track), year,
                                        std::string(duration), genre, rate, file, folder + file, ext}) {
            out += line;
            out += "\r\n";
        }
    }
    return out;
}

// `playlists` files of `entries` each in `dir`, named "Bench N.tvl", and the
// index listing them with the first selected. Returns the files' paths.
inline QStringList writePlaylistFolder(const QString &dir, int playlists, int entries, long *bytes = nullptr,
                                       int selected = 0)
{
    QDir().mkpath(dir);
    QStringList files;
    std::string index;
    long total = 0;
    for (int p = 0; p < playlists; ++p) {
        const std::string name = "Bench " + std::to_string(p + 1) + ".tvl";
        const std::string text = makePlaylist(p, entries);
        std::ofstream(dir.toStdString() + "/" + name, std::ios::binary) << text;
        files << dir + "/" + QString::fromStdString(name);
        index += name + "\r\n";
        total += long(text.size());
    }
    index += std::to_string(selected) + "\r\n";
    std::ofstream(dir.toStdString() + "/_indextvl", std::ios::binary) << index;
    if (bytes)
        *bytes = total;
    return files;
}

// The peer a loader is held against: a minimal C++ loop that reads each file
// and splits it into lines (std::string per line). Returns entries seen.
inline long splitIntoLines(const QStringList &files, std::vector<std::vector<std::string>> *keep)
{
    long lines = 0;
    for (const QString &f : files) {
        std::ifstream in(f.toStdString(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> &out = keep->emplace_back();
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                out.emplace_back(text, start, i - start);
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < text.size())
            out.emplace_back(text, start);
        lines += long(out.size());
    }
    return lines / 12;
}

} // namespace bench
