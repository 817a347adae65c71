// Pictures and the file-format registry, with a fake graphic class.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/temp_dir.h"
#include "toolkit/fake_graphic.h"
#include "toolkit/graphics.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Registered from a static initialiser, as graphic classes do: the registry
// must already work at that point, whatever the order of initialisation.
class TEarlyGraphic : public TFakeGraphic {
public:
    // The null ancestor on ClassInfo keeps this class a root in the registry's eyes, although the
    // C++ class derives from TFakeGraphic. Unregistering TFakeGraphic therefore leaves it
    // registered.
    TOOLKIT_CLASS_NAME(TEarlyGraphic)
    static const TGraphicClassInfo ClassInfo;
    TGraphicClass GraphicClass() const override { return &ClassInfo; }
};
const TGraphicClassInfo TEarlyGraphic::ClassInfo{
    "TEarlyGraphic", []() -> TGraphic* { return new TEarlyGraphic; }, nullptr};
// The comma operator runs the registration and then yields true, so initialising this constant is
// what registers the format, before main starts.
const bool earlyRegistered = (TPicture::RegisterFileFormat("early", "Early", &TEarlyGraphic::ClassInfo), true);

// Registers the two fake formats before each test and removes them afterwards, because the
// registry is shared by the whole process. The "early" entry is not part of this cycle: it is made
// once, so a test that removes it must put it back.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The extension is given in upper case on purpose: the filter tests expect it back as
        // "fke". The order matters too, since GraphicFilter is expected to list fke before fkd.
        TPicture::RegisterFileFormat("FKE", "Fake pictures", &TFakeGraphic::ClassInfo);
        TPicture::RegisterFileFormat("fkd", "Derived fakes", &TFakeDerived::ClassInfo);
    }
    // One call is enough, as removing a class also removes its descendants, here TFakeDerived.
    void TearDown() override { TPicture::UnregisterGraphicClass(&TFakeGraphic::ClassInfo); }

    // Gives null when the picture is empty or holds another kind of graphic. A TFakeDerived
    // passes, being a TFakeGraphic as well.
    static TFakeGraphic* Fake(TPicture& picture) { return dynamic_cast<TFakeGraphic*>(picture.Graphic()); }

    // GoogleTest builds a new fixture for each test, so tests may count on finding no files of
    // another test here.
    TempDir Dir;
};

// A persistent object that is neither a picture nor a graphic, so that TPicture::Assign has no way
// to take it. Its class name shows up in the expected message.
class TStranger : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TStranger)
};

}  // namespace

TEST(GraphicClassInfo, InheritsFromItselfAndItsAncestorsOnly) {
    EXPECT_TRUE(TFakeDerived::ClassInfo.InheritsFrom(&TFakeDerived::ClassInfo));
    EXPECT_TRUE(TFakeDerived::ClassInfo.InheritsFrom(&TFakeGraphic::ClassInfo));
    EXPECT_FALSE(TFakeGraphic::ClassInfo.InheritsFrom(&TFakeDerived::ClassInfo));
    EXPECT_FALSE(TFakeGraphic::ClassInfo.InheritsFrom(&TEarlyGraphic::ClassInfo));
}

// Registration used "FKE" and "fkd", the lookups use other spellings, so case must be ignored on
// both sides. An unknown or empty extension gives null, not an exception.
TEST_F(PictureTest, RegistryFindsExtensionsWithoutRegardToCase) {
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), &TFakeGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("FkE"), &TFakeGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("FKD"), &TFakeDerived::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("xyz"), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass(""), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass("early"), &TEarlyGraphic::ClassInfo);
    ASSERT_TRUE(earlyRegistered);
}

TEST_F(PictureTest, FilterListsTheClassAndItsDescendants) {
    // A single matching format gives just its own entry. With two, as below, an "All" entry comes
    // first that joins the masks with semicolons.
    EXPECT_EQ(TPicture::GraphicFilter(&TFakeDerived::ClassInfo), "Derived fakes (*.fkd)|*.fkd");
    EXPECT_EQ(TPicture::GraphicFilter(&TFakeGraphic::ClassInfo),
              "All (*.fke;*.fkd)|*.fke;*.fkd|Fake pictures (*.fke)|*.fke|Derived fakes (*.fkd)|*.fkd");
    EXPECT_EQ(TPicture::GraphicExtension(&TFakeGraphic::ClassInfo), "fke");
    EXPECT_EQ(TPicture::GraphicExtension(&TFakeDerived::ClassInfo), "fkd");
}

