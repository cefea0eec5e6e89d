// The start menu with many savegames: the real program started on a user folder of 10 and of
// 2000 heroes with portraits, each in a temporary program folder. Per run: the time from the
// start to the start menu (the benchmark's time), the frame time on the menu, the resident size
// there and the time Escape takes to end the program. The run of 2000 is compared with the run
// of 10: the goals are a start within 1.5 times, frames within 1.2 times and at most 50 MB more.
// Needs a display: tests/gui/xvfb.sh --size 1024x768 build/bench/gui/savegames_benchmark
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

/// What one run of the program measured.
struct Run
{
    double startSeconds = 0;
    double frameMs = 0;
    double residentMb = 0;
    double quitSeconds = 0;
    std::string error;
};

/// The runs of 10 savegames, by which the larger ones are judged.
std::map<int, Run> s_runs;

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

bool shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

/// A program folder of its own with the share and the savegames; "" when it cannot be made.
std::string makeProgramFolder(int savegames)
{
    char pattern[] = "/tmp/velmora-savegames-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "";
    const std::string folder = pattern;
    const std::string portrait = std::string(CEGUI_DATADIR) + "/imagesets/TaharezLook.png";
    if (!shell("cp '" VELMORA_PROGRAM "' '" + folder +
               "/velmora' && '" VELMORA_MAKE_SHARE "' '" VELMORA_SHARE_DIR "' '" + folder +
               "/share' && '" VELMORA_MAKESAVEGAMES "' '" + folder + "/share/data' '" + folder + "' '" + portrait +
               "' " + std::to_string(savegames)))
        return "";
    // The frame statistics every 100 frames, without a cap; the first hero stands by the fire.
    std::ofstream(folder + "/.velmora/options.xml")
        << "<?xml version=\"1.0\" ?><Options><Debug print_fps=\"true\" cap_fps=\"false\"/>"
           "<Savegame file=\"Hero0001.sav\"/></Options>";
    return folder;
}

/// Waits until the output holds the text count times after the given place; false after the limit.
bool awaitOutput(const std::string& file, const std::string& text, int count, size_t from, double seconds,
                 pid_t program, size_t* at = nullptr)
{
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end)
    {
        const std::string output = readFile(file);
        size_t found = from;
        int seen = 0;
        while (seen < count && (found = output.find(text, found)) != std::string::npos)
        {
            ++seen;
            found += text.size();
        }
        if (seen == count)
        {
            if (at != nullptr)
                *at = found;
            return true;
        }
        if (waitpid(program, nullptr, WNOHANG) == program)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

double residentMb(pid_t program)
{
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

Run runProgram(const std::string& folder)
{
    Run run;
    const std::string output = folder + "/out.txt";
    // Emptied before the program starts: the last run's lines must not count.
    std::ofstream(output, std::ios::trunc).close();
    const Clock::time_point start = Clock::now();
    const pid_t program = fork();
    if (program == 0)
    {
        if (chdir("/tmp") != 0 || !std::freopen(output.c_str(), "a", stdout) ||
            !std::freopen(output.c_str(), "a", stderr))
            _exit(127);
        setenv("ALSOFT_DRIVERS", "null", 1);
        const std::string path = folder + "/velmora";
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    size_t menu = 0;
    if (!awaitOutput(output, "shown windows 0x80", 1, 0, 120, program, &menu))
        run.error = "no start menu";
    run.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The third report after the menu came: its frames were all on the menu.
    size_t report = 0;
    const std::string frameTime = "frame time: ";
    if (run.error.empty() && !awaitOutput(output, frameTime, 3, menu, 120, program, &report))
        run.error = "no frame statistics on the start menu";
    if (run.error.empty())
    {
        run.frameMs = std::atof(readFile(output).c_str() + report);
        run.residentMb = residentMb(program);
        const Clock::time_point escape = Clock::now();
        shell("xdotool key Escape");
        int status = 0;
        while (waitpid(program, &status, WNOHANG) != program)
        {
            if (Clock::now() - escape > std::chrono::seconds(60))
            {
                run.error = "Escape did not end the program within 60 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.quitSeconds = std::chrono::duration<double>(Clock::now() - escape).count();
    }
    if (kill(program, SIGKILL) == 0)
        waitpid(program, nullptr, 0);
    return run;
}

void BM_StartMenuWithSavegames(benchmark::State& state)
{
    const int savegames = static_cast<int>(state.range(0));
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    const std::string folder = makeProgramFolder(savegames);
    if (folder.empty())
    {
        state.SkipWithError("cannot make the program folder");
        return;
    }
    Run total;
    int runs = 0;
    for (auto _ : state)
    {
        const Run run = runProgram(folder);
        if (!run.error.empty())
        {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.startSeconds);
        total.startSeconds += run.startSeconds;
        total.frameMs += run.frameMs;
        total.residentMb += run.residentMb;
        total.quitSeconds += run.quitSeconds;
        ++runs;
    }
    std::filesystem::remove_all(folder);
    if (runs == 0)
        return;
    Run mean{total.startSeconds / runs, total.frameMs / runs, total.residentMb / runs, total.quitSeconds / runs, ""};
    state.counters["frame_ms"] = mean.frameMs;
    state.counters["resident_MB"] = mean.residentMb;
    state.counters["quit_s"] = mean.quitSeconds;
    s_runs[savegames] = mean;
    auto base = s_runs.find(10);
    if (savegames == 10 || base == s_runs.end())
        return;
    const Run& few = base->second;
    state.counters["start_vs_10"] = mean.startSeconds / few.startSeconds;
    state.counters["frame_vs_10"] = mean.frameMs / few.frameMs;
    state.counters["extra_MB"] = mean.residentMb - few.residentMb;
    std::string missed;
    if (mean.startSeconds > 1.5 * few.startSeconds)
        missed += " start";
    if (mean.frameMs > 1.2 * few.frameMs)
        missed += " frame";
    if (mean.residentMb > few.residentMb + 50)
        missed += " memory";
    state.SetLabel(missed.empty() ? "goals met" : "goals missed:" + missed);
}
BENCHMARK(BM_StartMenuWithSavegames)->Arg(10)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
