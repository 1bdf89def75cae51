// Benchmarks: start-up with many question files, reading the task of a huge
// file, and revealing a long crib. Each case is measured beside its floor in
// the same run and printed as a ratio; the exit status is 0 either way.
//
// Start-up and the crib reveal run in child processes (this binary again,
// with a --child-* argument), so that every sample starts from a fresh
// process and its peak memory is its own.

#include "app/application.h"
#include "app/fonts.h"
#include "app/window_icon.h"
#include "drill/file_list.h"
#include "drill/folder_changes.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/following.h"
#include "drill/listings.h"
#include "drill/question_file.h"
#include "drill/round.h"
#include "drill/rules.h"
#include "drill/state.h"
#include "ui/captions.h"
#include "ui/tform1.h"
#include "ui/window_font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "median M ms (middle half A-B, all C-D)": how far one run can stray from
// the figure that counts.
std::string spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    char text[160];
    std::snprintf(text, sizeof text, "median %.1f ms (middle half %.1f-%.1f, all %.1f-%.1f)", median(values),
                  values[n / 4], values[(3 * n) / 4], values.front(), values.back());
    return text;
}

// Resident memory now, in kB.
long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string self;

// Runs this binary with the arguments in folder, with the environment's
// variables set so; returns its wall time in ms and whatever it printed.
// With untilLine, the time is until its first line came: a child whose
// thread waits on a share is reaped only once the share answers.
std::pair<double, std::string> runChild(const std::vector<std::string>& args, const fs::path& folder,
                                        const std::vector<std::pair<std::string, std::string>>& environment = {},
                                        bool untilLine = false)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(self.data());
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    double elapsed = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        if (untilLine && elapsed == 0 && out.find('\n') != std::string::npos) {
            elapsed = millisecondsSince(start);
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (elapsed == 0)
        elapsed = millisecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", args.front().c_str());
        std::exit(1);
    }
    return {elapsed, out};
}

void printCase(const char* name, double value, double floor, const char* floorName, double target)
{
    std::printf("%s: %.2fx %s (target <= %gx)\n", name, value / floor, floorName, target);
}

// A figure against a fixed budget, printed as a ratio like the others.
void printBudget(const char* name, double value, double budget)
{
    std::printf("%s: %.2fx budget of %g ms (target <= 1x)\n", name, value / budget, budget);
}

// A case whose target lies within the spread of a run: the milliseconds
// beside the ratio, the median's against the budget that the target makes
// of the floor's.
void printCaseInBudget(const char* name, double value, double floor, const char* floorName, double target)
{
    std::printf("%s: %.2fx %s (target <= %gx: %.1f ms, budget %.1f ms)\n", name, value / floor, floorName, target,
                value, target * floor);
}

// --- children ---

// Quits the application, from the event loop, at the watched window's first
// activation.
class QuitOnActivation : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && static_cast<QWidget*>(watched)->isActiveWindow())
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

int childBareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(589, 409);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.isActiveWindow())
            QApplication::quit();
    });
    poll.start(0);
    return QApplication::exec();
}

