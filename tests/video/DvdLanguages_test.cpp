/*
 * Tests that the DVD language lists on the settings page and the code table in dvd:: stay aligned
 * entry for entry, and how preferred languages are merged. Each language row of the page's DVD
 * section must have exactly languageCount() choices. Sampled names must map to their expected
 * codes, including regional variants collapsing to the base code and entries with no code, and
 * indices outside the table give an empty code.
 */
#include "settings/OptionKeys.h"
#include "settings/SettingsPages.h"
#include "video/DvdLanguages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavlo;

// The codes follow the DVD page's lists entry for entry.
TEST(DvdLanguages, EveryEntryOfThePageListsHasItsCode)
{
    int lists = 0;
    for (const SettingRow &row : pages::Dvd.rows) {
        // Rows outside the DVD section are skipped, as is the DvdResume row. Every remaining row
        // is a language list.
        if (std::strcmp(row.key.section, "DVD") != 0 || std::strcmp(row.key.key, "DvdResume") == 0)
            continue;
        ++lists;
        ASSERT_EQ(int(row.choices.size()), dvd::languageCount()) << row.objectName;
        const struct {
            const char *name;
            const char *code;
        } cases[] = {{"Default", ""},           {"English (United States)", "en"}, {"German (Austria)", "de"},
                     {"Hebrew", "iw"},          {"Indonesian", "in"},              {"Norwegian (Nynorsk)", "no"},
                     {"Chinese (Macau SAR)", "zh"}, {"Konkani", ""},                {"Vietnamese", "vi"}};
        // Each sample name's index is found from the row itself, so the code lookup is tested by
        // page position, not by a copied number. "Default" and "Konkani" map to an empty code.
        for (const auto &c : cases) {
            int index = -1;
            for (size_t i = 0; i < row.choices.size(); ++i)
                if (std::strcmp(row.choices[i], c.name) == 0)
                    index = int(i);
            ASSERT_GE(index, 0) << c.name;
            EXPECT_EQ(dvd::languageCode(index), QString::fromLatin1(c.code)) << c.name;
        }
    }
    // Exactly three rows must have passed the filter.
    EXPECT_EQ(lists, 3) << "menu, audio and subtitles";
    // Both just below and just past the table give an empty code.
    EXPECT_EQ(dvd::languageCode(-1), QString());
    EXPECT_EQ(dvd::languageCode(dvd::languageCount()), QString());
}

TEST(DvdLanguages, ThePreferencesComeAudioFirstEachOnceWithoutDefault)
{
    const int english = 38, german = 63, french = 55; // as the page lists them
    // Codes come back in argument order. A repeated index appears once, and index 0 ("Default",
    // empty code) adds nothing, so three zeros give an empty list.
    EXPECT_EQ(dvd::preferredLanguages(german, english, french), (QStringList{"de", "en", "fr"}));
    EXPECT_EQ(dvd::preferredLanguages(english, english, 0), QStringList{"en"});
    EXPECT_EQ(dvd::preferredLanguages(0, 0, 0), QStringList{});
}
