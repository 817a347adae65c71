// The file dialogs as a user meets them, on Qt's own file dialog: the
// preview of the picture selected, typed or selected at the start, loaded
// beside the dialog; the question before a file is replaced.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/files.h"
#include "support/png_builder.h"
#include "support/small_pngs.h"
#include "support/app_support.h"
#include "support/temp_dir.h"
#include "toolkit/forms/dialogs.h"
#include "toolkit/forms/msgdlg.h"

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartApplication();
        TOpenDialog::ExecuteHook = nullptr;
        testsupport::WriteBytes(Dir.File("small.png"), testsupport::RgbaPng({{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}},
                                                                     {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}}}));
        testsupport::WriteBytes(Dir.File("other.png"), testsupport::RgbPng(5, 4, 200, 100, 0));
    }
    void TearDown() override { MessageBoxHook = nullptr; }

    // Executes the dialog; once it is up, play acts as the user on Qt's
    // dialog. The dialog is cancelled afterwards if play left it open.
    bool Run(TOpenDialog& dialog, const std::function<void(QFileDialog*)>& play) {
        QTimer::singleShot(0, [&play] {
            QFileDialog* window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) window = d;
            if (window == nullptr) {
                ADD_FAILURE() << "no file dialog shown";
                return;
            }
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            play(window);
            if (window->isVisible()) window->reject();
        });
        return dialog.Execute();
    }

    static QString PreviewSize(QFileDialog* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("previewSize"));
        return label ? label->text() : QStringLiteral("no preview panel");
    }
    static bool PreviewPictureShown(QFileDialog* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("previewPicture"));
        return label && !label->pixmap().isNull();
    }
    static bool WaitForPreview(QFileDialog* window, const QString& size) {
        return QTest::qWaitFor([&] { return PreviewSize(window) == size; }, 20000);
    }
    // Types the text over the name, key by key.
    static void Type(QFileDialog* window, const QString& text) {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Clicks the file's entry in the dialog's list (once the list has it).
    static void ClickInList(QFileDialog* window, const QString& name) {
        auto* view = window->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(nullptr, view);
        QModelIndex entry;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                QModelIndex index = model->index(row, 0, view->rootIndex());
                if (index.data().toString() == name) entry = index;
            }
            return entry.isValid();
        }, 20000)) << name.toStdString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(entry).center());
    }
    static void PressAccept(QFileDialog* window) {
        auto* box = window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* button = box->button(window->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                         : QDialogButtonBox::Open);
        button->click();
    }

    testsupport::TempDir Dir;
};

}  // namespace

TEST_F(FileDialogTest, PreviewFollowsTypedNamesAndIsLoadedBesideTheDialog) {
    TOpenPictureDialog dialog(nullptr);
    dialog.InitialDir = Dir.Path();
    Run(dialog, [&](QFileDialog* window) {
        EXPECT_EQ("", PreviewSize(window));
        Type(window, "small.png");
        // Nothing is loaded while the dialog waits: the result comes later.
        EXPECT_EQ("", PreviewSize(window));
        EXPECT_TRUE(WaitForPreview(window, "(3 x 2)")) << PreviewSize(window).toStdString();
        EXPECT_TRUE(PreviewPictureShown(window));
        Type(window, QString::fromStdString(Dir.File("other.png")));  // a full name
        EXPECT_TRUE(WaitForPreview(window, "(5 x 4)")) << PreviewSize(window).toStdString();
        Type(window, "nothing.png");
        EXPECT_EQ("", PreviewSize(window));
        EXPECT_FALSE(PreviewPictureShown(window));
    });
}

TEST_F(FileDialogTest, PreviewShowsTheFileSelectedWhenTheDialogOpens) {
    TOpenPictureDialog dialog(nullptr);
    dialog.InitialDir = Dir.Path();
    dialog.FileName = Dir.File("other.png");
    Run(dialog, [&](QFileDialog* window) {
        EXPECT_TRUE(WaitForPreview(window, "(5 x 4)")) << PreviewSize(window).toStdString();
        // And it follows the list.
        ClickInList(window, "small.png");
        EXPECT_TRUE(WaitForPreview(window, "(3 x 2)")) << PreviewSize(window).toStdString();
    });
}

