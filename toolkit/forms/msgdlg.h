// Message boxes: a text, the icon of its kind and a row of buttons, shown
// modally over the window the user works in.
#pragma once

#include <functional>
#include <string>

#include "toolkit/graphics.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
typedef unsigned TMsgDlgButtons;  // TMsgDlgBtn values or-ed together
// The button that closed a box.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows a box titled with the application's title, modally, centred on the
// modal dialog that is up, else on the application's active window, or on
// its main form when none of its windows is active (as right after a file
// dialog has closed); returns the button
// pressed. Closing the box otherwise (Esc) gives Cancel, or No when there is
// no Cancel button. Without a window system the text goes to standard error
// and the answer is that of a closed box. Enter presses the default button
// when one is given (one of buttons), else one that Qt picks.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton = TMsgDlgBtn(0));
// An information box with an OK button.
void ShowMessage(const std::string& text);

// A box as it stands on the screen.
struct TMessageBoxView {
    std::string Title;
    std::string Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    TMsgDlgBtn DefaultButton;  // 0 when Qt picks it
    TRect Bounds;       // the box's frame
    TRect OwnerBounds;  // the frame of the window it is centred on; empty when it has none
};
// When set, each box (error boxes too, unless ErrorBoxHook takes them) is
// shown as usual and then answered by the hook instead of a user: the hook
// sees the box on the screen and returns the button to press (for tests).
extern std::function<TModalResult(const TMessageBoxView& box)> MessageBoxHook;
