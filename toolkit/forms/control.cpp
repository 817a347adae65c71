// Controls and graphic controls.
#include <QApplication>
#include <QMouseEvent>

#include "toolkit/forms/qt_p.h"

// Holds the state that controls share and reports changes of bounds, visibility, enabling and
// looks through virtual hooks. Font changes travel down the tree: OnChange calls
// ParentFontChanged, which assigns the font to the children that follow it, and their own OnChange
// repeats this one level lower. ChangingFont_ marks such an inherited change, so that only a
// direct one ends the following. Graphic controls redraw by invalidating rectangles of their
// parent.
TControl::TControl(TComponent* owner) : TComponent(owner) {
    Font_.OnChange = [this](TFont*) {
        if (!ChangingFont_) ParentFont_ = false;
        ParentFontChanged();
    };
}

TControl::~TControl() {
    // Parent_ is already null for a graphic control, whose own destructor calls SetParent(nullptr)
    // first.
    if (Parent_) Parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == Parent_) return;
    if (Parent_) Parent_->RemoveControl(this);
    Parent_ = parent;
    if (Parent_) {
        Parent_->InsertControl(this);
        if (ParentFont_) {
            ChangingFont_ = true;
            Font_.Assign(Parent_->Font());
            ChangingFont_ = false;
        }
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    TRect old = Bounds_;
    Bounds_ = Bounds(left, top, width, height);
    if (!(old == Bounds_)) BoundsChanged(old);
}

void TControl::SetVisible(bool visible) {
    if (Visible_ == visible) return;
    Visible_ = visible;
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (Enabled_ == enabled) return;
    Enabled_ = enabled;
    EnabledChanged();
}

void TControl::SetColor(TColor color) {
    Color_ = color;
    AppearanceChanged();
}

void TControl::SetParentFont(bool value) {
    // False keeps the present font and only stops the following. True without a parent copies
    // nothing yet; SetParent does it later.
    ParentFont_ = value;
    if (value && Parent_) {
        ChangingFont_ = true;
        Font_.Assign(Parent_->Font());
        ChangingFont_ = false;
    }
}

// The font changed (by itself or from the parent): redraw, and pass it on to
// the children that follow it.
void TControl::ParentFontChanged() {
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < win->ControlCount(); ++i) {
            TControl* child = win->Controls(i);
            // A child with its own font also shields everything below it from the change.
            if (!child->ParentFont_) continue;
            child->ChangingFont_ = true;
            child->Font_.Assign(&Font_);
            child->ChangingFont_ = false;
        }
    }
    AppearanceChanged();
}

void TControl::SetCursor(TCursor cursor) { Cursor_ = cursor; }

void TControl::SetCaption(const std::string& caption) {
    Caption_ = caption;
    AppearanceChanged();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

// The click travels as a user's would: the window under the point gets the
// press and the release, and passes them on as it does with real ones.
void TControl::SendClick(int x, int y) {
    const TWinControl* host = dynamic_cast<const TWinControl*>(this);
    QPoint point(x, y);
    if (host == nullptr) {
        host = Parent_;
        // Moves the point into the parent's client area: (3, 4) on a control at (10, 20) becomes
        // (13, 24).
        point += QPoint(Left(), Top());
    }
    if (host == nullptr) return;
    QWidget* widget = host->Impl()->Widget;
    QWidget* window = widget->window();
    QPoint inWindow = widget->mapTo(window, point);
    // This may be another widget lying over the control; null means that only the window itself is
    // there.
    QWidget* target = window->childAt(inWindow);
    if (target == nullptr) target = window;
    QPointF local = target->mapFrom(window, inWindow);
    QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The held buttons are those left after the event, hence none on release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// ---------------------------------------------------------------- graphic control
void TGraphicControl::Invalidate() {
    if (Parent() && Visible()) Parent()->InvalidateRect(BoundsRect());
}

// The old and the new place are both rendered anew.
void TGraphicControl::BoundsChanged(const TRect& old) {
    if (Parent() == nullptr || !Visible()) return;
    Parent()->InvalidateRect(old);
    Parent()->InvalidateRect(BoundsRect());
}

void TGraphicControl::VisibleChanged() {
    // Visible() is not tested here: after hiding, the area must be rendered again without the
    // control.
    if (Parent()) Parent()->InvalidateRect(BoundsRect());
}