// A large picture asked for first and then left for another: the later one
// is shown, and closing the dialog while one loads is safe.
TEST_F(FileDialogTest, TheLatestFileWinsAndClosingWhileLoadingIsSafe) {
    std::vector<testsupport::Bytes> rows(1200, testsupport::Bytes(1600 * 3));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t i = 0; i < rows[y].size(); ++i) rows[y][i] = uint8_t(i * 7 + y * 13);
    testsupport::Bytes raw = testsupport::FilterNoneRows(rows);
    testsupport::WriteBytes(Dir.File("large.png"), testsupport::PngBuilder()
                                                   .Ihdr(1600, 1200, 8, 2)
                                                   .ImageData(raw, std::vector<size_t>(200, 8192), 1)
                                                   .Iend()
                                                   .Build());
    TOpenPictureDialog dialog(nullptr);
    dialog.InitialDir = Dir.Path();
    Run(dialog, [&](QFileDialog* window) {
        Type(window, "large.png");
        Type(window, "small.png");
        EXPECT_TRUE(WaitForPreview(window, "(3 x 2)")) << PreviewSize(window).toStdString();
        Type(window, "large.png");
        EXPECT_TRUE(WaitForPreview(window, "(1600 x 1200)")) << PreviewSize(window).toStdString();
        // Left for a name that is no file: the large one must not come back.
        Type(window, "small.png");
        Type(window, "large.png");
        Type(window, "nothing");
        QTest::qWait(300);
        EXPECT_EQ("", PreviewSize(window));
        Type(window, "large.png");  // and closed while it loads
    });
    QTest::qWait(50);  // whatever the closed dialog's worker had posted
    // Opened again, it shows the file selected.
    dialog.FileName = Dir.File("small.png");
    Run(dialog, [&](QFileDialog* window) { EXPECT_TRUE(WaitForPreview(window, "(3 x 2)")); });
}

TEST_F(FileDialogTest, SaveDialogAsksBeforeReplacingAFileAndNoKeepsItOpen) {
    testsupport::WriteFile(Dir.File("victim.png"), "the user's own picture");
    std::vector<TMessageBoxView> boxes;
    std::vector<TModalResult> replies = {mrNo, mrYes};
    MessageBoxHook = [&](const TMessageBoxView& box) {
        boxes.push_back(box);
        TModalResult reply = boxes.size() <= replies.size() ? replies[boxes.size() - 1] : mrCancel;
        return reply;
    };
    TSavePictureDialog dialog(nullptr);
    dialog.InitialDir = Dir.Path();
    dialog.DefaultExt = "bmp";
    dialog.Filter = "Bitmaps (*.bmp)|*.bmp";
    dialog.Options |= ofOverwritePrompt;
    bool chosen = Run(dialog, [&](QFileDialog* window) {
        Type(window, "victim.png");
        PressAccept(window);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("victim.png already exists.\nDo you want to replace it?", boxes[0].Text);
        QRect frame = window->frameGeometry();
        EXPECT_EQ(Bounds(frame.x(), frame.y(), frame.width(), frame.height()), boxes[0].OwnerBounds)
            << "over the dialog";
        EXPECT_TRUE(window->isVisible()) << "No: back in the dialog";
        PressAccept(window);  // Yes
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Dir.File("victim.png"), dialog.FileName);
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ("the user's own picture", testsupport::ReadFile(Dir.File("victim.png"))) << "the dialog writes nothing";

    // A new name (with the default extension added) is not asked about.
    chosen = Run(dialog, [&](QFileDialog* window) {
        Type(window, "fresh");
        PressAccept(window);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Dir.File("fresh.bmp"), dialog.FileName);
    EXPECT_EQ(2u, boxes.size());
    // The default extension counts: "victim" stands for victim.bmp.
    testsupport::WriteFile(Dir.File("victim.bmp"), "old mask");
    replies = {mrNo, mrNo, mrNo};
    chosen = Run(dialog, [&](QFileDialog* window) {
        Type(window, "victim");
        PressAccept(window);
    });
    EXPECT_FALSE(chosen);
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("victim.bmp already exists.\nDo you want to replace it?", boxes[2].Text);
}