// The floor of the drill window's start: a window with the same widgets,
// geometry, captions, fonts and icon, made through the same Qt calls, with
// no drill, confinement or collator. It quits once first activated, as the
// program's start does.
int childFloorWindow(char** argv)
{
    // The program's name alone, as the program's start gives Qt.
    int argc = 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tudod"));
    QApplication::setDesktopFileName(QStringLiteral("tudod"));
    tudod::setUpWindowIcon();
    tudod::setUpFonts();
    QWidget window(nullptr,
                   Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(captions::kWindow);
    keepFontForRatio(&window);
    window.setFixedSize(589, 409);
    const auto label = [&window](int left, int top, const QString& caption) {
        auto* made = new QLabel(&window);
        made->setTextFormat(Qt::PlainText);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        made->setAutoFillBackground(true);
        made->move(left, top);
        made->setText(caption);
        made->resize(caption.isEmpty() ? 3 : made->fontMetrics().horizontalAdvance(caption), 13);
    };
    label(8, 120, captions::kLabel1);
    label(8, 160, captions::kLabel2);
    label(304, 160, captions::kLabel3);
    label(304, 8, captions::kLabel4);
    label(24, 16, captions::kLabel5);
    label(144, 16, QString());
    label(24, 56, captions::kLabel7);
    label(112, 56, QString());
    label(216, 16, captions::kLabel9);
    label(216, 32, captions::kLabel10);
    label(224, 48, captions::kLabel11);
    for (const int top : {16, 32, 48})
        label(248, top, QString());
    label(48, 120, QString());
    const auto pane = [&window](int left, const QString& family) {
        auto* made = new QPlainTextEdit(&window);
        made->setGeometry(left, 176, 281, 225);
        made->setFont(pixelFont(family));
        made->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        made->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        made->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        made->setTabChangesFocus(true);
        return made;
    };
    QPlainTextEdit* answer = pane(8, QStringLiteral("Courier"));
    auto* task = new QLineEdit(&window);
    task->setGeometry(8, 136, 577, 21);
    auto* list = new QListView(&window);
    list->setModel(new QStringListModel(list));
    list->setGeometry(304, 24, 281, 105);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    const auto button = [&window](int left, const QString& caption) {
        auto* made = new QPushButton(caption, &window);
        made->setGeometry(left, 80, 75, 25);
        made->setAutoDefault(true);
    };
    button(16, captions::kButton1);
    button(112, captions::kButton2);
    auto* bar = new QScrollBar(Qt::Horizontal, &window);
    bar->setGeometry(24, 32, 153, 16);
    bar->setRange(0, 300);
    bar->setValue(120);
    button(208, captions::kButton3);
    pane(304, QStringLiteral("Courier New"));
    answer->setFocus();
    QuitOnActivation quit;
    window.installEventFilter(&quit);
    window.show();
    window.activateWindow();
    return QApplication::exec();
}

// A child's application and drill window, its folder the working one; an
// error ends the child, as there is no learner to show a box to.
struct ChildWindow {
    ChildWindow(int& argc, char** argv)
        : app(argc, argv), form((tudod::setUpFonts(), state), &ChildWindow::fail, drill::PendingNames())
    {
    }

    static void fail(QWidget*, const std::exception& e)
    {
        std::fprintf(stderr, "error: %s\n", e.what());
        std::exit(1);
    }

    QApplication app;
    drill::DrillState state;
    TForm1 form;
};

// When a pane was first painted with text in it, after start.
class FirstPaint : public QObject {
public:
    Clock::time_point start;
    double after = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (after < 0 && event->type() == QEvent::Paint) {
            const auto* pane = qobject_cast<QPlainTextEdit*>(watched->parent());
            if (pane != nullptr && !pane->document()->isEmpty())
                after = millisecondsSince(start);
        }
        return false;
    }
};