TEST_F(PictureTest, UnregisteringAClassRemovesItsDescendantsToo) {
    TPicture::UnregisterGraphicClass(&TFakeGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), nullptr);
    EXPECT_EQ(TPicture::FindGraphicClass("fkd"), nullptr);
    // With no format left for the class the filter is empty, without even an "All" entry.
    EXPECT_EQ(TPicture::GraphicFilter(&TFakeGraphic::ClassInfo), "");
    EXPECT_EQ(TPicture::FindGraphicClass("early"), &TEarlyGraphic::ClassInfo);
    // Looking up two extensions would miss an entry left under a third one, so the whole list is
    // walked. The extension is printed to name the culprit.
    for (const auto& format : TPicture::FileFormats())
        EXPECT_FALSE(format.GraphicClass->InheritsFrom(&TFakeGraphic::ClassInfo)) << format.Extension;
}

TEST_F(PictureTest, TheLatestRegistrationOfAnExtensionWinsUntilItIsRemoved) {
    // Now two classes claim "fke". The older entry is hidden, not overwritten, which is why it can
    // come back further down.
    TPicture::RegisterFileFormat("fke", "Early fakes", &TEarlyGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), &TEarlyGraphic::ClassInfo);
    TPicture::RegisterFileFormat("fke", "Fake pictures", &TFakeGraphic::ClassInfo);  // again: first once more
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), &TFakeGraphic::ClassInfo);
    // Removes the entry that was found first, so the one for TEarlyGraphic shows again.
    TPicture::UnregisterGraphicClass(&TFakeGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), &TEarlyGraphic::ClassInfo);
    // This drops both entries of the class, "fke" and "early".
    TPicture::UnregisterGraphicClass(&TEarlyGraphic::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("fke"), nullptr);
    // The static initialiser does not run a second time, so the entry is restored by hand for the
    // tests that look up "early".
    TPicture::RegisterFileFormat("early", "Early", &TEarlyGraphic::ClassInfo);
}

TEST_F(PictureTest, BitmapsAreKnownFromTheStart) {
    // SetUp registers no bitmap format; the entry comes from a static object in the bitmap's own
    // source file.
    EXPECT_EQ(TPicture::FindGraphicClass("BMP"), &TBitmap::ClassInfo);
    EXPECT_EQ(TPicture::GraphicFilter(&TBitmap::ClassInfo), "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(TPicture::GraphicExtension(&TBitmap::ClassInfo), "bmp");
    // Registering it again replaces the entry rather than doubling it.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", &TBitmap::ClassInfo);
    EXPECT_EQ(TPicture::GraphicFilter(&TBitmap::ClassInfo), "Bitmaps (*.bmp)|*.bmp");
}

TEST_F(PictureTest, BitmapGivesTheHeldBitmapOrReplacesTheGraphicByANewOne) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture*) { ++changes; };
    // Asking an empty picture for its bitmap creates one, and that counts as a change. The second
    // call below finds it and adds none, so the count stays at 1.
    TBitmap* bitmap = picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture.Graphic(), bitmap);
    EXPECT_EQ(picture.Bitmap(), bitmap);  // held already: the same one
    EXPECT_EQ(changes, 1);

    TFakeGraphic fake;
    fake.Content = "not a bitmap";
    // The picture keeps a copy, so the local fake stays with the test. Bitmap() then finds a
    // graphic of another class and puts a new, empty bitmap in its place; nothing of the fake's
    // content is carried over.
    picture.SetGraphic(&fake);
    TBitmap* replacement = picture.Bitmap();
    EXPECT_EQ(picture.Graphic(), replacement);
    EXPECT_TRUE(replacement->Empty());
}

TEST_F(PictureTest, LoadFromFilePicksTheClassByExtension) {
    // The mixed case makes the lookup prove itself on a real file name too.
    const std::string name = Dir.File("one.Fkd");
    WriteFile(name, "derived content");
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture*) { ++changes; };
    picture.LoadFromFile(name);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TFakeDerived");
    EXPECT_EQ(Fake(picture)->Content, "derived content");
    // "derived content" has 15 characters; the picture passes on the width of the graphic it
    // holds.
    EXPECT_EQ(picture.Width(), 15);
    // Creating the graphic, filling it and storing it are reported as one change.
    EXPECT_EQ(changes, 1);
}

