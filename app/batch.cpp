// The batch command's logic: arguments, output names, the jobs.
#include "app/batch.h"

#include <sched.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/apply_mask.h"
#include "app/batch_inputs.h"
#include "app/batch_options.h"
#include "app/batch_runner.h"
#include "app/error_text.h"
#include "app/mask_file.h"
#include "app/stop_request.h"

#ifndef ALPHAMASK_VERSION
#error "ALPHAMASK_VERSION must give the project's version"
#endif

const char* const SMaskNameTaken =
    "Its mask would replace the mask of \"%s\" made in this run; give the files different names "
    "or write them to different folders.";
const char* const SFolderNeedsRecursive = "It is a folder; give -r to make the masks of the PNG files below it.";

namespace {

// Option names, ranges and exit statuses are repeated here from ParseBatchOptions and
// RunMaskBatch, and have to be changed together with them.
const char* const UsageText =
    "Usage: alphamask-batch [OPTION]... FILE.png...\n"
    "  or:  alphamask-batch --apply [--threshold N] [--invert] MASK IMAGE.png\n"
    "                       -o OUT.png\n"
    "Writes the alpha mask of each PNG image as a grey picture: 0 (black) where a\n"
    "pixel is fully transparent, 255 (white) where it is opaque. Images with an\n"
    "alpha channel give their alpha; indexed, grey and RGB images with a\n"
    "transparency (tRNS) chunk give the alpha it stands for. With --apply, writes\n"
    "IMAGE's colours with MASK's grey as alpha (a BMP or PNG mask of the same size)\n"
    "as an RGBA PNG file.\n"
    "\n"
    "  -o DIR, --output DIR  write the masks into DIR (default: beside each image);\n"
    "                        with -r, in the matching folders below DIR;\n"
    "                        with --apply, the file to write\n"
    "  --format bmp|png      24-bit BMP (default) or 8-bit grey PNG masks\n"
    "  --threshold N         alpha N to 255 gives 255, below N gives 0\n"
    "  --invert              255 minus the level (after --threshold)\n"
    "  --alpha-only          only images with an alpha channel give a mask\n"
    "  --apply               the way back, see above\n"
    "  -j N, --jobs N        work on N files at once (default: one per processor)\n"
    "  -r, --recursive       a folder stands for the PNG files below it\n"
    "  -                     read the names of files from standard input, one a line\n"
    "  -0, --null            the names read from standard input end in NUL characters\n"
    "                        (as find -print0 writes them)\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "The mask of NAME.png is written as NAME.mask.bmp (NAME.mask.png). An existing\n"
    "file of that name is replaced only once the new one is complete. A file that\n"
    "fails is reported on standard error, the others are still done. On a terminal\n"
    "a progress line is shown on standard error. Exit status: 0 all done, 1 some\n"
    "file failed, 2 wrong arguments, 130 (143) stopped by SIGINT (SIGTERM).\n";

// Keys under which two names of the same file are equal, as far as can be
// told without the file existing: the folder's real path and the file's
// name. The folders are looked up once each.
class TPathKeys {
public:
    // With a and b ordinary folders, "a/../b/x.mask.bmp" and "b/x.mask.bmp" get the same key. Only
    // the folder is resolved; the file's name is compared as text.
    std::string Key(const std::string& path) {
        const std::filesystem::path name(path);
        const std::string folder = name.parent_path().string();
        auto known = Folders_.find(folder);
        if (known == Folders_.end()) {
            std::error_code error;
            // The weak form accepts a path whose last parts do not exist yet, as with folders
            // below -o that DoMaskJob makes later. A name without a folder counts as lying in the
            // current one.
            std::filesystem::path real =
                std::filesystem::weakly_canonical(std::filesystem::absolute(folder.empty() ? "." : folder, error), error);
            // If the lookup fails, the folder's text as given serves as its key.
            known = Folders_.emplace(folder, error ? folder : real.lexically_normal().string()).first;
        }
        return known->second + "/" + name.filename().string();
    }

private:
    std::map<std::string, std::string> Folders_;
};

// Counts the processors this process may run on, not those of the machine: under "taskset -c 0-3"
// it gives 4. Should the call fail, the library's figure is used, which may be 0 for unknown and
// is then raised to 1.
int ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// One mask to write: its input, its output, the earlier input that already
// takes that output's name (empty when none), and whether the output's
// folder is one below -o DIR that is made when missing.
struct TMaskJob {
    std::string Input;
    std::string Output;
    std::string NameTakenBy;
    bool MakesFolder = false;
};

std::vector<TMaskJob> PlanJobs(const std::vector<TBatchInput>& inputs, const TBatchOptions& options) {
    std::vector<TMaskJob> jobs;
    jobs.reserve(inputs.size());
    std::map<std::string, std::string> taken;  // output key -> the input it comes from
    TPathKeys keys;
    for (const TBatchInput& input : inputs) {
        std::string folder = options.Output;
        // SubFolder "icons/small" with -o out gives "out/icons/small". Without -o the folder stays
        // empty, which makes MaskFileName keep the mask beside its image.
        if (!folder.empty() && !input.SubFolder.empty()) folder += "/" + input.SubFolder;
        TMaskJob job{input.Path, MaskFileName(input.Path, folder, MaskExtension(options.Mask.Format)), "",
                     !options.Output.empty() && !input.SubFolder.empty()};
        // emplace leaves an existing entry alone and returns it, so the earlier input can be read
        // from it. The clashing job stays in the list, to be reported as a failure under its own
        // name.
        auto earlier = taken.emplace(keys.Key(job.Output), input.Path);
        if (!earlier.second) job.NameTakenBy = earlier.first->second;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Several of these may run at once, so it changes neither the job nor the options. What is wrong
// with one file leaves as an exception.
void DoMaskJob(const TMaskJob& job, const TBatchOptions& options) {
    if (!job.NameTakenBy.empty()) throw EInvalidOperation(Format(SMaskNameTaken, job.NameTakenBy.c_str()));
    std::error_code ignored;
    // A name that does not exist is no folder here and goes on to WriteMaskFile.
    if (std::filesystem::is_directory(job.Input, ignored)) throw EInvalidOperation(SFolderNeedsRecursive);
    if (job.MakesFolder) {
        std::error_code error;  // a folder that cannot be made is reported by the write
        // A folder that already exists is no error, so jobs sharing a subfolder need not agree on
        // which of them makes it.
        std::filesystem::create_directories(std::filesystem::path(job.Output).parent_path(), error);
    }
    WriteMaskFile(job.Input, job.Output, options.Mask);
}

// Collects the inputs completely, standard input included, before the first mask is begun, since
// PlanJobs has to see all names to find clashes.
int Masks(const TBatchOptions& options, const TBatchStreams& streams) {
    std::vector<TBatchInputError> inputErrors;
    const std::vector<TBatchInput> inputs =
        CollectInputs(options.Operands, options.Recursive, options.NulSeparated, streams.In, inputErrors);
    for (const TBatchInputError& error : inputErrors) streams.Err << error.Name << ": " << error.Text << "\n";
    const std::vector<TMaskJob> jobs = PlanJobs(inputs, options);

    TBatchJobs work;
    work.Count = jobs.size();
    // Both functions refer to jobs and options by reference, so these have to outlive the run.
    work.Run = [&](size_t i) { DoMaskJob(jobs[i], options); };
    work.Name = [&](size_t i) { return jobs[i].Input; };
    // The parser accepts -j from 1 up, so a count of 0 means that none was given.
    const int threads = options.Jobs > 0 ? options.Jobs : ProcessorCount();
    const size_t failures = RunBatchJobs(work, threads, streams.Err, streams.ErrIsTerminal);
    // A folder that could not be read gives status 1 even when every mask that was found got
    // written.
    return failures > 0 || !inputErrors.empty() ? 1 : 0;
}

// Relies on the parser's checks: with --apply there are exactly two operands, mask before image,
// and an output name. An EFileFailure names the file it concerns; other errors are reported under
// the image's name, so the catch-all has to come last.
int Apply(const TBatchOptions& options, const TBatchStreams& streams) {
    try {
        ApplyMask(options.Operands[0], options.Operands[1], options.Output, options.Mask.Levels);
        return 0;
    } catch (const EBatchStopped&) {
        return 0;  // the caller reports the stop
    } catch (const EFileFailure& failure) {
        streams.Err << failure.FileName << ": " << failure.message() << "\n";
    } catch (...) {
        streams.Err << options.Operands[1] << ": " << CurrentErrorText() << "\n";
    }
    return 1;
}

}  // namespace

// "in/Photo.PNG" gives "in/Photo.mask.bmp", and with outputDir "out" it gives
// "out/Photo.mask.bmp". "scan.tif" keeps its ending and becomes "scan.tif.mask.bmp".
std::string MaskFileName(const std::string& input, const std::string& outputDir, const char* extension) {
    std::string name = input;
    if (!outputDir.empty()) {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        name = outputDir + (outputDir.back() == '/' ? "" : "/") + name;
    }
    // EndsWithPng is true only for names of four characters or more, so the subtraction cannot
    // wrap.
    if (EndsWithPng(name)) name.resize(name.size() - 4);
    return name + ".mask" + extension;
}

int RunMaskBatch(const std::vector<std::string>& arguments, const TBatchStreams& streams) {
    const TBatchOptions options = ParseBatchOptions(arguments);
    // Help and version come before the error: "--help --bogus" shows the help and returns 0,
    // whereas "--bogus --help" returns 2 because parsing ends at the first error.
    if (options.Help) {
        streams.Out << UsageText;
        return 0;
    }
    if (options.Version) {
        streams.Out << "alphamask-batch " << ALPHAMASK_VERSION << "\n";
        return 0;
    }
    if (!options.Error.empty()) {
        streams.Err << "alphamask-batch: " << options.Error << "\n"
                    << "Try 'alphamask-batch --help' for more information.\n";
        return 2;
    }
    const int status = options.Apply ? Apply(options, streams) : Masks(options, streams);
    // A stop outranks the status of the work, so failures before it do not show: SIGINT (2) gives
    // 130 and SIGTERM (15) gives 143.
    return StopSignal() != 0 ? 128 + StopSignal() : status;
}

int RunMaskBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // An empty stream, so the operand "-" yields no names.
    std::istringstream nothing;
    return RunMaskBatch(arguments, TBatchStreams{nothing, out, err, false});
}
