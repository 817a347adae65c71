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

// Qt ends the process with abort() when its platform cannot start, such as
// when there is no display; its reasons come first as a few warnings. While
// the window system starts, its messages are held back: a fatal one ends
// the process with the application's own message and exit status 1, the
// others are passed on once the start has succeeded.
struct THeldMessage {
    QtMsgType Type;
    QString Text;
};
std::vector<THeldMessage>* HeldMessages = nullptr;
const std::string* NoDisplayText = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", NoDisplayText->c_str());
        fflush(stderr);
        _exit(1);
    }
    HeldMessages->push_back({type, text});
}

void StartWindowSystem(const std::string& noDisplayText) {
    // Qt keeps the argument count and vector for the process's life.
    static std::string name = ProgramName();
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    std::vector<THeldMessage> held;
    HeldMessages = &held;
    NoDisplayText = &noDisplayText;
    QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    HeldMessages = nullptr;
    NoDisplayText = nullptr;
    for (const THeldMessage& message : held) {
        switch (message.Type) {
            case QtDebugMsg: qDebug().noquote() << message.Text; break;
            case QtInfoMsg: qInfo().noquote() << message.Text; break;
            case QtCriticalMsg: qCritical().noquote() << message.Text; break;
            default: qWarning().noquote() << message.Text; break;
        }
    }
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize() {
    if (Initialized_) return;
    Initialized_ = true;
    if (Title.empty()) Title = ProgramName();
    if (NoDisplayMessage.empty()) NoDisplayMessage = ProgramName() + ": no graphical display to show windows on";
    if (QApplication::instance() == nullptr) StartWindowSystem(NoDisplayMessage);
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

void TApplication::Queue(std::function<void()> call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [call = std::move(call)] { Guarded(call); }, Qt::QueuedConnection);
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
