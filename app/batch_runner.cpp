/*
 * Runs numbered jobs on one or more threads and writes their failures in job order. Workers take
 * indices from an atomic counter, run the jobs outside the lock and hand in each result under the
 * mutex, which also guards the counts and the progress line. A message waits until all jobs before
 * it have finished. Begin comes before the workers and End after they are joined, because End
 * writes the messages still waiting.
 */
#include "app/batch_runner.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "app/error_text.h"
#include "app/progress_line.h"
#include "app/stop_request.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

// What the workers share: the next job, and the reports of finished jobs,
// which are written out in job order.
class TRun {
public:
    TRun(const TBatchJobs& jobs, std::ostream& err, bool progress)
        : Jobs_(jobs), Err_(err), Progress_(progress), Messages_(jobs.Count), Finished_(jobs.Count, 0) {}

    void Begin() {
        std::lock_guard<std::mutex> lock(Mutex_);
        if (Progress_) Draw();
    }

    void Work() {
        while (StopSignal() == 0) {
            // Gives each index to one worker only. Workers that find no job left still add one, so
            // Next_ can end above Count.
            const size_t i = Next_.fetch_add(1);
            if (i >= Jobs_.Count) return;
            try {
                Jobs_.Run(i);
                Finish(i, std::string());
            } catch (const EBatchStopped&) {
                // Job i stays unmarked in Finished_, so reports of later jobs wait for End.
                return;
            } catch (const EFileFailure& failure) {
                Finish(i, failure.FileName + ": " + failure.message() + "\n");
            } catch (...) {
                Finish(i, Jobs_.Name(i) + ": " + CurrentErrorText() + "\n");
            }
        }
    }

    // After the workers: the reports still held (jobs after one that a
    // stop left unfinished), and the last state of the progress line.
    size_t End() {
        std::lock_guard<std::mutex> lock(Mutex_);
        for (; Reported_ < Jobs_.Count; ++Reported_)
            if (Finished_[Reported_]) Report(Messages_[Reported_]);
        if (Progress_) {
            // The last redraw may have been skipped by the interval, leaving an old count on the
            // screen.
            if (!Drawn_ || DrawnDone_ != Done_) Draw();
            Err_ << "\n" << std::flush;
        }
        return Failures_;
    }

private:
    void Finish(size_t i, std::string message) {
        std::lock_guard<std::mutex> lock(Mutex_);
        ++Done_;
        if (!message.empty()) ++Failures_;
        Messages_[i] = std::move(message);
        Finished_[i] = 1;
        // With jobs 0 to 2, if 2 fails first its message is held; 0 then moves Reported_ to 1, and
        // when 1 finishes the loop passes both 1 and 2.
        for (; Reported_ < Jobs_.Count && Finished_[Reported_]; ++Reported_) Report(Messages_[Reported_]);
        if (Progress_ && (Clock::now() - LastDraw_ >= RedrawInterval || Done_ == Jobs_.Count)) Draw();
    }

    // Called with Mutex_ held. The progress line is wiped, the message takes its place and the
    // line is drawn again below it.
    void Report(std::string& message) {
        if (message.empty()) return;
        if (Progress_ && Drawn_) Err_ << "\r\033[K";
        Err_ << message;
        Drawn_ = false;
        // Swapping with a temporary releases the text's memory, which clear() may keep.
        std::string().swap(message);
        if (Progress_) Draw();
    }

    void Draw() {
        LastDraw_ = Clock::now();
        const double seconds = std::chrono::duration<double>(LastDraw_ - Start_).count();
        // The erase after the text removes the tail of a longer earlier line.
        Err_ << "\r" << ProgressText(Done_, Jobs_.Count, seconds) << "\033[K" << std::flush;
        Drawn_ = true;
        DrawnDone_ = Done_;
    }

    const TBatchJobs& Jobs_;
    std::ostream& Err_;
    const bool Progress_;
    std::atomic<size_t> Next_{0};
    std::mutex Mutex_;
    std::vector<std::string> Messages_;
    std::vector<char> Finished_;
    size_t Reported_ = 0;
    size_t Done_ = 0;
    size_t Failures_ = 0;
    const Clock::time_point Start_ = Clock::now();
    Clock::time_point LastDraw_ = Start_;
    bool Drawn_ = false;     // the line is on the screen (no report written after it)
    size_t DrawnDone_ = 0;  // the count it shows
};

}  // namespace

size_t RunBatchJobs(const TBatchJobs& jobs, int threads, std::ostream& err, bool progress) {
    TRun run(jobs, err, progress);
    run.Begin();
    // Asking for 8 threads with 3 jobs gives 3 workers; zero or negative threads, or no jobs, give
    // one, which runs on the calling thread.
    const size_t workers = std::min<size_t>(size_t(std::max(threads, 1)), std::max<size_t>(jobs.Count, 1));
    if (workers == 1) {
        run.Work();
    } else {
        std::vector<std::thread> pool;
        for (size_t k = 0; k < workers; ++k) pool.emplace_back([&run] { run.Work(); });
        for (std::thread& t : pool) t.join();
    }
    return run.End();
}
