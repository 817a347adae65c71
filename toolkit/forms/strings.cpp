// Lists of text lines.
#include "toolkit/forms/stdctrls.h"

// Keeps text as separate lines and reports each change through OnChange, once the lines are in
// their new state. SetText reports once however many lines it adds.
void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        Lines_ = strings->Lines_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::Changed() {
    if (OnChange) OnChange(this);
}

void TStrings::Add(const std::string& line) {
    Lines_.push_back(line);
    Changed();
}

void TStrings::Clear() {
    Lines_.clear();
    Changed();
}

std::string TStrings::Text() const {
    std::string text;
    for (const std::string& line : Lines_) text += line + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& text) {
    Lines_.clear();
    size_t start = 0;
    // A break at the very end adds no empty line, so "a\r\n" gives just "a".
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            Lines_.push_back(text.substr(start));
            break;
        }
        Lines_.push_back(text.substr(start, end - start));
        // Skips "\r\n" as one break: "a\r\n\nb" gives "a", "" and "b".
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    Changed();
}
