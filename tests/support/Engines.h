#pragma once

#include "playback/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Tests written once and run on both engines take an EngineKind parameter.
namespace tavlo {

inline void PrintTo(EngineKind kind, std::ostream *os)
{
    *os << (kind == EngineKind::Audio ? "audio engine" : "Playercore");
}

namespace test {

inline std::string engineName(const ::testing::TestParamInfo<EngineKind> &info)
{
    return info.param == EngineKind::Audio ? "AudioEngine" : "Playercore";
}

} // namespace test
} // namespace tavlo