// Reveals the crib of crib.txt in the real window, or, as the floor, reads
// the same bytes (as many as a reveal shows at most) and puts them into a
// pane of the same size in one go. Prints milliseconds and the peak memory
// that the reveal added, in kB, then the longest the event loop was held
// meanwhile and the time from the click until the crib's first lines were
// painted, in milliseconds.
int childReveal(int argc, char** argv, bool floor)
{
    // The folder, crib.txt alone, is read when the window is shown.
    ChildWindow child(argc, argv);
    drill::DrillState& state = child.state;
    TForm1& form = child.form;
    QPlainTextEdit pane;
    pane.setGeometry(304, 176, 281, 225);
    pane.setFont(form.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->font());
    pane.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (floor)
        pane.show();
    else
        form.show();
    QApplication::processEvents();
    // A read finishes as an event of its own once it takes a while.
    const auto settle = [&form] {
        while (form.drill().reading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    form.feltesz("crib.txt");
    settle();
    state.QuestionFileName = "crib.txt";

    // The loop is free whenever a zero timer fires: the longest gap between
    // two is the longest hold, the click's own time included.
    double longestHold = 0;
    Clock::time_point lastFree;
    QTimer free;
    QObject::connect(&free, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestHold = std::max(longestHold, std::chrono::duration<double, std::milli>(now - lastFree).count());
        lastFree = now;
    });
    QWidget* crib = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->viewport();
    if (floor)
        crib = pane.viewport();
    FirstPaint firstPaint;
    crib->installEventFilter(&firstPaint);

    const long before = residentKilobytes();
    const long peakBefore = peakKilobytes();
    const auto start = Clock::now();
    firstPaint.start = start;
    lastFree = start;
    free.start(0);
    if (floor) {
        std::ifstream in("crib.txt", std::ios::binary);
        std::string bytes(drill::kCribLimits.bytes, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        pane.setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    } else {
        form.Button2Click();
        settle();
    }
    QApplication::processEvents();
    const double elapsed = millisecondsSince(start);
    free.stop();
    const long added = std::max(peakKilobytes(), peakBefore) - before;
    std::printf("%.3f %ld %.3f %.3f\n", elapsed, added, longestHold, firstPaint.after);
    return 0;
}

// Poses crib.txt in the real window, shown: prints the longest the event
// loop was held from the click until the task is drawn, and then the
// longest repaint of the task box, in milliseconds.
int childPose(int argc, char** argv)
{
    ChildWindow child(argc, argv);
    TForm1& form = child.form;
    form.show();
    QApplication::processEvents();
    double longestHold = 0;
    Clock::time_point lastFree = Clock::now();
    QTimer free;
    QObject::connect(&free, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestHold = std::max(longestHold, std::chrono::duration<double, std::milli>(now - lastFree).count());
        lastFree = now;
    });
    free.start(0);
    lastFree = Clock::now();
    form.feltesz("crib.txt");
    while (form.drill().reading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Drawn, and drawn again, as a repaint of the window does.
    for (int i = 0; i < 3; ++i) {
        form.update();
        QApplication::processEvents();
    }
    free.stop();
    // Then each repaint of the task box, as when its caret blinks.
    auto* task = form.findChild<QWidget*>(QStringLiteral("Edit1"));
    double longestRepaint = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        task->repaint();
        longestRepaint = std::max(longestRepaint, millisecondsSince(start));
    }
    std::printf("%.3f %.3f\n", longestHold, longestRepaint);
    return 0;
}

void makeFiles(const fs::path& folder, int count);

// The window following an empty folder while another thread writes count
// question files into it: prints the longest the event loop went without
// running a 1-ms timer, in ms, and how many listings brought the names in.
int childBurst(int argc, char** argv, int count)
{
    ChildWindow child(argc, argv);
    TForm1& form = child.form;
    std::unique_ptr<drill::InotifyWatch> watch = drill::InotifyWatch::open();
    if (!watch) {
        std::fprintf(stderr, "no inotify\n");
        return 1;
    }
    form.followFolder(drill::HeldFolder::working(), std::move(watch),
                      std::make_shared<const drill::FileNameOrder>(drill::collationLocale()));
    form.show();
    const auto* list = form.findChild<QListView*>(QStringLiteral("FileListBox1"));
    // The first listing, which sets the watch, in.
    const drill::Listings& listings = form.drill().listings();
    while (listings.followListings() == 0 || listings.pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int listingsBefore = listings.followListings();
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    std::thread writer([count] { makeFiles(".", count); });
    sinceTick.start();
    tick.start();
    while (list->model()->rowCount() < count || listings.pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    writer.join();
    std::printf("%.3f %d\n", static_cast<double>(longest) / 1e6, listings.followListings() - listingsBefore);
    return 0;
}

// --- the cases ---

// Accented and numbered names, as a learner's folder has them: their order
// needs the collator, digit runs and all.
void makeFiles(const fs::path& folder, int count)
{
    const char* const subjects[] = {
        "\xc3\x81lgebra", "\xc3\xb6sszead\xc3\xa1s", "Sz\xc3\xa1mtan", "fizika", "t\xc3\xb6rt\xc3\xa9nelem",
        "\xc3\xa9nek",    "Csillag\xc3\xa1szat"};
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(subjects[i % 7]) + " " + std::to_string(i / 7 + 1) + ".txt";
        std::ofstream out(folder / name, std::ios::binary);
        out << "Feladat " << i << "\r\nMegold\xe1s\r\n";
    }
}

// A home whose own fonts fontconfig has no cache of: count copies of the
// system's TrueType fonts in ~/.local/share/fonts, and an empty cache
// folder. Confined from its start, the program cannot save the cache that
// fontconfig makes of them, so it scans them at every start.
void makeHomeWithFonts(const fs::path& home, int count)
{
    std::vector<fs::path> fonts;
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts"))
        if (entry.path().extension() == ".ttf")
            fonts.push_back(entry.path());
    std::sort(fonts.begin(), fonts.end());
    const fs::path folder = home / ".local" / "share" / "fonts";
    fs::create_directories(folder);
    fs::create_directories(home / ".cache");
    for (int i = 0; i < count && !fonts.empty(); ++i)
        fs::copy_file(
            fonts[static_cast<std::size_t>(i) % fonts.size()],
            folder / (std::to_string(i) + "-" + fonts[static_cast<std::size_t>(i) % fonts.size()].filename().string()));
}

void benchStartup(const fs::path& root)
{
    const fs::path many = root / "many";
    const fs::path empty = root / "empty";
    makeFiles(many, 10000);
    fs::create_directories(empty);
    const fs::path plainHome = root / "home";
    const fs::path fontsHome = root / "home-fonts";
    fs::create_directories(plainHome / ".cache");
    makeHomeWithFonts(fontsHome, 200);
    const auto in = [](const fs::path& home) {
        return std::vector<std::pair<std::string, std::string>>{
            {"HOME", home.string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"XDG_DATA_HOME", (home / ".local" / "share").string()}};
    };
    // A start takes tens of milliseconds and a busy moment of the machine
    // can double one: the median of this many stays put when a few stray.
    constexpr int kRuns = 31;
    std::vector<double> manyTimes, emptyTimes, floorTimes, bareTimes, plainHomeTimes, fontsHomeTimes;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved, so that a busy moment of the machine hits all alike.
        manyTimes.push_back(runChild({"--child-app"}, many).first);
        emptyTimes.push_back(runChild({"--child-app"}, empty).first);
        floorTimes.push_back(runChild({"--child-floor"}, empty).first);
        bareTimes.push_back(runChild({"--child-bare"}, empty).first);
        plainHomeTimes.push_back(runChild({"--child-app"}, empty, in(plainHome)).first);
        fontsHomeTimes.push_back(runChild({"--child-app"}, empty, in(fontsHome)).first);
    }
    const double m = median(manyTimes);
    const double e = median(emptyTimes);
    const double f = median(floorTimes);
    const double b = median(bareTimes);
    std::printf("startup, %d runs of each, interleaved\n", kRuns);
    std::printf("startup, 10000 question files: %s\n", spread(manyTimes).c_str());
    std::printf("startup, empty folder: %s\n", spread(emptyTimes).c_str());
    std::printf("startup, the floor window (the same widgets, fonts and icon; no drill): %s\n",
                spread(floorTimes).c_str());
    std::printf("startup, bare Qt window: %s\n", spread(bareTimes).c_str());
    printCaseInBudget("startup with 10000 files", m, e, "empty-folder start", 1.05);
    printCaseInBudget("startup in an empty folder", e, f, "floor window", 1.1);
    std::printf("startup in an empty folder: %.2fx bare Qt window (no target)\n", e / b);
    std::printf("startup, a fresh home: %s\n", spread(plainHomeTimes).c_str());
    std::printf("startup, a fresh home with 200 fonts of its own, no font cache: %s\n", spread(fontsHomeTimes).c_str());
    std::printf("startup with 200 uncached fonts of the learner's: %.2fx fresh-home start (no target)\n",
                median(fontsHomeTimes) / median(plainHomeTimes));
}

// The start on a share whose every operation in the folder takes 8 s (the
// tests' FUSE file system): the window is shown within 1 s of the start.
void benchSlowShare(const fs::path& root)
{
    const char* const kCase = "start on a share whose every operation takes 8 s";
    const fs::path share = root / "share";
    fs::create_directories(share);
    if (access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) {
        std::printf("%s: skipped, no FUSE file system can be mounted here\n", kCase);
        return;
    }
    const std::string mountPoint = share.string();
    const std::string log = (root / "share.log").string();
    const pid_t server = fork();
    if (server == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/python3", "python3", TUDOD_SLOW_FS, mountPoint.c_str(), "8", "8", log.c_str(), "8",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto mounted = [&mountPoint] {
        std::ifstream mounts("/proc/self/mounts");
        for (std::string line; std::getline(mounts, line);)
            if (line.find(" " + mountPoint + " fuse") != std::string::npos)
                return true;
        return false;
    };
    for (int i = 0; i < 100 && !mounted(); ++i)
        usleep(100000);
    if (mounted()) {
        // Each run is reaped only once the share has answered the folder
        // thread's operation of the moment, so a few.
        constexpr int kRuns = 3;
        std::vector<double> times;
        for (int i = 0; i < kRuns; ++i)
            times.push_back(runChild({"--child-shown"}, share, {}, true).first);
        std::printf("%s, window shown: %s\n", kCase, spread(times).c_str());
        printCase(kCase, median(times), 1000, "1 s budget", 1);
    } else {
        std::printf("%s: skipped, the FUSE file system did not mount\n", kCase);
    }
    const std::string unmount = "fusermount3 -uz '" + mountPoint + "' 2>/dev/null";
    if (std::system(unmount.c_str()) != 0) {
        // Not mounted: nothing to undo.
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

double timeTaskRead(const std::string& name)
{
    constexpr int kReads = 2000;
    std::vector<double> samples;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        std::size_t total = 0;
        for (int i = 0; i < kReads; ++i) {
            drill::QuestionFile file(name);
            total += drill::readTask(file).size();
        }
        samples.push_back(millisecondsSince(start) * 1000 / kReads);
        if (total == 0)
            std::exit(1);
    }
    return median(samples);
}

// UTF-16 LE with its mark, as Notepad saves "Unicode", of Latin-1 text.
std::string asUtf16(const std::string& latin1)
{
    std::string bytes;
    bytes.reserve(latin1.size() * 2);
    for (const char c : latin1) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A file of the task line and then lines of the letter until it has size bytes.
void writeTaskFile(const fs::path& file, const std::string& task, char letter, std::size_t size, bool utf16)
{
    std::ofstream out(file, std::ios::binary);
    const std::string line = std::string(62, letter) + "\r\n";
    const std::string mark = utf16 ? "\xff\xfe" : "";
    out << mark << (utf16 ? asUtf16(task) : task);
    const std::string block = utf16 ? asUtf16(line) : line;
    for (std::size_t written = mark.size() + task.size(); written < size; written += block.size())
        out << block;
}

// A listing again of the folder the list holds, as a followed folder is
// listed on a change, against the start's own listing of it.
void benchRelisting(const fs::path& root)
{
    const fs::path many = root / "relisting";
    makeFiles(many, 10000);
    const fs::path previous = fs::current_path();
    fs::current_path(many);
    const drill::FileNameOrder order(drill::collationLocale());
    const std::vector<std::string> shown = drill::listQuestionFiles(drill::openFolder("."), order);
    std::vector<double> startTimes, againTimes;
    std::size_t changes = 0;
    for (int round = 0; round < 41; ++round) {
        auto start = Clock::now();
        const std::vector<std::string> listed = drill::listQuestionFiles(drill::openFolder("."), order);
        startTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        std::vector<std::string> fresh;
        drill::FollowedFolder followed;
        drill::listFollowed({}, drill::HeldFolder::working(), followed, nullptr, order, fresh);
        changes += drill::rowChanges(shown, fresh).size();
        againTimes.push_back(millisecondsSince(start));
        if (listed.size() != 10000 || fresh.size() != 10000)
            std::exit(1);
    }
    fs::current_path(previous);
    if (changes != 0)
        std::exit(1);
    std::printf("start's listing, 10000 files: %s\n", spread(startTimes).c_str());
    std::printf("listing again, 10000 files: %s\n", spread(againTimes).c_str());
    printCase("listing again of 10000 files", median(againTimes), median(startTimes), "start's listing", 1.1);
}

// What rounds add to a followed folder's listing of 10,000 names, against
// that listing itself, and to a pose.
void benchRounds(const fs::path& root)
{
    const fs::path many = root / "relisting";
    const drill::FileNameOrder order(drill::collationLocale());
    const std::vector<std::string> names = drill::listQuestionFiles(drill::openFolder(many.string()), order);
    if (names.size() != 10000)
        std::exit(1);
    const fs::path previous = fs::current_path();
    fs::current_path(many);
    std::vector<double> roundTimes, listingTimes, poseTimes;
    std::size_t changes = 0;
    for (int run = 0; run < 41; ++run) {
        drill::Round round;
        round.listed(names);
        auto start = Clock::now();
        round.listed(names);
        roundTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        std::vector<std::string> fresh;
        drill::FollowedFolder followed;
        drill::listFollowed({}, drill::HeldFolder::working(), followed, nullptr, order, fresh);
        changes += drill::rowChanges(names, fresh).size();
        listingTimes.push_back(millisecondsSince(start));
        std::mt19937 random(static_cast<std::uint32_t>(run));
        std::size_t posed = 0;
        start = Clock::now();
        for (; round.anyLeft(); ++posed)
            round.shown(round.draw(random));
        poseTimes.push_back(millisecondsSince(start) * 1000 / static_cast<double>(posed));
        if (posed != names.size() || round.next().next != names.size())
            std::exit(1);
    }
    fs::current_path(previous);
    if (changes != 0)
        std::exit(1);
    std::printf("a round's part of a listing, 10000 names: %s\n", spread(roundTimes).c_str());
    std::printf("a round's draw and pose, 10000 names: median %.2f us\n", median(poseTimes));
    printCase("a round's part of a listing of 10000 files", median(roundTimes), median(listingTimes),
              "the listing again", 0.2);
}

// The longest hold of the event loop while 10,000 question files come into a
// followed folder at once, as an unpacked archive's do.
void benchBurst(const fs::path& root)
{
    constexpr int kRuns = 5;
    std::vector<double> holds;
    std::vector<double> listings;
    for (int i = 0; i < kRuns; ++i) {
        const fs::path folder = root / ("burst" + std::to_string(i));
        fs::create_directories(folder);
        std::istringstream out(runChild({"--child-burst"}, folder).second);
        double hold = 0;
        double count = 0;
        out >> hold >> count;
        holds.push_back(hold);
        listings.push_back(count);
        fs::remove_all(folder);
    }
    std::printf("burst of 10000 new files, longest event loop hold: %s; listings: median %.0f\n", spread(holds).c_str(),
                median(listings));
    printCase("event loop's longest hold during a burst of 10000 files", median(holds), 100, "100 ms budget", 1);
}

void benchTaskRead(const fs::path& root)
{
    const fs::path folder = root / "tasks";
    fs::create_directories(folder);
    const std::string task = "Sorold fel a magyar \xe1llamalap\xedt\xe1s f\xf5 esem\xe9nyeit!\r\n";
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const bool utf16 : {false, true}) {
        writeTaskFile("small.txt", task, 'k', 1024, utf16);
        writeTaskFile("big.txt", task, 'n', 50u * 1024 * 1024, utf16);
        const double small = timeTaskRead("small.txt");
        const double big = timeTaskRead("big.txt");
        const char* const kind = utf16 ? " UTF-16" : "";
        std::printf("task read, 1 KB%s file: %.2f us\n", kind, small);
        std::printf("task read, 50 MB%s file: %.2f us\n", kind, big);
        printCase(utf16 ? "task read of a 50 MB UTF-16 file" : "task read of a 50 MB file", big, small,
                  utf16 ? "1 KB UTF-16 file" : "1 KB file", 2);
    }
    fs::current_path(previous);
}

// A crib of lines of 50 bytes of UTF-8 Hungarian text.
void writeCrib(const fs::path& folder, int lines)
{
    fs::create_directories(folder);
    std::ofstream crib(folder / "crib.txt", std::ios::binary);
    crib << "Feladat\r\n";
    const std::string line = "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p "
                             "megold\xc3\xa1s sor";
    const std::string padded = line + std::string(48 - line.size(), '.');
    for (int i = 0; i < lines; ++i)
        crib << padded << "\r\n";
}

// The pose of a task of one line of 1 MiB, more than posing reads, in words
// or in scripts that need several fonts, against the 100 ms that the loop
// may be held.
void benchLongTasks(const fs::path& root)
{
    // The second changes script, and font, at every character: the most
    // runs that Qt shapes one by one.
    const std::vector<std::pair<const char*, std::string>> kinds = {
        {"Hungarian words", "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p "},
        {"nine scripts by turns",
         "a\xce\xb1 \xd0\xb6\xe6\xbc\xa2\xd8\xb9\xf0\x9f\x98\x80\xe0\xa4\x95\xed\x95\x9c\xe0\xb9\x84"}};
    for (const auto& [kind, words] : kinds) {
        const fs::path folder = root / (std::string("task-") + kind);
        fs::create_directories(folder);
        std::string line;
        while (line.size() + words.size() <= 1024 * 1024)
            line += words;
        std::ofstream(folder / "crib.txt", std::ios::binary) << line << "\r\nmegold\xc3\xa1s\r\n";
        std::vector<double> holds, repaints;
        for (int i = 0; i < 5; ++i) {
            std::istringstream out(runChild({"--child-pose"}, folder).second);
            double hold = 0;
            double repaint = 0;
            out >> hold >> repaint;
            holds.push_back(hold);
            repaints.push_back(repaint);
        }
        const std::string name = std::string("pose of a task of one line of 1 MiB, ") + kind;
        std::printf("%s: longest event-loop hold %s\n", name.c_str(), spread(holds).c_str());
        std::printf("%s: a repaint of the task box %s\n", name.c_str(), spread(repaints).c_str());
        printBudget((name + ", longest event-loop hold").c_str(), median(holds), 100);
        printBudget((name + ", a repaint of the task box").c_str(), median(repaints), 100);
    }
}

// A crib of one line of about size bytes: the words of a crib's line, over
// and over, as a text pasted in without its line breaks.
void writeOneLineCrib(const fs::path& folder, std::size_t size)
{
    fs::create_directories(folder);
    std::ofstream crib(folder / "crib.txt", std::ios::binary);
    const std::string task = "Feladat\r\n";
    crib << task;
    const std::string words = "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p "
                              "megold\xc3\xa1s sor ";
    std::string line;
    line.reserve(size);
    while (line.size() + words.size() <= size - task.size() - 2)
        line += words;
    crib << line << "\r\n";
}

// The reveal's longest hold of the event loop and its time to the first
// lines on screen, in milliseconds, medians of the runs.
struct Responsiveness {
    double longestHold = 0;
    double firstLines = 0;
};

Responsiveness benchReveal(const fs::path& folder, const char* name)
{
    constexpr int kRuns = 5;
    std::vector<double> times, floorTimes, memory, floorMemory, holds, firstLines;
    for (int i = 0; i < kRuns; ++i) {
        for (const bool floor : {false, true}) {
            std::istringstream out(runChild({floor ? "--child-reveal-floor" : "--child-reveal"}, folder).second);
            double ms = 0;
            double kb = 0;
            double hold = 0;
            double first = 0;
            out >> ms >> kb >> hold >> first;
            (floor ? floorTimes : times).push_back(ms);
            (floor ? floorMemory : memory).push_back(kb);
            if (!floor) {
                holds.push_back(hold);
                firstLines.push_back(first);
            }
        }
    }
    const double t = median(times);
    const double ft = median(floorTimes);
    const double m = median(memory);
    const double fm = median(floorMemory);
    std::printf("%s: %.1f ms, %.1f MB peak added\n", name, t, m / 1024);
    std::printf("%s, floor (read + one setPlainText): %.1f ms, %.1f MB peak added\n", name, ft, fm / 1024);
    printCase((std::string(name) + " time").c_str(), t, ft, "floor", 1.3);
    printCase((std::string(name) + " peak memory").c_str(), m, fm, "floor", 1.3);
    std::printf("%s: longest event-loop hold %s\n", name, spread(holds).c_str());
    std::printf("%s: click to first crib lines on screen %s\n", name, spread(firstLines).c_str());
    return {median(holds), median(firstLines)};
}

// The reveal, in the real window, of a crib of one long line against one of
// the same size in lines of 50 bytes: the time until it is all in, and the
// longest hold of the event loop meanwhile.
void benchOneLineReveal(const fs::path& root, const char* name, std::size_t size)
{
    const fs::path oneLine = root / (std::string("one-line-") + std::to_string(size));
    const fs::path lines = root / (std::string("lines-") + std::to_string(size));
    writeOneLineCrib(oneLine, size);
    writeCrib(lines, static_cast<int>(size / 50) - 1);
    constexpr int kRuns = 5;
    std::vector<double> times, lineTimes, holds, lineHolds;
    for (int i = 0; i < kRuns; ++i) {
        for (const bool ordinary : {false, true}) {
            std::istringstream out(runChild({"--child-reveal"}, ordinary ? lines : oneLine).second);
            double ms = 0;
            double kb = 0;
            double hold = 0;
            out >> ms >> kb >> hold;
            (ordinary ? lineTimes : times).push_back(ms);
            (ordinary ? lineHolds : holds).push_back(hold);
        }
    }
    std::printf("%s: reveal %s\n", name, spread(times).c_str());
    std::printf("%s, the same size in lines of 50 bytes: reveal %s\n", name, spread(lineTimes).c_str());
    std::printf("%s: longest event-loop hold %s\n", name, spread(holds).c_str());
    std::printf("%s, the same size in lines of 50 bytes: longest event-loop hold %s\n", name,
                spread(lineHolds).c_str());
    printCase((std::string(name) + " reveal").c_str(), median(times), median(lineTimes), "the same in lines", 1.5);
    printBudget((std::string(name) + " reveal, longest event-loop hold").c_str(), median(holds), 100);
}

void benchReveals(const fs::path& root)
{
    // 400,000 lines: 20 MB.
    writeCrib(root / "crib", 400000);
    const Responsiveness crib = benchReveal(root / "crib", "crib reveal");
    printBudget("20 MB crib reveal, click to first lines on screen", crib.firstLines, 200);
    // The largest crib that is shown whole: the limit's 32 MiB less a line.
    const int largest = static_cast<int>(drill::kCribLimits.bytes / 50) - 1;
    writeCrib(root / "largest", largest);
    benchReveal(root / "largest", "largest whole crib reveal");
    // Twice the limit, shown up to it, with the line that says so.
    writeCrib(root / "capped", 2 * largest);
    const Responsiveness capped = benchReveal(root / "capped", "capped crib reveal");
    printBudget("capped crib reveal, longest event-loop hold", capped.longestHold, 100);
}

void benchOneLineReveals(const fs::path& root)
{
    benchOneLineReveal(root, "crib of one 5 MB line", 5u * 1000 * 1000);
    // As long as a crib is shown whole.
    benchOneLineReveal(root, "crib of one 32 MiB line", drill::kCribLimits.bytes);
}

} // namespace

int main(int argc, char** argv)
{
    self = fs::canonical("/proc/self/exe").string();
    // The children draw nowhere; the measurement is of the program's work.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1 && std::string(argv[1]) != "--only") {
        const std::string mode = argv[1];
        // The mode is the benchmark's argument, not one for the program.
        if (mode == "--child-app")
            return tudod::run(1, argv, tudod::RunMode::QuitAfterFirstActivation);
        if (mode == "--child-burst")
            return childBurst(argc, argv, 10000);
        if (mode == "--child-shown") {
            const int status = tudod::run(1, argv, tudod::RunMode::QuitOnceShown);
            std::printf("shown\n");
            std::fflush(stdout);
            // Without waiting for the folder thread, which the share holds.
            _exit(status);
        }
        if (mode == "--child-bare")
            return childBareWindow(argc, argv);
        if (mode == "--child-floor")
            return childFloorWindow(argv);
        if (mode == "--child-reveal")
            return childReveal(argc, argv, false);
        if (mode == "--child-pose")
            return childPose(argc, argv);
        if (mode == "--child-reveal-floor")
            return childReveal(argc, argv, true);
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    char pattern[] = "/tmp/tudod-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path root = pattern;
    // Every child has a runtime folder, as a desktop session gives it, and
    // Qt makes none in /tmp.
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // "--only CASE..." runs those cases alone, by the names here.
    const std::vector<std::pair<std::string, void (*)(const fs::path&)>> cases = {
        {"startup", benchStartup},     {"relisting", benchRelisting}, {"rounds", benchRounds},
        {"burst", benchBurst},         {"share", benchSlowShare},     {"task", benchTaskRead},
        {"long-task", benchLongTasks}, {"reveal", benchReveals},      {"one-line", benchOneLineReveals}};
    const std::vector<std::string> only(argv + std::min(argc, 2), argv + argc);
    for (const auto& [name, run] : cases)
        if (only.empty() || std::find(only.begin(), only.end(), name) != only.end())
            run(root);
    fs::remove_all(root);
    return 0;
}
