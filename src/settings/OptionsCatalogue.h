#pragma once

#include <span>

namespace tavlo {

enum class OptionType { Bool, Int, String, Colour };

// Defaults that depend on the machine rather than on a literal.
enum class DefaultSource {
    Literal,          // `def` is the value
    ScreenCentreTop,  // screen height / 2 - 300
    ScreenCentreLeft, // screen width / 2 - 450
    ProgramFile,      // program folder + "/" + `def`
    DataFile,         // data folder + "/" + `def`
};

struct OptionSpec {
    const char *section;
    const char *key;
    OptionType type;
    const char *def;                    // default as it would be written to the file
    DefaultSource source = DefaultSource::Literal;
    // Another key that holds the same value (two keys feed one control): reads
    // come from it, and both are written.
    const char *aliasSection = nullptr;
    const char *aliasKey = nullptr;
};

// Every key of options.ini, in the order the file is written.
std::span<const OptionSpec> optionCatalogue();

// Colours are stored as the classic signed colour values: 0x00BBGGRR for
// plain colours, 0xFF0000nn (negative) for the system colour with index nn.
namespace syscolour {
inline constexpr int Window = int(0xFF000005);
inline constexpr int WindowText = int(0xFF000008);
inline constexpr int BtnFace = int(0xFF00000F);
inline constexpr int Light3D = int(0xFF000016);
inline constexpr int HotLight = int(0xFF00001A);
inline constexpr int GradientInactiveCaption = int(0xFF00001C);
} // namespace syscolour

} // namespace tavlo
