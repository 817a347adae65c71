// File dialogs: open and save, and their picture variants with a preview of
// the selected file drawn through the picture file formats.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/forms/controls.h"

enum TOpenOption : unsigned {
    ofReadOnly = 1 << 0,
    ofOverwritePrompt = 1 << 1,
    ofHideReadOnly = 1 << 2,
    ofNoChangeDir = 1 << 3,
    ofShowHelp = 1 << 4,
    ofNoValidate = 1 << 5,
    ofAllowMultiSelect = 1 << 6,
    ofExtensionDifferent = 1 << 7,
    ofPathMustExist = 1 << 8,
    ofFileMustExist = 1 << 9,
    ofCreatePrompt = 1 << 10,
    ofEnableSizing = 1 << 23,
};
typedef unsigned TOpenOptions;

// The open dialog. The properties are read when Execute runs.
//   FileName: the file selected when the dialog opens (when set).
//   Filter: "Description|*.a;*.b|Description|*.c": pairs of a text and its
//   masks, separated by "|".
//   InitialDir: the folder shown first; a folder that does not exist (such
//   as "C:") gives the user's home folder, an empty one the current folder.
//   DefaultExt: without the dot; added to a chosen name that has none.
class TOpenDialog : public TComponent {
public:
    TOOLKIT_CLASS_NAME(TOpenDialog)
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    std::string FileName;
    std::string Title;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

    // Shows the dialog modally. True with FileName set to the chosen file;
    // false when the user cancels (FileName unchanged). A save dialog with
    // ofOverwritePrompt asks (SOverwritePrompt, Yes or No) before it returns
    // a file that exists; No goes back to the dialog.
    virtual bool Execute();
    virtual bool IsSaveDialog() const { return false; }
    virtual bool HasPreview() const { return false; }
    // The folder the dialog opens in.
    std::string EffectiveInitialDir() const;

    // When set, Execute calls it instead of showing a window: it plays the
    // user, may set FileName, and returns what the user's answer would be
    // (for tests). The default extension is added to its FileName as to a
    // typed one; the overwrite question is asked as after the window, and
    // No calls the hook again.
    static std::function<bool(TOpenDialog* dialog)> ExecuteHook;
};

class TSaveDialog : public TOpenDialog {
public:
    TOOLKIT_CLASS_NAME(TSaveDialog)
    using TOpenDialog::TOpenDialog;
    bool IsSaveDialog() const override { return true; }
};

// The question a save dialog with ofOverwritePrompt asks about an existing
// file ("%s": the file's name without its folder).
extern const char* const SOverwritePrompt;

// The open dialog with a preview of the selected picture file and the
// filter of every registered picture format. The preview follows the file
// selected in the list or typed as a name, and the one selected when the
// dialog opens; it is loaded on a thread of its own, so the dialog stays
// responsive, and a newer selection cancels the load of an older one.
class TOpenPictureDialog : public TOpenDialog {
public:
    TOOLKIT_CLASS_NAME(TOpenPictureDialog)
    explicit TOpenPictureDialog(TComponent* owner);
    bool HasPreview() const override { return true; }
};

class TSavePictureDialog : public TOpenPictureDialog {
public:
    TOOLKIT_CLASS_NAME(TSavePictureDialog)
    using TOpenPictureDialog::TOpenPictureDialog;
    bool IsSaveDialog() const override { return true; }
};

// ---------------------------------------------------------------- helpers
struct TFilterEntry {
    std::string Description;         // "Portable Network Graphics (*.png)"
    std::vector<std::string> Masks;  // "*.png"
};
// Splits a filter into its entries; a trailing description without masks is
// dropped.
std::vector<TFilterEntry> ParseFilter(const std::string& filter);

// The name with ".ext" added when its last part has no extension (and a
// default extension is given).
std::string AddDefaultExtension(const std::string& fileName, const std::string& defaultExt);

// The picture file drawn into a new 32-bit bitmap of the picture's size over
// the background colour, for a preview; null when the file cannot be loaded
// as a picture (unknown extension, unreadable or broken file) or when the
// picture is empty or larger than maxPixels pixels. When cancelled is given
// and turns true, the load stops at its next read of the file, or before the
// drawing, and gives null. Safe on any thread.
std::unique_ptr<TBitmap> LoadPreviewBitmap(const std::string& fileName, TColor background,
                                           int64_t maxPixels = int64_t(1) << 24,
                                           const std::function<bool()>& cancelled = nullptr);
