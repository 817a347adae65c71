// Standard controls: text labels and multi-line text boxes.
#pragma once

#include <string>
#include <vector>

#include "toolkit/forms/controls.h"

// A list of text lines.
class TStrings : public TPersistent {
public:
    TOOLKIT_CLASS_NAME(TStrings)
    void Assign(TPersistent* source) override;

    int Count() const { return static_cast<int>(Lines_.size()); }
    const std::string& Strings(int index) const { return Lines_.at(static_cast<size_t>(index)); }
    void Add(const std::string& line);
    void Clear();
    // The lines joined, each followed by a line break ("\r\n"); setting the
    // text splits it at "\r\n", "\n" or "\r".
    std::string Text() const;
    void SetText(const std::string& text);

    std::function<void(TStrings*)> OnChange;

private:
    std::vector<std::string> Lines_;
    void Changed();
};

// A line of text drawn by its parent. The text is placed in the control's
// rectangle by Alignment (horizontally) and Layout (vertically); an opaque
// label first fills its rectangle with Color.
class TLabel : public TGraphicControl {
public:
    TOOLKIT_CLASS_NAME(TLabel)
    explicit TLabel(TComponent* owner);

    TAlignment Alignment() const { return Alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return Layout_; }
    void SetLayout(TTextLayout layout);
    bool Transparent() const { return Transparent_; }
    void SetTransparent(bool transparent);

    void Paint(TPaintContext& context) override;

private:
    TAlignment Alignment_ = taLeftJustify;
    TTextLayout Layout_ = tlTop;
    bool Transparent_ = false;
};

// Lines of text in a window of its own. The text is shown, never edited:
// the box takes no keyboard focus and offers no selection. Long lines wrap at
// blanks when WordWrap is on. A disabled memo shows its text greyed and lets
// clicks through to its parent.
class TMemo : public TWinControl {
public:
    TOOLKIT_CLASS_NAME(TMemo)
    explicit TMemo(TComponent* owner);

    TStrings* Lines() { return &Lines_; }
    TBorderStyle BorderStyle() const { return BorderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    bool WordWrap() const { return WordWrap_; }
    void SetWordWrap(bool wordWrap);

    void PaintWindow(TPaintContext& context) override;

private:
    TStrings Lines_;
    TBorderStyle BorderStyle_ = bsSingle;
    bool WordWrap_ = true;
};
