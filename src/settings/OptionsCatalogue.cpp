#include "OptionsCatalogue.h"

namespace tavlo {

namespace {
constexpr OptionSpec kCatalogue[] = {
    {"Playlist", "Autosave", OptionType::Bool, "1"},
};
} // namespace

std::span<const OptionSpec> optionCatalogue()
{
    return kCatalogue;
}

} // namespace tavlo
