// The application object and the error box.
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDebug>

#include "toolkit/clipbrd.h"
#include "toolkit/forms/msgdlg.h"
#include "toolkit/forms/qt_p.h"

std::unique_ptr<TClipboardBackend> MakeQtClipboardBackend();

// Made on first use and never freed: forms may live until the process ends.
TApplication* Application = new TApplication;

std::function<void(const std::string&)> ErrorBoxHook;

namespace {

std::string ProgramName() {
#if defined(__GLIBC__)
    if (program_invocation_short_name && *program_invocation_short_name) return program_invocation_short_name;
#endif
    return "application";
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize() {
    if (Initialized_) return;
    Initialized_ = true;
    if (Title.empty()) Title = ProgramName();
    if (QApplication::instance() == nullptr) {
        // Qt keeps the argument count and vector for the process's life.
        static std::string name = ProgramName();
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    Clipboard()->SetBackend(MakeQtClipboardBackend());
}

void TApplication::AddForm(TForm* form) {
    if (MainForm_ == nullptr) MainForm_ = form;
    form->DoCreate();
}

void TApplication::Run() {
    if (MainForm_ && !Terminated_) {
        MainForm_->Show();
        QApplication::exec();
    }
    DestroyComponents();
}

void TApplication::Terminate() {
    Terminated_ = true;
    QCoreApplication::quit();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::HandleException() {
    std::string message;
    try {
        throw;
    } catch (const Exception& error) {
        message = error.message();
    } catch (const std::bad_alloc&) {
        message = SOutOfMemory;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowErrorBox(message);
}

// ---------------------------------------------------------------- error box
void ShowErrorBox(const std::string& message) {
    if (ErrorBoxHook) {
        ErrorBoxHook(message);
        return;
    }
    MessageDlg(message, mtError, mbOK);
}
