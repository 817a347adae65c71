// Windowed controls: a widget that shows the control's surface, renders it
// anew on invalidation and routes mouse clicks to graphic controls.
#include <algorithm>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "toolkit/forms/qt_p.h"

// ---------------------------------------------------------------- impl
TWinControlImpl::TWinControlImpl(TWinControl* control)
    : Control(control), Widget(new TControlWidget(control)) {}

// The widget is deleted together with any Qt child widgets it still has, which is why TWinControl
// destroys its child controls first.
TWinControlImpl::~TWinControlImpl() { delete Widget; }

// The image wraps the surface memory without copying it, so it must not be used after the next
// Resize. An empty surface still has one pixel behind it and comes out as a 1 x 1 image with 4
// bytes per row.
QImage TWinControlImpl::SurfaceImage() const {
    return QImage(Surface.Bits(), std::max(Surface.Width(), 1), std::max(Surface.Height(), 1),
                  std::max(Surface.Width(), 1) * 4, QImage::Format_RGB32);
}

void TWinControlImpl::SyncSurface(int width, int height) {
    // One size change can arrive twice, from BoundsChanged and from the widget's resizeEvent; the
    // second call ends here without rendering again.
    if (Surface.Width() == width && Surface.Height() == height) return;
    Surface.Resize(width, height);
    // The pixels of a new section are undefined, so the whole surface is rendered at once.
    Render(Surface.Rect());
}

// Draws synchronously into the surface: first the window's own background, then its visible
// graphic controls in index order, so later ones cover earlier ones. The widget shows the result
// at its next paint event.
void TWinControlImpl::Render(const TRect& rect) {
    TRect area = IntersectRects(rect, Surface.Rect());
    if (IsEmptyRect(area)) return;
    QImage image = SurfaceImage();
    // The DC and the image address the same pixels, so drawing through either one lands in the
    // surface.
    TPaintContext context{Surface.DC(), &image, area};
    Control->PaintWindow(context);
    for (int i = 0; i < Control->ControlCount(); ++i) {
        auto* graphic = dynamic_cast<TGraphicControl*>(Control->Controls(i));
        // Windowed children fail the cast and are skipped, since each has a surface and widget of
        // its own.
        if (graphic == nullptr || !graphic->Visible()) continue;
        // For an area 0,0,50,50 and a graphic at 40,40,80,80 the clip is 40,40,50,50.
        TRect clip = IntersectRects(area, graphic->BoundsRect());
        if (IsEmptyRect(clip)) continue;
        context.Clip = clip;
        graphic->Paint(context);
    }
    Widget->update(area.Left, area.Top, area.Width(), area.Height());
}

// ---------------------------------------------------------------- widget
TControlWidget::TControlWidget(TWinControl* control) : Control_(control) {
    // paintEvent copies finished pixels, so Qt need not clear the background beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held, and the cursor could not
    // follow the graphic controls.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // An explicitly hidden widget does not appear by itself when its parent is shown; SetParent
    // and VisibleChanged decide that.
    hide();
}

// Tooltips: the hint of the control under the mouse, graphic controls included.
bool TControlWidget::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    TControl* target = TargetAt(help->pos());
    if (target->Hint().empty()) {
        QToolTip::hideText();
        // Ignoring the event lets Qt offer it to the parent widget, whose control may have a hint.
        event->ignore();
        return true;
    }
    QRect area = target == Control_ ? rect() : QRect(target->Left(), target->Top(), target->Width(), target->Height());
    QToolTip::showText(help->globalPos(), QString::fromStdString(target->Hint()), this, area);
    return true;
}

// Only copies from the surface and never calls the controls' paint code, so exposing the widget
// costs no rendering.
void TControlWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QImage image = Control_->Impl()->SurfaceImage();
    QRect area = event->rect().intersected(image.rect());
    painter.drawImage(area.topLeft(), image, area);
}

void TControlWidget::resizeEvent(QResizeEvent*) {
    Guarded([this] { Control_->Impl()->SyncSurface(width(), height()); });
}

// Never returns null: where no graphic control is hit, the window itself is the target.
TControl* TControlWidget::TargetAt(const QPoint& point) const {
    if (TGraphicControl* graphic = Control_->GraphicControlAt(point.x(), point.y())) return graphic;
    return Control_;
}

void TControlWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Control_->Impl()->PressTarget = TargetAt(event->position().toPoint());
    event->accept();
}

