// What the file dialogs work out without a window: filters, default
// extensions, folders and previews.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "toolkit/forms/dialogs.h"

// Answers the file dialogs' questions from strings, the file system and picture files, without any
// widget. Filters become entries of a description and its masks, and names and folders get their
// fallbacks here. Previews are read through a stream that asks the caller's cancel test before
// each read. Its exception unwinds the decoder into the catch-all of LoadPreviewBitmap, so a
// cancelled load and a failed one both come back as null.
std::vector<TFilterEntry> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing bar yield a last empty part: "A|" gives "A" and "", hence an entry
    // without masks.
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<TFilterEntry> entries;
    // A description left without masks at the end is dropped: "Text|*.txt; *.log|All" gives one
    // entry, with the masks "*.txt" and "*.log".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFilterEntry entry;
        entry.Description = parts[i];
        const std::string& masks = parts[i + 1];
        size_t from = 0;
        while (from <= masks.size()) {
            size_t semicolon = masks.find(';', from);
            std::string mask = masks.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
            size_t first = mask.find_first_not_of(' ');
            size_t last = mask.find_last_not_of(' ');
            if (first != std::string::npos) entry.Masks.push_back(mask.substr(first, last - first + 1));
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string AddDefaultExtension(const std::string& fileName, const std::string& defaultExt) {
    if (defaultExt.empty() || fileName.empty()) return fileName;
    // Only the part after the last slash counts, so a dot in a folder's name is not taken for an
    // extension.
    size_t slash = fileName.rfind('/');
    std::string last = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (last.empty()) return fileName;  // a folder
    // A leading dot makes a hidden file, not an extension.
    size_t dot = last.rfind('.');
    // With the default "txt", "a.b" stays as it is, ".profile" becomes ".profile.txt", and
    // "notes." goes on to become "notes.txt" without a second dot.
    if (dot != std::string::npos && dot > 0 && dot + 1 < last.size()) return fileName;
    std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
    if (!last.empty() && last.back() == '.') return fileName + ext;
    return fileName + "." + ext;
}

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CurrentFolder() {
    char buffer[4096];
    // getcwd fails when the path does not fit the buffer or the folder has been removed.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

}  // namespace

std::string TOpenDialog::EffectiveInitialDir() const {
    if (InitialDir.empty()) return CurrentFolder();
    if (IsFolder(InitialDir)) return InitialDir;
    // Reached when InitialDir is set but is not a folder that can be found.
    return HomeFolder();
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {
    Filter = TPicture::GraphicFilter(nullptr);
}

namespace {

struct ELoadCancelled : Exception {
    ELoadCancelled() : Exception("cancelled") {}
};

// A file read that fails once the load is no longer wanted.
class TCancellableFileStream : public TFileStream {
public:
    TCancellableFileStream(const std::string& fileName, const std::function<bool()>& cancelled)
        : TFileStream(fileName, fmOpenRead | fmShareDenyWrite), Cancelled_(cancelled) {}
    int64_t Read(void* buffer, int64_t count) override {
        if (Cancelled_()) throw ELoadCancelled();
        return TFileStream::Read(buffer, count);
    }

private:
    // Held by reference: the function must outlive the stream, as stop does in LoadPreviewBitmap.
    const std::function<bool()>& Cancelled_;
};

}  // namespace

std::unique_ptr<TBitmap> LoadPreviewBitmap(const std::string& fileName, TColor background, int64_t maxPixels,
                                           const std::function<bool()>& cancelled) {
    try {
        // Calling an empty std::function would throw, and the catch below would turn every such
        // load into null.
        std::function<bool()> stop = cancelled ? cancelled : [] { return false; };
        std::unique_ptr<TGraphic> graphic(TPicture::FileGraphicClass(fileName)->Create());
        {
            TCancellableFileStream stream(fileName, stop);
            graphic->LoadFromStream(&stream);
        }
        if (graphic->Empty() || stop()) return nullptr;
        int width = graphic->Width(), height = graphic->Height();
        // Widened before multiplying: 65536 by 65536 is 4294967296, too large for a 32-bit int.
        if (width <= 0 || height <= 0 || int64_t(width) * height > maxPixels) return nullptr;
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(width, height);
        TCanvas* canvas = bitmap->Canvas();
        // Filled before drawing, so the background shows wherever the graphic leaves pixels
        // unpainted.
        canvas->BrushColor = background;
        canvas->FillRect(TRect{0, 0, width, height});
        canvas->Draw(0, 0, graphic.get());
        return bitmap;
    } catch (...) {
        // A preview is a courtesy: a file that cannot be shown shows nothing.
        return nullptr;
    }
}
