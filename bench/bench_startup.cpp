// Start-up cost of the application against a bare Qt Widgets window that paints one label in the
// system font: runs each program N times as a first start and N times as a warm start
// (alternating, after one unrecorded warm-up run each) and reports, for each kind of start, the
// median wall time from fork to the first frame (each program writes the moment its first frame
// is painted, first_frame_report.h), the median processor time until then (steadier than wall
// time on a busy machine), the median peak resident memory of the whole run, with their ratios,
// and the median wall time from fork to exit.
//
// The application is measured to its first frame with content, the splash page painted
// (ORVANE_EXIT_AFTER_FIRST_FRAME=page), which the aims are about; its first, empty frame
// (ORVANE_EXIT_AFTER_FIRST_FRAME=1) is shown beside it for information.
//
//   bench_startup [--runs N] [--bare PATH] [--app PATH]
//
// A first start gets new, empty HOME and XDG folders; a warm start reuses one set of folders per
// program, filled by the warm-up run and every warm run before it (settings, boxes, caches).
// Both run on the caller's QT_QPA_PLATFORM when it names one, else on xcb when the X display in
// DISPLAY answers (what a person waits for on a desktop), else offscreen; with the folders in a
// temporary directory, ORVANE_CONFIG naming a file that does not exist and no session bus,
// so no run reads or writes the user's settings, data or key store.
#include "bench_startup_programs.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 20'000;

struct Sample {
    double wallMs = 0;  // to the first frame
    double cpuMs = 0;   // to the first frame
    double peakRssMb = 0;
    double exitMs = 0;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<std::string> extraEnv;
    fs::path warmRoot;  // the folders every warm start of this program reuses
    std::vector<Sample> first;
    std::vector<Sample> warm;
};

// A temporary directory with empty home, config, data, cache, state and runtime folders.
fs::path makeFolders() {
    std::string pattern = (fs::temp_directory_path() / "orvane-startup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("bench_startup: mkdtemp");
        std::exit(2);
    }
    const fs::path root = pattern;
    for (const char *dir : {"home", "config", "data", "cache", "state", "runtime"}) fs::create_directory(root / dir);
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    return root;
}

// True when DISPLAY names a display whose server takes a connection: a local one (":N") through
// its socket; any other form is taken at its word.
bool displayAnswers() {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const std::string name = display;
    if (name.front() != ':') return true;
    const std::string number = name.substr(1, name.find('.') - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", number.c_str());
    const bool answers = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// The platform every run uses (see the top of this file).
std::string chosenPlatform() {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return platform;
    return displayAnswers() ? "xcb" : "offscreen";
}

std::vector<std::string> childEnvironment(const fs::path &root, const std::vector<std::string> &extra) {
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"HOME", (root / "home").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_STATE_HOME", (root / "state").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"ORVANE_CONFIG", (root / "no-such-config.json").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()},
        {"ORVANE_FIRST_FRAME_REPORT", (root / "first-frame.txt").string()},
    };
    static const std::string platform = chosenPlatform();
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = name == "QT_QPA_PLATFORM" ||
                              std::any_of(overrides.begin(), overrides.end(), [&](auto &o) { return o.first == name; }) ||
                              std::any_of(extra.begin(), extra.end(), [&](auto &e) { return e.rfind(name + "=", 0) == 0; });
        if (!replaced) env.push_back(text);
    }
    for (const auto &[name, value] : overrides) env.push_back(name + "=" + value);
    env.push_back("QT_QPA_PLATFORM=" + platform);
    for (const auto &e : extra) env.push_back(e);
    return env;
}

std::string tail(const fs::path &file, std::size_t maxBytes = 2000) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    return text.size() > maxBytes ? "..." + text.substr(text.size() - maxBytes) : text;
}

// Waits for the child up to the time-out; kills it when the time is up.
bool waitWithTimeout(pid_t pid, int &status, rusage &usage) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool done = false;
    if (pidfd >= 0) {
        pollfd fd{pidfd, POLLIN, 0};
        int ready;
        do ready = poll(&fd, 1, kTimeoutMs);
        while (ready < 0 && errno == EINTR);
        close(pidfd);
        done = ready > 0;
    } else {  // kernels without pidfd: poll the child
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!done) kill(pid, SIGKILL);
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    return done;
}

// One run of `program` in the folders under `root`; on failure prints why and returns none.
std::optional<Sample> runOnce(const Program &program, const fs::path &root) {
    const fs::path errors = root / "stderr.txt";

    const auto envText = childEnvironment(root, program.extraEnv);
    std::vector<char *> envp;
    for (const auto &e : envText) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.path.c_str()), nullptr};

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench_startup: fork");
        return std::nullopt;
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        const int errFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
        if (errFd >= 0) dup2(errFd, STDERR_FILENO);
        execve(program.path.c_str(), argv, envp.data());
        std::fprintf(stderr, "cannot start %s: %s\n", program.path.c_str(), std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool exited = waitWithTimeout(pid, status, usage);
    const auto ended = std::chrono::steady_clock::now();

    std::optional<Sample> sample;
    if (!exited) {
        std::cerr << "bench_startup: " << program.label << " did not exit within " << kTimeoutMs / 1000
                  << " s and was killed (" << program.path << ").\n"
                  << "  It must quit by itself right after its first frame"
                  << (program.extraEnv.empty() ? "" : " when " + program.extraEnv.front() + " is set") << ".\n";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench_startup: " << program.label << " failed ("
                  << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status)))
                  << ").\n";
    } else {
        long long frameNs = 0, cpuNs = 0;
        std::ifstream report(root / "first-frame.txt");
        if (!(report >> frameNs >> cpuNs)) {
            std::cerr << "bench_startup: " << program.label << " exited without reporting its first frame in "
                      << (root / "first-frame.txt") << ".\n";
        } else {
            const double startedNs =
                double(std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count());
            sample = Sample{(double(frameNs) - startedNs) / 1e6, double(cpuNs) / 1e6,
                            static_cast<double>(usage.ru_maxrss) / 1024.0,  // ru_maxrss is in KiB
                            std::chrono::duration<double, std::milli>(ended - started).count()};
        }
        std::error_code ignored;
        fs::remove(root / "first-frame.txt", ignored);
    }
    if (!sample) {
        const std::string text = tail(errors);
        if (!text.empty()) std::cerr << "  its error output:\n" << text << "\n";
    }
    return sample;
}

