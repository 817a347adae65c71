// The main window in the window system: its smallest size, its keys and
// tooltips, files dropped on it or named on the command line, where its
// boxes stand, and the program without a display.
#include "tool_fixture.h"

#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include "support/files.h"
#include "support/png_texts.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "app/toolargs.h"
#include "toolkit/forms/qt_p.h"

using testsupport::Rgba;

namespace {

const TColor kFace = ColorToRGB(clBtnFace);

QWidget* Frame(TForm* form) { return form->Impl()->Widget->window(); }

// The box stands in the middle of the window (to a pixel).
void ExpectCentred(const TRect& window, const TRect& box) {
    EXPECT_NEAR(window.Left + window.Right, box.Left + box.Right, 2);
    EXPECT_NEAR(window.Top + window.Bottom, box.Top + box.Bottom, 2);
}

// Drags the files over the window's client point and drops them there, as
// the window system hands a drop from a file manager to the window.
bool DropFiles(const QStringList& urls, QPoint at) {
    QMimeData data;
    QList<QUrl> list;
    for (const QString& url : urls) list << QUrl(url);
    data.setUrls(list);
    QWindow* window = Frame(Form1)->windowHandle();
    QPoint inWindow = Form1->Impl()->Widget->mapTo(Frame(Form1), at);
    QDragEnterEvent enter(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(inWindow), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    Application->ProcessMessages();
    return drop.isAccepted();
}

const std::vector<std::vector<Rgba>> kPixels = {{{255, 0, 0, 255}, {0, 0, 255, 100}}};

}  // namespace

TEST_F(ToolTest, WindowShrinksNoFurtherThanItsCommandsNeed) {
    ShowMainWindow();
    const TControl* commands[] = {Form1->Image1, Form1->Label1, Form1->Label2, Form1->Label4, Form1->Label5};
    auto allReachable = [&] {
        for (const TControl* c : commands) {
            TRect r = c->BoundsRect();
            TRect onForm = Bounds(r.Left + Form1->Panel1->Left(), r.Top + Form1->Panel1->Top(), r.Width(), r.Height());
            if (!(IntersectRects(onForm, Form1->ClientRect()) == onForm)) return false;
        }
        return true;
    };
    // By the user, through the window system, and by the program.
    Frame(Form1)->resize(40, 30);
    Application->ProcessMessages();
    EXPECT_TRUE(allReachable()) << Form1->ClientWidth() << " x " << Form1->ClientHeight();
    EXPECT_LT(Form1->ClientWidth(), 792) << "it did shrink";
    EXPECT_LT(Form1->ClientHeight(), 573);
    Form1->SetBounds(Form1->Left(), Form1->Top(), 10, 10);
    EXPECT_TRUE(allReachable()) << Form1->ClientWidth() << " x " << Form1->ClientHeight();
    // And the commands still work there.
    Click(Form1->Label4);
    EXPECT_EQ(1u, Messages.size());
}

TEST_F(ToolTest, KeysRunTheFourCommandsAndTheLabelsTooltipsNameThem) {
    ShowMainWindow();
    const std::pair<TLabel*, const char*> hints[] = {{Form1->Label1, "Load PNG (Ctrl+O)"},
                                                     {Form1->Label2, "Make Mask (Ctrl+M)"},
                                                     {Form1->Label4, "Save Mask (Ctrl+S)"},
                                                     {Form1->Label5, "Clear (Ctrl+L)"}};
    QWidget* strip = Form1->Panel1->Impl()->Widget;
    for (const auto& [label, hint] : hints) {
        QPoint middle(label->Left() + label->Width() / 2, label->Top() + label->Height() / 2);
        QHelpEvent help(QEvent::ToolTip, middle, strip->mapToGlobal(middle));
        QApplication::sendEvent(strip, &help);
        EXPECT_EQ(hint, QToolTip::text().toStdString()) << label->Caption();
    }
    // The strip's empty part shows none.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 400), strip->mapToGlobal(QPoint(2, 400)));
    QApplication::sendEvent(strip, &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    QWidget* frame = Frame(Form1);
    Answer(WritePng("rgba.png", testsupport::RgbaPng(kPixels)));
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(1u, Dialogs.size());
    EXPECT_EQ(clRed, At(176, 0));
    QTest::keyClick(frame, Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(nullptr, Form1->im2->Picture()->Graphic());
    EXPECT_EQ(TColor(RGB(100, 100, 100)), At(489, 0));
    Answer(Dir.File("keys.bmp"));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::FileExists(Dir.File("keys.bmp")));
    QTest::keyClick(frame, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(kFace, At(176, 0)) << "cleared";
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ToolTest, DroppedPngLoadsLikeLoadPng) {
    ShowMainWindow();
    std::string png = WritePng("dropped.png", testsupport::RgbaPng(kPixels));
    EXPECT_TRUE(DropFiles({QUrl::fromLocalFile(QString::fromStdString(png)).toString()}, QPoint(600, 300)));
    EXPECT_EQ(clRed, At(176, 0));
    EXPECT_EQ(2, SourcePng->PixelWidth());
    EXPECT_EQ(Dir.Path(), Form1->op->InitialDir) << "the open dialog starts there";
    Click(Form1->Label2);
    Answer("");
    Click(Form1->Label4);
    EXPECT_EQ(Dir.File("dropped.mask.bmp"), Dialogs.back().FileName);

    // Onto the command strip too; of several files the first.
    std::string second = WritePng("second.png", testsupport::RgbaPng({{{0, 255, 0, 255}}}));
    EXPECT_TRUE(DropFiles({QUrl::fromLocalFile(QString::fromStdString(second)).toString(),
                           QUrl::fromLocalFile(QString::fromStdString(png)).toString()},
                          QPoint(70, 230)));
    EXPECT_EQ(clLime, At(176, 0));
    EXPECT_EQ(1, SourcePng->PixelWidth());

    // A file that is no PNG fails as it would after the dialog.
    std::string text = Dir.File("notes.png");
    testsupport::WriteFile(text, "no picture");
    EXPECT_TRUE(DropFiles({QUrl::fromLocalFile(QString::fromStdString(text)).toString()}, QPoint(600, 300)));
    EXPECT_EQ(std::vector<std::string>{testsupport::pngtext::InvalidFileHeader}, Errors);

    // What is not a local file is not taken.
    EXPECT_FALSE(DropFiles({"https://example.org/remote.png"}, QPoint(600, 300)));
    EXPECT_EQ(1u, Errors.size());
}

TEST_F(ToolTest, FileNamedAtStartLoadsOnceTheMessageLoopRuns) {
    std::string png = WritePng("start.png", testsupport::RgbaPng(kPixels));
    Form1->LoadPngAtStart(png);
    EXPECT_TRUE(SourcePng->IsEmpty()) << "not before the loop runs";
    ShowMainWindow();
    EXPECT_EQ(clRed, At(176, 0));
    EXPECT_EQ(Dir.Path(), Form1->op->InitialDir);
    EXPECT_EQ(png, Form1->op->FileName) << "selected when the dialog opens";
    // A file that cannot be read is reported in the box, over the window.
    Form1->LoadPngAtStart(Dir.File("missing.png"));
    Application->ProcessMessages();
    ASSERT_EQ(1u, Errors.size());
    EXPECT_EQ(0u, Errors[0].find("Cannot open file \"" + Dir.File("missing.png") + "\"")) << Errors[0];
    EXPECT_EQ(Frame(Form1)->frameGeometry().width(), Boxes[0].OwnerBounds.Width());
    ExpectCentred(Boxes[0].OwnerBounds, Boxes[0].Bounds);
}

TEST(ToolArguments, OneFileOrHelp) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string File;  // when the tool goes on
        int Status;
        bool Help;         // the help written to out
        std::string Err;   // the start of what goes to err
    };
    const Case cases[] = {
        {{}, "", -1, false, ""},
        {{"a.png"}, "a.png", -1, false, ""},
        {{"--", "-odd.png"}, "-odd.png", -1, false, ""},
        {{"-"}, "-", -1, false, ""},
        {{"--help"}, "", 0, true, ""},
        {{"a.png", "-h"}, "", 0, true, ""},
        {{"a.png", "b.png"}, "", 2, false, "alphamask: unexpected argument 'b.png'\nUsage: alphamask [FILE.png]\n"},
        {{"-x"}, "", 2, false, "alphamask: unexpected argument '-x'\nUsage: alphamask [FILE.png]\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        TToolArguments result = ParseToolArguments(c.Arguments, out, err);
        std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        if (c.Status < 0) {
            EXPECT_EQ(c.File, result.File) << shown;
        }
        EXPECT_EQ(c.Status, result.ExitStatus) << shown;
        EXPECT_EQ(c.Help, out.str().rfind("Usage: alphamask [FILE.png]\n", 0) == 0) << shown << ": " << out.str();
        EXPECT_EQ(0u, err.str().rfind(c.Err, 0)) << shown << ": " << err.str();
        if (c.Err.empty()) {
            EXPECT_EQ("", err.str()) << shown;
        }
    }
}

// Every box stands in the middle of the main window: also right after a
// dialog has closed, when no window of the program is active yet.
TEST_F(ToolTest, BoxesStandInTheMiddleOfTheMainWindow) {
    ShowMainWindow();
    Form1->SetBounds(30, 20, 420, 360);  // away from the middle of the screen
    Application->ProcessMessages();
    TOpenDialog::ExecuteHook = [this](TOpenDialog* dialog) {
        // A window of the program that was active goes away, as the file
        // dialog does.
        auto* stand_in = new QDialog;
        stand_in->show();
        stand_in->activateWindow();
        QApplication::processEvents();
        delete stand_in;
        Dialogs.push_back({dialog->IsSaveDialog(), "", "", "", ""});
        dialog->FileName = Answers.front();
        Answers.pop_front();
        return true;
    };
    std::string text = Dir.File("text.png");
    testsupport::WriteFile(text, "no picture");
    Answer(text);
    Click(Form1->Label1);   // an error box after a dialog
    Click(Form1->Label2);   // an error box without one
    Click(Form1->Label4);   // an information box
    ASSERT_EQ(3u, Boxes.size());
    QRect frame = Frame(Form1)->frameGeometry();
    TRect window = Bounds(frame.x(), frame.y(), frame.width(), frame.height());
    for (const TMessageBoxView& box : Boxes) {
        SCOPED_TRACE(box.Text);
        EXPECT_EQ(window, box.OwnerBounds);
        ExpectCentred(window, box.Bounds);
        EXPECT_EQ(Application->Title, box.Title);
    }
}

namespace {

// Runs the window program with the environment changes and returns its exit
// status; its standard error goes to err.
int RunTool(const std::string& environment, const std::string& arguments, std::string& err) {
    testsupport::TempDir dir;
    std::string errFile = dir.File("err");
    std::string command = "env " + environment + " '" + ALPHAMASK_EXE + "' " + arguments + " >/dev/null 2>'" + errFile + "'";
    int status = std::system(command.c_str());
    err = testsupport::ReadFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ToolProgram, WithoutADisplaySaysSoAndEndsWithStatusOne) {
    const char* const kNoDisplay = "-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY";
    const std::string kExpected =
        "alphamask needs a graphical display, and none could be opened.\n"
        "To make masks without one, use alphamask-batch FILE.png...\n";
    for (const std::string& environment : {std::string(kNoDisplay), std::string(kNoDisplay) + " DISPLAY=:4321"}) {
        std::string err;
        EXPECT_EQ(1, RunTool(environment, "", err)) << environment;
        EXPECT_EQ(kExpected, err) << environment;
    }
    // The help needs no display.
    std::string err;
    EXPECT_EQ(0, RunTool(kNoDisplay, "--help", err));
    EXPECT_EQ("", err);
    EXPECT_EQ(2, RunTool(kNoDisplay, "a.png b.png", err));
}
