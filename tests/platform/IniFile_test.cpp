#include "platform/IniFile.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(IniFile, MissingFileGivesDefaults)
{
    IniFile ini(test::freshDir("ini") + "/none.ini");
    EXPECT_FALSE(ini.load());
    EXPECT_EQ(ini.readInteger("Positions", "Width", 900), 900);
    EXPECT_TRUE(ini.readBool("View", "StatusBar", true));
    EXPECT_EQ(ini.readString("Interface", "Language", "English.lng"), "English.lng");
}