// A click is a press and a release over the same control.
void TControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TWinControlImpl* impl = Control_->Impl();
    TControl* pressed = impl->PressTarget;
    // Cleared before the click handler runs, so that no press outlives its release.
    impl->PressTarget = nullptr;
    event->accept();
    QPoint point = event->position().toPoint();
    // Qt also delivers the release when the mouse has left the widget. TargetAt then falls back to
    // the window, which would match a press on its background, hence the separate test against
    // rect().
    if (pressed == nullptr || !rect().contains(point) || TargetAt(point) != pressed) return;
    // The handler may free this widget; nothing of it is used afterwards.
    Guarded([pressed] { pressed->Click(); });
}

void TControlWidget::mouseMoveEvent(QMouseEvent* event) {
    TCursor cursor = TargetAt(event->position().toPoint())->Cursor();
    if (cursor == crDefault) cursor = Control_->Cursor();
    setCursor(ToQtCursor(cursor));
}

// ---------------------------------------------------------------- control
TWinControl::TWinControl(TComponent* owner) : TControl(owner), Impl_(new TWinControlImpl(this)) {}

TWinControl::~TWinControl() {
    // The children go first: their widgets are Qt children of this one, and deleting this widget
    // earlier would delete them a second time.
    DestroyControls();
    delete Impl_;
}

// Only on the way out: nothing is rendered any more.
void TWinControl::DestroyControls() {
    Destroying_ = true;
    // Nothing is popped here, so the loop relies on a child's destruction taking it out of
    // Controls_.
    while (!Controls_.empty()) {
        TControl* last = Controls_.back();
        last->BeforeDestruction();
        delete last;
    }
}

void TWinControl::SetParent(TWinControl* parent) {
    TControl::SetParent(parent);
    QWidget* widget = Impl_->Widget;
    widget->setParent(parent ? parent->Impl()->Widget : nullptr);
    widget->setGeometry(Left(), Top(), Width(), Height());
    Impl_->SyncSurface(Width(), Height());
    // Qt hides a widget whenever its parent changes, so visibility has to be set again, after the
    // surface has been rendered.
    widget->setVisible(parent != nullptr && Visible());
}

void TWinControl::SetCursor(TCursor cursor) {
    TControl::SetCursor(cursor);
    Impl_->Widget->setCursor(ToQtCursor(cursor));
}

void TWinControl::InsertControl(TControl* control) {
    Controls_.push_back(control);
    // A graphic control appears only through this window's surface and so needs a repaint here.
    if (dynamic_cast<TGraphicControl*>(control) && control->Visible())
        InvalidateRect(control->BoundsRect());
}

void TWinControl::RemoveControl(TControl* control) {
    Controls_.erase(std::remove(Controls_.begin(), Controls_.end(), control), Controls_.end());
    // Otherwise a control removed between press and release could still be clicked through a stale
    // pointer.
    if (Impl_->PressTarget == control) Impl_->PressTarget = nullptr;
    if (dynamic_cast<TGraphicControl*>(control) && control->Visible())
        InvalidateRect(control->BoundsRect());
}

TGraphicControl* TWinControl::GraphicControlAt(int x, int y) const {
    // Searches from the back because Render draws the last control on top. Hidden and disabled
    // graphics are passed over, so the mouse reaches what lies beneath them.
    for (auto it = Controls_.rbegin(); it != Controls_.rend(); ++it) {
        auto* graphic = dynamic_cast<TGraphicControl*>(*it);
        if (graphic && graphic->Visible() && graphic->Enabled() && graphic->BoundsRect().Contains(x, y))
            return graphic;
    }
    return nullptr;
}

void TWinControl::Invalidate() {
    if (Destroying_) return;
    Impl_->Render(ClientRect());
    // Rendering this surface does not touch those of windowed children, so they are invalidated in
    // turn.
    for (TControl* child : Controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->Invalidate();
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (Destroying_) return;
    Impl_->Render(rect);
}

void TWinControl::PaintWindow(TPaintContext& context) {
    const TRect& r = context.Clip;
    FillSolidRect(context.DC, r.Left, r.Top, r.Right, r.Bottom, ColorToRGB(Color()));
}

void TWinControl::BoundsChanged(const TRect&) {
    Impl_->Widget->setGeometry(Left(), Top(), Width(), Height());
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    Impl_->SyncSurface(Width(), Height());
}

void TWinControl::VisibleChanged() { Impl_->Widget->setVisible(Parent() != nullptr && Visible()); }

// A disabled window lets the mouse through to the window beneath it.
void TWinControl::EnabledChanged() {
    Impl_->Widget->setEnabled(Enabled());
    Impl_->Widget->setAttribute(Qt::WA_TransparentForMouseEvents, !Enabled());
    Invalidate();
}
