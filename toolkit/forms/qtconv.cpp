// Conversions between the toolkit's types and Qt's, and drawing a graphic
// into part of a surface.
#include <cstdlib>
#include <cstring>

#include "toolkit/forms/qt_p.h"

namespace {

// Fonts of Windows that have no file here: all become a sans font with the
// Cyrillic letters.
bool IsWindowsSansFont(const std::string& name) {
    static const char* const DirectoryNames[] = {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg",
                                         "MS Shell Dlg 2", "Tahoma", "Arial", "Verdana"};
    for (const char* known : DirectoryNames)
        if (name == known) return true;
    return false;
}

}  // namespace

QFont ToQFont(TFont* font) {
    bool windowsSans = IsWindowsSansFont(font->Name());
    QFont result(QString::fromStdString(windowsSans ? "DejaVu Sans" : font->Name()));
    result.setStyleHint(QFont::SansSerif);
    // DejaVu Sans runs about 15% wider than the Windows fonts it stands in
    // for; narrowed, text laid out for them (the about box's lines) still fits.
    if (windowsSans) result.setStretch(QFont::SemiCondensed);
    int height = font->Height();
    // A negative height is the character height; a positive one the cell
    // height, which includes the internal leading (about 1/8 of it).
    result.setPixelSize(std::max(1, height < 0 ? -height : height * 7 / 8));
    TFontStyles style = font->Style();
    result.setBold((style & fsBold) != 0);
    result.setItalic((style & fsItalic) != 0);
    result.setUnderline((style & fsUnderline) != 0);
    result.setStrikeOut((style & fsStrikeOut) != 0);
    return result;
}

QColor ToQColor(TColor color) {
    int32_t rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
        case crHandPoint: return Qt::PointingHandCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crCross: return Qt::CrossCursor;
        case crHourGlass: return Qt::WaitCursor;
        default: return Qt::ArrowCursor;
    }
}

// A graphic that lies wholly inside the clip is drawn straight onto the
// surface. Otherwise it is drawn into a scratch bitmap of the visible part,
// which first receives what the surface shows there (the background that a
// transparent picture needs) and is then copied back.
void DrawGraphicClipped(HDC dc, TGraphic* graphic, const TRect& dest, const TRect& clip, bool stretch) {
    TRect drawn = dest;
    if (!stretch) drawn = Bounds(dest.Left, dest.Top, graphic->Width(), graphic->Height());
    TRect visible = IntersectRects(drawn, clip);
    if (IsEmptyRect(visible)) return;
    if (visible == drawn) {
        TCanvas canvas(dc);
        canvas.SetClipRect(clip);
        canvas.StretchDraw(drawn, graphic);
        return;
    }
    TScratchBitmap scratch(visible.Width(), visible.Height());
    BitBlt(scratch.DC(), 0, 0, visible.Width(), visible.Height(), dc, visible.Left, visible.Top, SRCCOPY);
    TCanvas canvas(scratch.DC());
    canvas.SetClipRect(TRect{0, 0, visible.Width(), visible.Height()});
    canvas.StretchDraw(TRect{drawn.Left - visible.Left, drawn.Top - visible.Top, drawn.Right - visible.Left,
                             drawn.Bottom - visible.Top},
                       graphic);
    BitBlt(dc, visible.Left, visible.Top, visible.Width(), visible.Height(), scratch.DC(), 0, 0, SRCCOPY);
}

QImage BitmapToQImage(TBitmap* bitmap) {
    int width = bitmap->Width();
    int height = bitmap->Height();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), bitmap->ScanLine(y), size_t(width) * 4);
        auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) pixels[x] |= 0xFF000000u;
    }
    return image;
}
