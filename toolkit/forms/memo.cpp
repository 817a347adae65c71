// Memos: lines of text in a window, shown and never edited.
#include <QFontMetrics>
#include <QPainter>

#include "toolkit/forms/qt_p.h"

namespace {

// The line cut into pieces that fit the width, breaking after blanks where
// possible (a blank stays at the end of its piece), else inside a word.
std::vector<QString> WrapLine(const QString& line, const QFontMetrics& metrics, int width) {
    std::vector<QString> pieces;
    QString rest = line;
    while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
        int fit = 1;  // the longest prefix that fits, at least one character
        while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width) ++fit;
        int cut = fit;
        int blank = rest.left(fit).lastIndexOf(QLatin1Char(' '));
        if (blank > 0) cut = blank + 1;
        // Blanks right after the cut stay with this piece, as on Windows.
        while (cut < rest.size() && rest.at(cut) == QLatin1Char(' ')) ++cut;
        pieces.push_back(rest.left(cut));
        rest = rest.mid(cut);
        if (rest.isEmpty()) return pieces;
    }
    pieces.push_back(rest);
    return pieces;
}

}  // namespace

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
    SetColor(clWindow);
    Lines_.OnChange = [this](TStrings*) { Invalidate(); };
}

void TMemo::SetBorderStyle(TBorderStyle style) {
    BorderStyle_ = style;
    Invalidate();
}

void TMemo::SetWordWrap(bool wordWrap) {
    WordWrap_ = wordWrap;
    Invalidate();
}

// The whole box is drawn each time; the text is clipped to what was asked for.
void TMemo::PaintWindow(TPaintContext& context) {
    TWinControl::PaintWindow(context);
    QPainter painter(context.Image);
    const TRect& clip = context.Clip;
    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    int inset = 0;
    if (BorderStyle_ == bsSingle) {
        inset = 2;  // a sunken edge
        QRect r(0, 0, Width(), Height());
        painter.setPen(ToQColor(clBtnShadow));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(ToQColor(clBtnHighlight));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.setPen(ToQColor(clSystemColor | 21));
        painter.drawLine(1, 1, r.right() - 1, 1);
        painter.drawLine(1, 1, 1, r.bottom() - 1);
    }
    const int margin = 1;  // between the edge and the text
    QFont font = ToQFont(Font());
    QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(ToQColor(Enabled() ? Font()->Color() : clGrayText));
    int left = inset + margin;
    int width = Width() - 2 * (inset + margin);
    int y = inset;
    for (int i = 0; i < Lines_.Count() && y < Height(); ++i) {
        QString line = QString::fromStdString(Lines_.Strings(i));
        std::vector<QString> pieces = WordWrap_ ? WrapLine(line, metrics, width) : std::vector<QString>{line};
        for (const QString& piece : pieces) {
            painter.drawText(left, y + metrics.ascent(), piece);
            y += metrics.height();
        }
    }
}
