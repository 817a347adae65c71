// Message boxes on Qt's QMessageBox.
#include "toolkit/forms/msgdlg.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "toolkit/forms/qt_p.h"

std::function<TModalResult(const TMessageBoxView&)> MessageBoxHook;

namespace {

struct TButtonKind {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard;
    TModalResult Result;
};
constexpr TButtonKind ButtonKinds[] = {{mbOK, QMessageBox::Ok, mrOk},
                                    {mbCancel, QMessageBox::Cancel, mrCancel},
                                    {mbYes, QMessageBox::Yes, mrYes},
                                    {mbNo, QMessageBox::No, mrNo}};

// The answer of a box closed without one of its buttons.
TModalResult ClosedAnswer(TMsgDlgButtons buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning: return QMessageBox::Warning;
        case mtError: return QMessageBox::Critical;
        case mtConfirmation: return QMessageBox::Question;
        default: return QMessageBox::Information;
    }
}

// The window a box is centred on: a modal dialog that is up (the box is
// its question), else the active window. Right after a dialog has closed no
// window of the application is active until the window manager says so; the
// main form stands in for it then, rather than the middle of the screen.
QWidget* BoxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible()) return active;
    TForm* main = Application->MainForm();
    if (main != nullptr && main->Visible()) return main->Impl()->Widget->window();
    return nullptr;
}

TRect ToRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

// The box as the hook sees it, read back from the box itself.
TMessageBoxView ViewOf(const QMessageBox& box, TMsgDlgType type, QWidget* owner) {
    TMessageBoxView view{box.windowTitle().toStdString(), box.text().toStdString(), type, 0, TMsgDlgBtn(0),
                         ToRect(box.frameGeometry()), owner ? ToRect(owner->frameGeometry()) : TRect{}};
    for (const TButtonKind& kind : ButtonKinds) {
        QAbstractButton* button = box.button(kind.Standard);
        if (button == nullptr) continue;
        view.Buttons |= kind.Button;
        if (button == box.defaultButton()) view.DefaultButton = kind.Button;
    }
    return view;
}

}  // namespace

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton) {
    if ((buttons & (mbOK | mbCancel | mbYes | mbNo)) == 0) buttons = mbOK;
    QString text = QString::fromStdString(message);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (QApplication::instance() == nullptr) {
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return ClosedAnswer(buttons);
    }
    QWidget* owner = BoxOwner();
    QMessageBox box(IconOf(type), QString::fromStdString(Application->Title), text, QMessageBox::NoButton, owner);
    for (const TButtonKind& kind : ButtonKinds) {
        if (!(buttons & kind.Button)) continue;
        QPushButton* button = box.addButton(kind.Standard);
        if (kind.Button == defaultButton) box.setDefaultButton(button);
    }
    if (MessageBoxHook) {
        // Runs once the box is up, inside its modal loop.
        QTimer::singleShot(0, &box, [&box, type, owner] {
            TModalResult answer = MessageBoxHook(ViewOf(box, type, owner));
            for (const TButtonKind& kind : ButtonKinds)
                if (kind.Result == answer && box.button(kind.Standard) != nullptr) {
                    box.button(kind.Standard)->click();
                    return;
                }
            box.done(-1);  // closed without a button
        });
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const TButtonKind& kind : ButtonKinds)
        if (clicked != nullptr && clicked == box.button(kind.Standard)) return kind.Result;
    return ClosedAnswer(buttons);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtInformation, mbOK); }
