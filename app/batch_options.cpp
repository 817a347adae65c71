/*
 * Turns the arguments into a TBatchOptions, or into the first error met. Parse passes options to
 * Option, which fills Result_, and CheckTogether judges combinations only after the last argument,
 * since --apply may follow an option it excludes. Result_.Error steers them: once it is set, the
 * loop ends and the final check is skipped.
 */
#include "app/batch_options.h"

#include <cstdlib>

namespace {

// A whole decimal number from low to high; false for anything else.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
    // Nine digits at most keep the number within int, so atoi cannot overflow. Signs and spaces
    // are refused; leading zeros pass, "0128" being 128.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

class TParser {
public:
    explicit TParser(const std::vector<std::string>& arguments) : Arguments_(arguments) {}

    TBatchOptions Parse() {
        bool options = true;
        for (Next_ = 0; Next_ < Arguments_.size() && Result_.Error.empty();) {
            const std::string a = Arguments_[Next_++];
            // The first "--" ends the options, so in "-- -x.png" the second argument is a file. A
            // lone "-" is too short to be an option and becomes an operand.
            if (options && a == "--")
                options = false;
            else if (options && a.size() > 1 && a[0] == '-')
                Option(a);
            else
                Result_.Operands.push_back(a);
        }
        if (Result_.Error.empty()) CheckTogether();
        return Result_;
    }

private:
    // The value of an option: "--name=value", "-xvalue" or the next argument.
    bool Value(const std::string& a, const std::string& name, std::string& value) {
        const bool isLong = name.size() > 2;
        if (a == name) {
            if (Next_ >= Arguments_.size()) {
                // Returns true although the value is missing, because the option was recognised.
                // Callers look at Error before they judge the empty value, so this message is
                // kept.
                Result_.Error = "option " + name + " needs a value";
                return true;
            }
            value = Arguments_[Next_++];
            return true;
        }
        // "--jobs=4" is matched by "--jobs=" and "-j4" by "-j", both leaving "4". "-j=4" leaves
        // "=4", which is then refused as a number.
        const std::string joined = isLong ? name + "=" : name;
        if (a.compare(0, joined.size(), joined) == 0) {
            value = a.substr(joined.size());
            return true;
        }
        return false;
    }

    void Option(const std::string& a) {
        TBatchOptions& r = Result_;
        std::string value;
        if (a == "-h" || a == "--help") {
            r.Help = true;
        } else if (a == "--version") {
            r.Version = true;
        } else if (a == "--invert") {
            r.Invert = true;
        } else if (a == "--alpha-only") {
            r.Mask.AlphaOnly = true;
            MaskOnly(a);
        } else if (a == "--apply") {
            r.Apply = true;
        } else if (a == "-r" || a == "--recursive") {
            r.Recursive = true;
            MaskOnly(a);
        } else if (a == "-0" || a == "--null") {
            r.NulSeparated = true;
            MaskOnly(a);
        } else if (Value(a, "-o", value) || Value(a, "--output", value)) {
            // An empty name, as from "--output=", has to be refused: an empty Output means that no
            // -o was given.
            if (r.Error.empty() && value.empty()) r.Error = "option -o needs a file or folder name";
            r.Output = value;
        } else if (Value(a, "--format", value)) {
            MaskOnly("--format");
            if (value == "bmp")
                r.Mask.Format = TMaskFormat::Bmp;
            else if (value == "png")
                r.Mask.Format = TMaskFormat::Png;
            else if (r.Error.empty())
                r.Error = "--format takes bmp or png, not '" + value + "'";
        } else if (Value(a, "--threshold", value)) {
            if (r.Error.empty() && !ParseNumber(value, 0, 255, r.Threshold))
                r.Error = "--threshold takes a number from 0 to 255, not '" + value + "'";
        } else if (Value(a, "-j", value) || Value(a, "--jobs", value)) {
            MaskOnly("-j");
            if (r.Error.empty() && !ParseNumber(value, 1, 4096, r.Jobs))
                r.Error = "-j takes a number of jobs from 1 to 4096, not '" + value + "'";
        } else {
            r.Error = "unknown option " + a;
        }
    }

    // Just notes the first such option, for CheckTogether to name: "-r --apply" gives "-r cannot
    // be used with --apply".
    void MaskOnly(const std::string& option) {
        if (FirstMaskOnly_.empty()) FirstMaskOnly_ = option;
    }

    void CheckTogether() {
        TBatchOptions& r = Result_;
        // Without this, "--help" alone would fail for want of a file. The levels stay unbuilt, but
        // RunMaskBatch returns before using them.
        if (r.Help || r.Version) return;
        bool readsNames = false;
        for (const std::string& operand : r.Operands) readsNames = readsNames || operand == "-";
        if (r.Apply) {
            if (!FirstMaskOnly_.empty() || readsNames)
                r.Error = (readsNames ? std::string("-") : FirstMaskOnly_) + " cannot be used with --apply";
            else if (r.Operands.size() != 2)
                r.Error = "--apply takes two files: MASK IMAGE";
            else if (r.Output.empty())
                r.Error = "--apply needs -o OUT.png";
        } else if (r.Operands.empty()) {
            r.Error = "no PNG file given";
        } else if (r.NulSeparated && !readsNames) {
            r.Error = "-0 is for names read from standard input: give - as a file";
        }
        // Built last because it needs both options, so --invert may stand before or after
        // --threshold.
        r.Mask.Levels = MakeMaskLevels(r.Threshold, r.Invert);
    }

    // A reference, so the list must outlive the parser; ParseBatchOptions uses the parser within
    // one expression.
    const std::vector<std::string>& Arguments_;
    // Index of the next unread argument, moved on by Parse and also by Value when it takes a
    // separate value.
    size_t Next_ = 0;
    TBatchOptions Result_;
    std::string FirstMaskOnly_;
};

}  // namespace

TBatchOptions ParseBatchOptions(const std::vector<std::string>& arguments) { return TParser(arguments).Parse(); }
