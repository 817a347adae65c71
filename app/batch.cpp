// The batch command's logic: arguments, output names, one mask per file.
#include "app/batch.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>

#include "app/maskextract.h"

const char* const SMaskNameTaken =
    "Its mask would replace the mask of \"%s\" made in this run; give the files different names "
    "or write them to different folders.";

namespace {

const char* const kUsage =
    "Usage: alphamask-batch [-o DIR] FILE.png...\n"
    "Writes the alpha mask of each PNG image as a 24-bit grey BMP file, in which\n"
    "blue, green and red of every pixel equal its alpha value (0 black: fully\n"
    "transparent, 255 white: opaque). Only grey and RGB images with an alpha\n"
    "channel (PNG colour types 4 and 6) have a mask.\n"
    "\n"
    "  -o DIR, --output DIR  write the masks into DIR (default: beside each image)\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "The mask of NAME.png is written as NAME.mask.bmp. An existing file of that\n"
    "name is replaced only once the new one is complete. A file that fails is\n"
    "reported on standard error, the others are still done, and the exit status\n"
    "is 1.\n";

bool EndsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// The text of the error being handled, on one line.
std::string CurrentErrorText() {
    std::string text;
    try {
        throw;
    } catch (const Exception& error) {
        text = error.message();
    } catch (const std::bad_alloc&) {
        text = SOutOfMemory;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "Unknown error";
    }
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Writes the mask of one file; raises the error that stops it.
void WriteMask(const std::string& input, const std::string& output) {
    TPNGObject image;
    image.LoadFromFile(input);
    TBitmap work, mask;
    if (!ExtractAlphaMask(&image, &work, &mask))
        throw EInvalidGraphic(Format(SNoAlphaChannel, int(image.HeaderChunk()->ColorType)));
    mask.SaveToFile(output);
}

// A key under which two names of the same file are equal, as far as can be
// told without the file existing.
std::string PathKey(const std::string& path) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path : key.lexically_normal().string();
}

struct Arguments {
    std::string OutputDir;
    std::vector<std::string> Files;
    bool Help = false;
    std::string Error;  // a usage error
};

Arguments ParseArguments(const std::vector<std::string>& arguments) {
    Arguments result;
    bool options = true;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            result.Help = true;
        } else if (options && (a == "-o" || a == "--output")) {
            if (i + 1 >= arguments.size()) {
                result.Error = "option " + a + " needs a folder";
                return result;
            }
            result.OutputDir = arguments[++i];
        } else if (options && a.compare(0, 9, "--output=") == 0) {
            result.OutputDir = a.substr(9);
        } else if (options && a.size() > 2 && a.compare(0, 2, "-o") == 0) {
            result.OutputDir = a.substr(2);
        } else if (options && a.size() > 1 && a[0] == '-') {
            result.Error = "unknown option " + a;
            return result;
        } else {
            result.Files.push_back(a);
        }
    }
    if (!result.Help && result.Files.empty()) result.Error = "no PNG file given";
    return result;
}

}  // namespace

std::string MaskFileName(const std::string& input, const std::string& outputDir) {
    std::string name = input;
    if (!outputDir.empty()) {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        name = outputDir + (outputDir.back() == '/' ? "" : "/") + name;
    }
    if (EndsWithPng(name)) name.resize(name.size() - 4);
    return name + ".mask.bmp";
}

int RunMaskBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Arguments args = ParseArguments(arguments);
    if (args.Help) {
        out << kUsage;
        return 0;
    }
    if (!args.Error.empty()) {
        err << "alphamask-batch: " << args.Error << "\n"
            << "Try 'alphamask-batch --help' for more information.\n";
        return 2;
    }
    int status = 0;
    std::map<std::string, std::string> written;  // output key -> the input it came from
    for (const std::string& input : args.Files) {
        std::string output = MaskFileName(input, args.OutputDir);
        std::string key = PathKey(output);
        try {
            auto earlier = written.find(key);
            if (earlier != written.end()) throw EInvalidOperation(Format(SMaskNameTaken, earlier->second.c_str()));
            WriteMask(input, output);
            written[key] = input;
        } catch (...) {
            err << input << ": " << CurrentErrorText() << "\n";
            status = 1;
        }
    }
    return status;
}
