// Forms and the application object; includes every control of the toolkit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/forms/controls.h"
#include "toolkit/forms/extctrls.h"
#include "toolkit/forms/stdctrls.h"

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
typedef unsigned TBorderIcons;

struct TFormImpl;

// The smallest size a form may take (its Width and Height, any border of its
// own included); 0 sets no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
};

// A top-level window. Left and Top place its frame on the screen; the client
// area has the size given by SetClientSize. A form of BorderStyle bsNone has
// no caption bar; BorderWidth gives it a raised frame of that many pixels
// around the client area. A form starts hidden.
//
// The form's Canvas draws straight onto the window's surface: what is drawn
// stays until the area is rendered again (Invalidate, or a control's repaint
// over it).
class TForm : public TWinControl {
public:
    TOOLKIT_CLASS_NAME(TForm)
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void SetBounds(int left, int top, int width, int height) override;
    void SetClientSize(int width, int height);
    int ClientWidth() const override { return ClientWidth_; }
    int ClientHeight() const override { return ClientHeight_; }
    void SetCaption(const std::string& caption) override;

    TFormBorderStyle BorderStyle() const { return BorderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    int BorderWidth() const { return BorderWidth_; }
    void SetBorderWidth(int width);
    TBorderIcons BorderIcons() const { return BorderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    // Kept to by SetBounds and by the window system when the user resizes.
    const TSizeConstraints& Constraints() const { return Constraints_; }
    void SetConstraints(const TSizeConstraints& constraints);
    // Forms never scroll here; the setting is kept for the form designer's sake.
    bool AutoScroll() const { return AutoScroll_; }
    void SetAutoScroll(bool value) { AutoScroll_ = value; }

    // Showing a form (even one already shown) also brings it to the front.
    void SetVisible(bool visible) override;
    void BringToFront();

    TCanvas* Canvas();
    // The window icon; any graphic.
    TPicture* Icon();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // Local files dropped onto the form (from a file manager): their names,
    // in the order given; it runs from the message loop once the drop is
    // over. The form takes drops of local files while it is set.
    std::function<void(TObject* sender, const std::vector<std::string>& files)> OnDropFiles;

    // Runs the handler (the form as sender) when the keys are pressed while
    // the form is the active window. Keys are written as in menus: "Ctrl+O",
    // "Ctrl+Shift+S", "F5"; keys that cannot be read make no shortcut.
    void AddShortCut(const std::string& keys, TNotifyEvent handler);
    // Fire OnCreate and OnDestroy, each once: the application calls DoCreate
    // when it has made the form, BeforeDestruction calls DoDestroy.
    void DoCreate();
    void DoDestroy();
    void BeforeDestruction() override { DoDestroy(); }

    TFormImpl* FormImpl() const { return FormImpl_; }

protected:
    void BoundsChanged(const TRect& old) override;
    void VisibleChanged() override;

private:
    TFormImpl* FormImpl_;
    int ClientWidth_ = 0;
    int ClientHeight_ = 0;
    TFormBorderStyle BorderStyle_ = bsSizeable;
    int BorderWidth_ = 0;
    TBorderIcons BorderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TSizeConstraints Constraints_;
    bool AutoScroll_ = true;
    bool Created_ = false;
    bool Destroyed_ = false;
    void ApplyFrame();
    friend struct TFormImpl;
};

// The application: the window system's start, its forms and message loop.
class TApplication : public TComponent {
public:
    TOOLKIT_CLASS_NAME(TApplication)
    TApplication();
    ~TApplication() override;

    // Starts the window system (once; later calls do nothing) and plugs the
    // system clipboard into the toolkit's clipboard. When the window system
    // cannot start (no display), writes NoDisplayMessage and a line break to
    // standard error and ends the process with exit status 1.
    void Initialize();
    // The program's name and ": no graphical display to show windows on"
    // unless set before Initialize.
    std::string NoDisplayMessage;

    // Runs the call from the message loop, once, after the events already
    // waiting (such as the showing of the main form by Run); an error that
    // leaves it goes to the error box. Needs Initialize first.
    void Queue(std::function<void()> call);

    // Makes a form owned by the application: the reference is set, then the
    // form's OnCreate fires. The first form made is the main form.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        AddForm(reference);
    }
    TForm* MainForm() const { return MainForm_; }

    // Shows the main form and runs the message loop until the main form is
    // closed or Terminate is called; then frees the forms (their OnDestroy
    // fires), the last made first.
    void Run();
    void Terminate();
    bool Terminated() const { return Terminated_; }
    // Handles the events that are waiting, then returns.
    void ProcessMessages();

    // Called inside a catch block: shows the caught error's message in the
    // error box. Errors leaving event handlers end here, so the window stays
    // usable.
    void HandleException();

    // The error box's title; the program's name unless set.
    std::string Title;

private:
    friend class TForm;
    TForm* MainForm_ = nullptr;
    bool Terminated_ = false;
    bool Initialized_ = false;
    void AddForm(TForm* form);
};

extern TApplication* Application;

// Shows the toolkit's error box: MessageDlg with the text, the error icon
// and an OK button. When ErrorBoxHook is set, it gets the text instead and
// nothing is shown (for tests).
void ShowErrorBox(const std::string& message);
extern std::function<void(const std::string& message)> ErrorBoxHook;
