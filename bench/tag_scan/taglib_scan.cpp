// The TagLib peer of the tag-scan benchmark: walks a folder (subfolders
// included, in sorted order) and prints one tab-separated line for every file
// TagLib opens — title, artist, album, track, year, duration in seconds, genre,
// bitrate in kb/s, file name, path, extension and an "artist - title" caption —
// the same work per file as the player's scan mode: tags plus length and
// bitrate (average-accuracy audio properties).
//
//   taglib_scan FOLDER > lines.tsv
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A field must not break the line it sits in.
void appendField(std::string &line, const std::string &value)
{
    for (char c : value)
        line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    line += '\t';
}

std::string utf8(const TagLib::String &s)
{
    return s.to8Bit(true);
}

// False when the walk could not be completed.
bool filesBelow(const fs::path &root, std::vector<fs::path> &files)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    if (ec)
        std::fprintf(stderr, "taglib_scan: %s: %s\n", root.c_str(), ec.message().c_str());
    return !ec;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: taglib_scan FOLDER\n");
        return 2;
    }
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    std::vector<fs::path> files;
    const bool walked = filesBelow(argv[1], files);
    std::string line;
    for (const fs::path &path : files) {
        TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
        if (ref.isNull())
            continue;
        const TagLib::Tag *tag = ref.tag();
        const TagLib::AudioProperties *props = ref.audioProperties();
        const std::string title = tag ? utf8(tag->title()) : std::string();
        const std::string artist = tag ? utf8(tag->artist()) : std::string();
        const std::string stem = path.stem().string();
        std::string ext = path.extension().string();
        if (!ext.empty())
            ext.erase(0, 1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

        line.clear();
        appendField(line, title);
        appendField(line, artist);
        appendField(line, tag ? utf8(tag->album()) : std::string());
        appendField(line, tag && tag->track() ? std::to_string(tag->track()) : std::string());
        appendField(line, tag && tag->year() ? std::to_string(tag->year()) : std::string());
        appendField(line, props ? std::to_string(props->lengthInSeconds()) : std::string());
        appendField(line, tag ? utf8(tag->genre()) : std::string());
        appendField(line, props ? std::to_string(props->bitrate()) : std::string());
        appendField(line, path.filename().string());
        appendField(line, path.string());
        appendField(line, ext);
        appendField(line, title.empty() ? stem : artist.empty() ? title : artist + " - " + title);
        line.back() = '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 && walked ? 0 : 1;
}
