// Inside the window classes: the Qt widgets behind windowed controls and
// forms, and conversions between the toolkit's and Qt's types.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include "toolkit/forms/forms.h"
#include "toolkit/forms/surface_p.h"

// A surface being rendered: its device context, the same memory as a QImage
// for text, and the rectangle being rendered (surface coordinates).
struct TPaintContext {
    HDC DC;
    QImage* Image;
    TRect Clip;
};

class TControlWidget;

// The window of a windowed control: a widget showing the control's surface.
struct TWinControlImpl {
    explicit TWinControlImpl(TWinControl* control);
    ~TWinControlImpl();

    TWinControl* Control;
    TControlWidget* Widget;
    TSurface Surface;
    // The control under the left button since it was pressed: a graphic
    // child, or Control itself; null when no button is down.
    TControl* PressTarget = nullptr;

    // Sizes the surface to the client area (when it differs) and renders it all.
    void SyncSurface(int width, int height);
    // Renders a rectangle of the client area: background, then graphic
    // controls in order; then schedules the widget's repaint of it.
    void Render(const TRect& rect);
    // The surface's memory as an image (valid until the next resize).
    QImage SurfaceImage() const;
};

class TControlWidget : public QWidget {
public:
    explicit TControlWidget(TWinControl* control);
    TWinControl* Control() const { return Control_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TWinControl* Control_;
    TControl* TargetAt(const QPoint& point) const;
};

// The font a toolkit font stands for here; the Windows sans fonts become
// DejaVu Sans, which has the Cyrillic letters.
QFont ToQFont(TFont* font);
QColor ToQColor(TColor color);
Qt::CursorShape ToQtCursor(TCursor cursor);

// Runs a handler of the toolkit from a Qt event: an error that leaves it is
// shown in the error box instead of reaching Qt.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        Application->HandleException();
    }
}

// Draws a graphic into dest (surface coordinates) of the surface, keeping to
// clip; stretch scales it to dest, otherwise it is drawn at its own size from
// dest's top-left corner.
void DrawGraphicClipped(HDC dc, TGraphic* graphic, const TRect& dest, const TRect& clip, bool stretch);

// A 32-bit bitmap's pixels as a QImage of its own.
QImage BitmapToQImage(TBitmap* bitmap);
