// Components and controls: the base of every window element.
//
// A windowed control (TWinControl) is a window of its own with a drawing
// surface: a 32-bit DIB section in a memory device context that the window
// shows. Drawing on it is not remembered anywhere else, so when the control
// is invalidated its background and its graphic controls are rendered again,
// wiping out whatever was drawn there. A graphic control (TGraphicControl)
// has no window: its parent renders it into the parent's surface and routes
// mouse clicks to it by position.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/graphics.h"

typedef std::function<void(TObject* sender)> TNotifyEvent;

// ---------------------------------------------------------------- component
// An object with an owner: the owner frees the components it owns when it is
// freed itself (the last one first).
class TComponent : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TComponent)
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return Owner_; }
    const std::string& Name() const { return Name_; }
    void SetName(const std::string& name) { Name_ = name; }
    int ComponentCount() const { return static_cast<int>(Components_.size()); }
    TComponent* Components(int index) const { return Components_.at(static_cast<size_t>(index)); }
    TComponent* FindComponent(const std::string& name) const;

    // Runs before the owner (or FreeAndNil) deletes the component; a form
    // fires its OnDestroy here, while the derived object is still whole.
    virtual void BeforeDestruction() {}

protected:
    // Frees every owned component, the last one first.
    void DestroyComponents();

private:
    TComponent* Owner_;
    std::string Name_;
    std::vector<TComponent*> Components_;
};

// Frees a component as its owner would (BeforeDestruction, then delete) and
// clears the pointer.
template <class T>
void FreeAndNil(T*& component) {
    T* doomed = component;
    component = nullptr;
    if (doomed != nullptr) {
        doomed->BeforeDestruction();
        delete doomed;
    }
}

// ---------------------------------------------------------------- font
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
typedef unsigned TFontStyles;  // TFontStyle values or-ed together

// A font description. Height is in pixels: negative for the character height
// (the em size), as the form designer stores it; positive for the cell height.
class TFont : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TFont)
    void Assign(TPersistent* source) override;

    const std::string& Name() const { return Name_; }
    int Height() const { return Height_; }
    TColor Color() const { return Color_; }
    TFontStyles Style() const { return Style_; }
    void SetName(const std::string& name);
    void SetHeight(int height);
    void SetColor(TColor color);
    void SetStyle(TFontStyles style);

    std::function<void(TFont*)> OnChange;

private:
    std::string Name_ = "MS Sans Serif";
    int Height_ = -11;
    TColor Color_ = clWindowText;
    TFontStyles Style_ = 0;
    void Changed();
};

// ---------------------------------------------------------------- control
typedef int TCursor;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Borders of forms; controls use the first two.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
typedef TFormBorderStyle TBorderStyle;
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TWinControl;
struct TPaintContext;     // a surface being rendered (inside the toolkit)
struct TWinControlImpl;   // the window behind a windowed control (inside the toolkit)

class TControl : public TComponent {
public:
    TOOLKIT_CLASS_NAME(TControl)
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return Parent_; }
    virtual void SetParent(TWinControl* parent);

    // Position in the parent's client area (for a form: on the screen) and size.
    int Left() const { return Bounds_.Left; }
    int Top() const { return Bounds_.Top; }
    int Width() const { return Bounds_.Width(); }
    int Height() const { return Bounds_.Height(); }
    TRect BoundsRect() const { return Bounds_; }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    TRect ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

    bool Visible() const { return Visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // A disabled control takes no input: a click on it goes to its parent.
    bool Enabled() const { return Enabled_; }
    virtual void SetEnabled(bool enabled);

    TColor Color() const { return Color_; }
    void SetColor(TColor color);
    // The font; it follows the parent's font until it is changed itself.
    TFont* Font() { return &Font_; }
    bool ParentFont() const { return ParentFont_; }
    void SetParentFont(bool value);
    TCursor Cursor() const { return Cursor_; }
    virtual void SetCursor(TCursor cursor);
    const std::string& Caption() const { return Caption_; }
    virtual void SetCaption(const std::string& caption);
    // The tooltip shown while the mouse rests on the control; none when empty.
    const std::string& Hint() const { return Hint_; }
    void SetHint(const std::string& hint) { Hint_ = hint; }

    TNotifyEvent OnClick;
    // Fires OnClick.
    virtual void Click();

    // Schedules a repaint of the control's area, rendered anew.
    virtual void Invalidate() = 0;

    // Clicks the left mouse button at (x, y) of the control's client area,
    // through the window system as a user's click would (press, release):
    // the click reaches whatever a user would hit there.
    void SendClick(int x, int y);

protected:
    virtual void BoundsChanged(const TRect& old) { (void)old; }
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void AppearanceChanged() { Invalidate(); }  // colour, font, caption
    void ParentFontChanged();

    TRect Bounds_;

private:
    friend class TWinControl;
    TWinControl* Parent_ = nullptr;
    bool Visible_ = true;
    bool Enabled_ = true;
    TColor Color_ = clBtnFace;
    TFont Font_;
    bool ParentFont_ = true;
    bool ChangingFont_ = false;  // a font change coming from the parent
    TCursor Cursor_ = crDefault;
    std::string Caption_;
    std::string Hint_;
};

// ---------------------------------------------------------------- graphic control
// A control without a window: drawn by its parent, clicked through it.
class TGraphicControl : public TControl {
public:
    TOOLKIT_CLASS_NAME(TGraphicControl)
    using TControl::TControl;
    // Leaves the parent while still whole, so that its area is repainted.
    ~TGraphicControl() override { SetParent(nullptr); }

    // Re-renders the control's area of the parent's surface.
    void Invalidate() override;
    // Draws the control into its parent's surface (its bounds are in the
    // surface's coordinates); context.Clip limits the drawing.
    virtual void Paint(TPaintContext& context) = 0;

protected:
    void BoundsChanged(const TRect& old) override;
    void VisibleChanged() override;
};

// ---------------------------------------------------------------- windowed control
class TWinControl : public TControl {
public:
    TOOLKIT_CLASS_NAME(TWinControl)
    explicit TWinControl(TComponent* owner);
    // Frees the child controls that remain.
    ~TWinControl() override;

    void SetParent(TWinControl* parent) override;
    void SetCursor(TCursor cursor) override;

    int ControlCount() const { return static_cast<int>(Controls_.size()); }
    TControl* Controls(int index) const { return Controls_.at(static_cast<size_t>(index)); }
    // The topmost visible, enabled graphic control at the client point, or null.
    TGraphicControl* GraphicControlAt(int x, int y) const;

    // Renders the whole client area anew (background, then the graphic
    // controls; child windows likewise) and schedules the window's repaint.
    void Invalidate() override;
    // The same for a rectangle of the client area.
    void InvalidateRect(const TRect& rect);

    // Inside the toolkit: the window and its surface.
    TWinControlImpl* Impl() const { return Impl_; }

    // Draws the control's own background into the surface; context.Clip
    // limits the drawing. The default fills the client area with Color.
    virtual void PaintWindow(TPaintContext& context);

protected:
    void BoundsChanged(const TRect& old) override;
    void VisibleChanged() override;
    void EnabledChanged() override;

    // Frees the child controls (the last one first).
    void DestroyControls();

private:
    friend class TControl;
    TWinControlImpl* Impl_;
    bool Destroying_ = false;
    std::vector<TControl*> Controls_;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
};
