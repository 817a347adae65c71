/*
 * Turns the command's operands into one flat list of input files, keeping the operands' order.
 * CollectInputs sends "-" to ReadNames and, when recursive, a folder to WalkFolder; other operands
 * enter the list unchecked, so a missing file shows up only when its mask is made. Only a walk
 * fills SubFolder, from which output folders are later built, or adds errors.
 */
#include "app/batch_inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>

#include "app/stop_request.h"

namespace fs = std::filesystem;

namespace {

void ReadNames(std::istream& in, char separator, std::vector<TBatchInput>& inputs) {
    std::string name;
    // The stop is tested before each read. A last name without a separator after it still counts.
    while (StopSignal() == 0 && std::getline(in, name, separator))
        if (!name.empty()) inputs.push_back({name, ""});
}

// Adds the PNG files below folder (subFolder relative to the walk's root);
// a folder that cannot be read is reported and skipped.
void WalkFolder(const fs::path& folder, const fs::path& subFolder, std::vector<TBatchInput>& found,
                std::vector<TBatchInputError>& errors) {
    std::error_code error;
    // The folder is listed in full before any descent, so a listing that breaks off contributes no
    // files at all.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) {
        errors.push_back({folder.string(), "Cannot read the folder. " + error.message()});
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        // Linked folders are not entered, so a link to a parent cannot make the walk endless. A
        // link to a PNG file is still taken, as is_regular_file follows it.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            WalkFolder(entry.path(), subFolder / name, found, errors);
        else if (EndsWithPng(name) && entry.is_regular_file(ignored))
            found.push_back({entry.path().string(), subFolder.string()});
    }
}

}  // namespace

bool EndsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which bytes above 127 can be as plain char.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

std::vector<TBatchInput> CollectInputs(const std::vector<std::string>& operands, bool recursive,
                                       bool nulSeparated, std::istream& in,
                                       std::vector<TBatchInputError>& errors) {
    std::vector<TBatchInput> inputs;
    for (const std::string& operand : operands) {
        std::error_code ignored;
        if (operand == "-")
            ReadNames(in, nulSeparated ? '\0' : '\n', inputs);
        else if (recursive && fs::is_directory(operand, ignored)) {
            std::vector<TBatchInput> found;
            WalkFolder(operand, "", found, errors);
            // Folders list their entries in no fixed order; sorting makes runs repeatable,
            // including which of two clashing files keeps its mask's name.
            std::sort(found.begin(), found.end(),
                      [](const TBatchInput& a, const TBatchInput& b) { return a.Path < b.Path; });
            inputs.insert(inputs.end(), found.begin(), found.end());
        }
        else
            inputs.push_back({operand, ""});
    }
    return inputs;
}
