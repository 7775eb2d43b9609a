/*
 * Checks how APEv2 cover items turn into TagPicture values and back. apePictures keeps binary
 * items under a known cover key and splits each at its first zero byte into file name and image;
 * the MIME type comes from the image bytes and the type code from the key. apeCoverKey and
 * apeCoverValue build a stored item, and apeCoverPicture reads it back.
 */
#include "metadata/ApeTag.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

constexpr quint32 kBinary = 1u << 1;

// Builds a cover value: file name, a zero byte, then the image bytes.
QByteArray item(const char *fileName, const QByteArray &image)
{
    return QByteArray(fileName) + '\0' + image;
}

} // namespace

TEST(ApeTag, CoverItemsDecodeToPictures)
{
    const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg"), gif("GIF89a gif"), bmp("BM bmp"), png("\x89PNG\r\n\x1a\npng");
    ApeTag tag;
    tag.items = {
        {"Cover Art (Back)", item("b.jpg", jpeg), kBinary},
        {"Title", "x", 0},
        {"cover art (ARTIST)", item("", gif), kBinary},        // keys ignore letter case
        {"Cover Art (Front)", item("t.png", png), 0},          // a text item is no picture
        {"Cover Art (Front)", "no separator", kBinary},        // no file name before the image
        {"Cover Art (Front)", item("empty.png", {}), kBinary}, // no image
        {"Cover Art (Something)", item("s", bmp), kBinary},    // a name we do not know
        {"Cover Art", item("c.png", png), kBinary},            // not a cover key
        {"Notes", item("n.png", png), kBinary},
        {"Cover Art (Front)", item("f", "not an image"), kBinary},
    };
    // Pictures keep item order: Back gives type 4, ARTIST gives 8 and an unknown name in
    // parentheses gives 0. An empty file name gives no description, and unrecognised bytes give no
    // MIME type.
    EXPECT_EQ(apePictures(tag), (QList<TagPicture>{{jpeg, "image/jpeg", 4, "b.jpg"},
                                                   {gif, "image/gif", 8, {}},
                                                   {bmp, "image/bmp", 0, "s"},
                                                   {"not an image", {}, 3, "f"}}));
}

TEST(ApeTag, PicturesAreStoredUnderTheirKeys)
{
    EXPECT_EQ(apeCoverKey(3), "Cover Art (Front)");
    EXPECT_EQ(apeCoverKey(4), "Cover Art (Back)");
    EXPECT_EQ(apeCoverKey(8), "Cover Art (Other)");
    EXPECT_EQ(apeCoverKey(0), "Cover Art (Other)");
    const QByteArray png("\x89PNG\r\n\x1a\npng");
    // The file name is "cover" plus an extension taken from the MIME type, with none for an
    // unknown type, unless the picture carries a description.
    EXPECT_EQ(apeCoverValue({png, "image/png", 3, {}}), item("cover.png", png));
    EXPECT_EQ(apeCoverValue({png, "application/x-unknown", 3, {}}), item("cover", png));
    EXPECT_EQ(apeCoverValue({png, "image/png", 3, QStringLiteral("vorn ü.png")}),
              QStringLiteral("vorn ü.png").toUtf8() + '\0' + png);
    // What is stored reads back as the same picture.
    const TagPicture back{png, "image/png", 4, "b.png"};
    EXPECT_EQ(apeCoverPicture(apeCoverKey(back.type), apeCoverValue(back)), back);
}
