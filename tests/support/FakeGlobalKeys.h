#pragma once

#include "platform/GlobalKeys.h"

#include <utility>
#include <vector>

namespace tavlo::test {

// A desktop that gives keys away or refuses them, as a test says, and
// remembers what it was asked.
class FakeGlobalKeys final : public GlobalKeys {
public:
    bool accepts = true;
    std::vector<std::pair<int, QString>> grabbed;
    std::vector<int> released;
    int mediaGrabs = 0;
    int mediaReleases = 0;

    bool isAvailable() const override { return true; }
    bool grab(int row, const QString &keyText) override
    {
        grabbed.emplace_back(row, keyText);
        return accepts;
    }
    void release(int row) override { released.push_back(row); }
    int grabMediaKeys() override { return ++mediaGrabs, 7; }
    void releaseMediaKeys() override { ++mediaReleases; }
};

} // namespace tavlo::test
