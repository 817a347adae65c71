// The tool's two windows made as at start-up, with the file dialogs and the
// message boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "support/app_support.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "toolkit/forms/msgdlg.h"

class ToolTest : public ::testing::Test {
protected:
    // What a dialog showed when it was asked.
    struct DialogSeen {
        bool Save;
        std::string Filter;
        std::string InitialDir;
        std::string DefaultExt;
        std::string FileName;
    };

    void SetUp() override {
        testsupport::StartApplication();
        // The boxes are shown and answered: error boxes with OK, others as
        // the test said beforehand (OK when it said nothing).
        MessageBoxHook = [this](const TMessageBoxView& box) {
            Boxes.push_back(box);
            if (box.Type == mtError) Errors.push_back(box.Text);
            if (box.Type == mtInformation) Messages.push_back(box.Text);
            if (BoxAnswers.empty()) {
                if (box.Buttons != mbOK) ADD_FAILURE() << "a question nobody answers: " << box.Text;
                return mrOk;
            }
            TModalResult answer = BoxAnswers.front();
            BoxAnswers.pop_front();
            return answer;
        };
        TOpenDialog::ExecuteHook = [this](TOpenDialog* dialog) {
            Dialogs.push_back({dialog->IsSaveDialog(), dialog->Filter, dialog->InitialDir, dialog->DefaultExt,
                               dialog->FileName});
            if (Answers.empty()) {
                ADD_FAILURE() << "a dialog nobody answers";
                return false;
            }
            std::string answer = Answers.front();
            Answers.pop_front();
            if (answer.empty()) return false;  // cancelled
            dialog->FileName = answer;
            return true;
        };
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    }

    void TearDown() override {
        FreeAndNil(Form2);
        FreeAndNil(Form1);
        TOpenDialog::ExecuteHook = nullptr;
        MessageBoxHook = nullptr;
        EXPECT_TRUE(Answers.empty()) << "answers left over";
        EXPECT_TRUE(BoxAnswers.empty()) << "box answers left over";
    }

    // Shows the main window as Run does, active.
    void ShowMainWindow() {
        Form1->Show();
        Application->ProcessMessages();
    }
    // Clicks a control of the main window in its middle, as a user does.
    void Click(TControl* control) { control->SendClick(control->Width() / 2, control->Height() / 2); }
    // The next dialog is answered with the file; "" cancels it.
    void Answer(const std::string& fileName) { Answers.push_back(fileName); }
    // The next question box is answered with the button.
    void AnswerBox(TModalResult button) { BoxAnswers.push_back(button); }
    // The window's surface at a client point.
    TColor At(int x, int y) { return Form1->Canvas()->Pixel(x, y); }

    std::string WritePng(const std::string& name, const testsupport::Bytes& bytes) {
        std::string path = Dir.File(name);
        testsupport::WriteBytes(path, bytes);
        return path;
    }

    testsupport::TempDir Dir;
    std::deque<std::string> Answers;
    std::deque<TModalResult> BoxAnswers;
    std::vector<DialogSeen> Dialogs;
    std::vector<TMessageBoxView> Boxes;
    std::vector<std::string> Errors;    // texts of the error boxes
    std::vector<std::string> Messages;  // texts of the information boxes
};
