// File dialogs: filters, default extension, initial folder, preview, and
// the answer a test gives in place of a user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "support/files.h"
#include "support/rgb.h"
#include "support/small_pngs.h"
#include "support/temp_dir.h"
#include "toolkit/forms/dialogs.h"

TEST(DialogFilter, SplitsIntoDescriptionsAndMasks) {
    std::vector<TFilterEntry> entries =
        ParseFilter("All (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|Portable Network Graphics (*.png)|*.png");
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("All (*.bmp;*.png)", entries[0].Description);
    EXPECT_EQ((std::vector<std::string>{"*.bmp", "*.png"}), entries[0].Masks);
    EXPECT_EQ("Bitmaps (*.bmp)", entries[1].Description);
    EXPECT_EQ(std::vector<std::string>{"*.bmp"}, entries[1].Masks);
    EXPECT_EQ(std::vector<std::string>{"*.png"}, entries[2].Masks);
    EXPECT_TRUE(ParseFilter("").empty());
    EXPECT_TRUE(ParseFilter("Only a description").empty());
    EXPECT_EQ(1u, ParseFilter("Text|*.txt|Dangling").size());
}

TEST(DialogDefaultExtension, IsAddedOnlyToNamesWithoutOne) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/tmp/mask", "bmp", "/tmp/mask.bmp"},
        {"/tmp/mask.png", "bmp", "/tmp/mask.png"},
        {"/tmp/mask.BMP", "bmp", "/tmp/mask.BMP"},
        {"/tmp/dir.d/mask", "bmp", "/tmp/dir.d/mask.bmp"},
        {"/tmp/.hidden", "bmp", "/tmp/.hidden.bmp"},
        {"/tmp/mask.", "bmp", "/tmp/mask.bmp"},
        {"/tmp/mask", ".bmp", "/tmp/mask.bmp"},
        {"/tmp/mask", "", "/tmp/mask"},
    };
    for (const auto& [name, ext, expected] : cases) EXPECT_EQ(expected, AddDefaultExtension(name, ext)) << name;
}

TEST(DialogInitialDir, MissingFolderGivesTheHomeFolder) {
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = "C:";
    const char* home = std::getenv("HOME");
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(home, dialog.EffectiveInitialDir());
    testsupport::TempDir dir;
    dialog.InitialDir = dir.Path();
    EXPECT_EQ(dir.Path(), dialog.EffectiveInitialDir());
    dialog.InitialDir = "";
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ(cwd, dialog.EffectiveInitialDir());
}

TEST(DialogExecute, AnswerFromTheHook) {
    TSavePictureDialog dialog(nullptr);
    dialog.DefaultExt = "bmp";
    dialog.FileName = "before";
    TOpenDialog::ExecuteHook = [](TOpenDialog* d) {
        d->FileName = "/tmp/typed";
        return true;
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ("/tmp/typed.bmp", dialog.FileName);
    TOpenDialog::ExecuteHook = [](TOpenDialog* d) {
        d->FileName = "/tmp/changed-then-cancelled";
        return false;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ("/tmp/typed.bmp", dialog.FileName) << "a cancel leaves the name as it was";
    TOpenDialog::ExecuteHook = nullptr;
}

TEST(DialogExecute, PictureDialogsOfferEveryRegisteredFormat) {
    TOpenPictureDialog dialog(nullptr);
    for (const char* entry : {"Portable Network Graphics (*.png)|*.png", "Bitmaps (*.bmp)|*.bmp",
                              "JPEG Image File (*.jpg)|*.jpg"})
        EXPECT_NE(std::string::npos, dialog.Filter.find(entry)) << dialog.Filter;
    EXPECT_TRUE(dialog.HasPreview());
    EXPECT_FALSE(dialog.IsSaveDialog());
    EXPECT_TRUE(TSavePictureDialog(nullptr).IsSaveDialog());
}

TEST(DialogPreview, PictureFilesAreDrawnThroughTheirFormat) {
    testsupport::TempDir dir;
    std::string png = dir.File("half.png");
    testsupport::WriteBytes(png, testsupport::RgbaPng({{{255, 0, 0, 255}, {0, 0, 255, 128}}}));
    std::unique_ptr<TBitmap> preview = LoadPreviewBitmap(png, clWhite);
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(2, preview->Width());
    EXPECT_EQ(1, preview->Height());
    const auto* row = static_cast<const uint8_t*>(preview->ScanLine(0));
    EXPECT_EQ(0, row[0]);  // opaque red: blue, green, red
    EXPECT_EQ(255, row[2]);
    EXPECT_EQ(testsupport::Blend(255, 255, 128), row[4]) << "blue half blended over the background";
    EXPECT_EQ(testsupport::Blend(0, 255, 128), row[6]);

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    bitmap.SaveToFile(dir.File("white.bmp"));
    preview = LoadPreviewBitmap(dir.File("white.bmp"), clBlack);
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(3, preview->Width());
}

TEST(DialogPreview, FilesThatDoNotLoadShowNothing) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("broken.png"), "not really a png");
    testsupport::WriteFile(dir.File("notes.txt"), "text");
    for (const std::string& name : {dir.File("broken.png"), dir.File("notes.txt"), dir.File("missing.png"), dir.Path()})
        EXPECT_EQ(nullptr, LoadPreviewBitmap(name, clWhite)) << name;
    // A picture larger than allowed is not drawn either.
    testsupport::WriteBytes(dir.File("big.png"), testsupport::RgbPng(50, 50, 1, 2, 3));
    EXPECT_EQ(nullptr, LoadPreviewBitmap(dir.File("big.png"), clWhite, 100));
    EXPECT_NE(nullptr, LoadPreviewBitmap(dir.File("big.png"), clWhite, 2500));
}