void removeFolders(const fs::path &root) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::optional<Sample> runFirst(const Program &program) {
    const fs::path root = makeFolders();
    auto sample = runOnce(program, root);
    removeFolders(root);
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

[[noreturn]] void usage() {
    std::cerr << "usage: bench_startup [--runs N] [--bare PATH] [--app PATH]\n";
    std::exit(2);
}

} // namespace

int main(int argc, char **argv) {
    int runs = 10;
    Program bare, page, empty;
    bare.path = ORVANE_BENCH_BARE_WINDOW;
    page.path = empty.path = ORVANE_BENCH_APP;
    page.extraEnv = {"ORVANE_EXIT_AFTER_FIRST_FRAME=page"};
    empty.extraEnv = {"ORVANE_EXIT_AFTER_FIRST_FRAME=1"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--runs") {
            runs = std::atoi(value().c_str());
            if (runs < 1) usage();
        } else if (arg == "--bare") {
            bare.path = value();
        } else if (arg == "--app") {
            page.path = empty.path = value();
        } else {
            usage();
        }
    }
    bare.label = fs::path(bare.path).filename().string();
    page.label = fs::path(page.path).filename().string() + " splash";
    empty.label = fs::path(empty.path).filename().string() + " empty";

    const std::vector<Program *> programs = {&bare, &page, &empty};
    for (Program *program : programs) {
        program->warmRoot = makeFolders();
        // Warm-up, unrecorded: fills the disk cache, the font cache and the warm folders.
        if (!runOnce(*program, program->warmRoot)) return 1;
    }
    const auto cleanUp = [&] {
        for (const Program *program : programs) removeFolders(program->warmRoot);
    };
    for (int i = 0; i < runs; ++i) {
        for (Program *program : programs) {
            auto first = runFirst(*program);
            auto warm = first ? runOnce(*program, program->warmRoot) : std::nullopt;
            if (!first || !warm) {
                cleanUp();
                return 1;
            }
            program->first.push_back(*first);
            program->warm.push_back(*warm);
        }
    }
    cleanUp();

    struct Summary {
        double ms, cpuMs, mb, exitMs;
    };
    const auto summarise = [](const std::vector<Sample> &samples) {
        std::vector<double> ms, cpu, mb, exit;
        for (const auto &s : samples) {
            ms.push_back(s.wallMs);
            cpu.push_back(s.cpuMs);
            mb.push_back(s.peakRssMb);
            exit.push_back(s.exitMs);
        }
        return Summary{median(ms), median(cpu), median(mb), median(exit)};
    };

    const char *display = std::getenv("DISPLAY");
    const std::string platform = chosenPlatform();
    std::printf("start-up to the first frame, median of %d runs each, platform %s%s%s\n", runs, platform.c_str(),
                platform == "xcb" ? " on display " : "", platform == "xcb" && display ? display : "");
    bool tooFast = false;
    for (const auto &[kind, samplesOf] :
         {std::pair{"first start (new folders)", &Program::first}, std::pair{"warm start (folders of a previous run)", &Program::warm}}) {
        const Summary floor = summarise(bare.*samplesOf);
        const Summary splash = summarise(page.*samplesOf);
        const Summary blank = summarise(empty.*samplesOf);
        std::printf("%s\n", kind);
        for (const auto &[program, summary] : {std::pair{&bare, floor}, std::pair{&page, splash}, std::pair{&empty, blank}})
            std::printf("  %-24s %9.1f ms %9.1f ms CPU %9.1f MB peak RSS %9.1f ms to exit\n", program->label.c_str(),
                        summary.ms, summary.cpuMs, summary.mb, summary.exitMs);
        const double timeRatio = splash.ms / floor.ms;
        const double memoryDelta = splash.mb - floor.mb;
        std::printf("  splash: time ratio %.2fx (aim <= 1.50x): %s; CPU time ratio %.2fx\n", timeRatio,
                    timeRatio <= 1.5 ? "met" : "missed", splash.cpuMs / floor.cpuMs);
        std::printf("  splash: memory ratio %.2fx, %+.1f MB (aim <= +20 MB): %s\n", splash.mb / floor.mb, memoryDelta,
                    memoryDelta <= 20.0 ? "met" : "missed");
        std::printf("  empty frame (for information): time ratio %.2fx, CPU time ratio %.2fx, %+.1f MB\n",
                    blank.ms / floor.ms, blank.cpuMs / floor.cpuMs, blank.mb - floor.mb);
        // Processor time, not wall time: one start on a loaded machine can wait longer for a core
        // than the other, and a smoke run has one start of each.
        tooFast = tooFast || splash.cpuMs < floor.cpuMs * 0.5;
    }
    if (tooFast) {
        std::printf("  warning: %s used half the processor time of a bare window; it probably exits before showing "
                    "its splash page\n",
                    page.label.c_str());
        return 3;
    }
    return 0;
}