TEST_F(PictureTest, UnknownExtensionsAreRejectedByName) {
    TPicture picture;
    // None of these files exists, so the extension has to be checked before the file is opened;
    // otherwise EFOpenError would come instead. In the last case the dot belongs to the folder and
    // must not count as an extension.
    const std::string cases[][2] = {
        {Dir.File("x.xyz"), "Unknown picture file extension (.xyz)"},
        {Dir.File("noextension"), "Unknown picture file extension (.)"},
        {Dir.File("folder.fke/noextension"), "Unknown picture file extension (.)"},
    };
    for (const auto& c : cases) {
        try {
            picture.LoadFromFile(c[0]);
            // ADD_FAILURE records the error and goes on, where FAIL would return and skip the
            // remaining cases.
            ADD_FAILURE() << c[0] << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), c[1]);
        }
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST_F(PictureTest, AFailedLoadKeepsTheGraphicHeldBefore) {
    WriteFile(Dir.File("good.fke"), "good");
    WriteFile(Dir.File("bad.fke"), "BAD data");
    TPicture picture;
    picture.LoadFromFile(Dir.File("good.fke"));
    TGraphic* before = picture.Graphic();
    // Here the file opens but its content is refused, while the next line fails at opening. Either
    // way the new graphic must not replace the old one before it is fully loaded.
    EXPECT_THROW(picture.LoadFromFile(Dir.File("bad.fke")), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(Dir.File("missing.fke")), EFOpenError);
    // Comparing pointers shows that the very same object is still held, not an equal one made
    // anew.
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(Fake(picture)->Content, "good");
}

TEST_F(PictureTest, SetGraphicStoresACopyOfTheSameClass) {
    TFakeDerived original;
    original.Content = "pixels";
    TPicture picture;
    picture.SetGraphic(&original);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_NE(picture.Graphic(), &original);
    // The copy has the class of the object passed in, not just that of the TGraphic pointer it
    // came through.
    EXPECT_EQ(picture.Graphic()->GraphicClass(), &TFakeDerived::ClassInfo);
    original.Content = "changed later";
    EXPECT_EQ(Fake(picture)->Content, "pixels");

    // The argument is the object the picture owns, so it must be copied before the old graphic is
    // freed.
    picture.SetGraphic(picture.Graphic());  // a copy of itself is harmless
    EXPECT_EQ(Fake(picture)->Content, "pixels");

    // Changes of the held graphic reach the picture's listener.
    int changes = 0;
    // Set only now, so the calls above are not counted. Assigning to the held graphic makes 1,
    // dropping it with a null makes 2.
    picture.OnChange = [&](TPicture*) { ++changes; };
    original.Content = "again";
    picture.Graphic()->Assign(&original);
    EXPECT_EQ(changes, 1);

    picture.SetGraphic(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(PictureTest, AssignFromPictureGraphicOrNothing) {
    TFakeGraphic graphic;
    graphic.Content = "abc";
    TPicture first, second;
    first.Assign(&graphic);
    EXPECT_EQ(Fake(first)->Content, "abc");
    EXPECT_NE(first.Graphic(), &graphic);

    second.Assign(&first);
    ASSERT_NE(second.Graphic(), nullptr);
    // Each picture owns its graphic, so assigning one picture to another must copy and not share.
    EXPECT_NE(second.Graphic(), first.Graphic());
    EXPECT_EQ(Fake(second)->Content, "abc");

    second.Assign(nullptr);
    EXPECT_EQ(second.Graphic(), nullptr);
    first.Assign(&second);  // an empty picture empties
    EXPECT_EQ(first.Graphic(), nullptr);

    TStranger stranger;
    try {
        // The source is refused with an error that names both classes.
        first.Assign(&stranger);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TStranger to a TPicture");
    }
}

TEST_F(PictureTest, SaveToFileWritesTheGraphicAndAnEmptyPictureNothing) {
    TPicture picture;
    // Saving an empty picture creates no file at all, not even an empty one. The check has to come
    // before the second save, which does leave a file.
    picture.SaveToFile(Dir.File("empty.fke"));
    EXPECT_TRUE(Dir.Entries().empty());

    TFakeGraphic graphic;
    graphic.Content = "saved";
    picture.SetGraphic(&graphic);
    picture.SaveToFile(Dir.File("out.fke"));
    EXPECT_EQ(ReadFile(Dir.File("out.fke")), "saved");
}

TEST_F(PictureTest, GraphicFilesGoThroughStreamsAndSaveAtomically) {
    const std::string name = Dir.File("g.fke");
    TFakeGraphic graphic;
    graphic.Content = "first";
    graphic.SaveToFile(name);
    graphic.Content = "second, failing";
    // Makes the save fail after data has been written, the moment at which a file written in place
    // would already be spoiled.
    graphic.FailAfterWriting = true;
    EXPECT_THROW(graphic.SaveToFile(name), EWriteError);
    // Only the target is left in the folder, so the failed save cleaned up after itself. That it
    // still holds "first" is checked below.
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"g.fke"});

    TFakeGraphic loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.Content, "first");
    // A path that names a directory fails like a file that can't be opened.
    EXPECT_THROW(loaded.LoadFromFile(Dir.Path()), EFOpenError);
}
