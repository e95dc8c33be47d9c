// The real editor under an X server of its own (Xvfb): started on a copy of the demo folder, it must show
// on the screen exactly what its back buffer holds, with the grid where the mapping puts it, the active
// view's frame and the captions; F2 and W change the layout, a resize lays the views out again, and Alt+F4
// ends it through the close handler, which writes the settings.

#include <gtest/gtest.h>

#include "foundation/UChunkFile.h"
#include "support/TempDir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280, SCREEN_H = 800;

// Starts `argv` in `dir` with `env` added to this process's environment; the child's pid.
pid_t Start(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
            const std::string& output)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (!output.empty()) {
        std::FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (out) ::dup2(::fileno(out), 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Runs a command to its end; its exit status (-1 when it did not end normally).
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    const pid_t pid = Start(argv, "", env, "");
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string Capture(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    const std::string path = fs::temp_directory_path() / ("bh_capture_" + std::to_string(::getpid()));
    const pid_t pid = Start(argv, "", env, path);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool OnPath(const char* program)
{
    return RunToEnd({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}) == 0;
}

struct ViewPlace {
    int left = 0, top = 0, right = 0, bottom = 0, px = 0, py = 0, zoom_in = 1, zoom_out = 1;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct BrushBox {
    float lo[3] = {}, hi[3] = {};
};

struct Report {
    int sequence = -1, screen_w = 0, screen_h = 0, origin_x = 0, origin_y = 0, active = -1, full = 0, grid = 0;
    int state = -1, undo = -1;
    int brush_count = -1, entity_count = -1, modified = -1;  // the scene's counts and the project's modified mark
    ViewPlace views[4];
    std::vector<BrushBox> brushes;
    int box_shown = -1;                    // the controller's selection box is drawn
    std::vector<int> selected;             // indices of the selected brushes
    std::map<int, std::string> materials;  // selected brush -> material of its first surface
    std::map<int, double> terrain;         // terrain brush -> sum of its grid's heights
    struct Place {
        int x = 0, y = 0, w = 0, h = 0;
        int CentreX() const { return x + w / 2; }
        int CentreY() const { return y + h / 2; }
    };
    std::map<std::string, Place> controls;  // the tool window ("Console") and its controls, on the screen
    std::vector<uint8_t> back;              // X8R8G8B8, little-endian

    // 0xRRGGBB of the back buffer at screen pixel (x, y) of the main window's client area.
    uint32_t Back(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(screen_w) + size_t(x)) * 4;
        return (uint32_t(back[i + 2]) << 16) | (uint32_t(back[i + 1]) << 8) | back[i];
    }
};

bool ReadReport(const std::string& path, Report& report)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string word;
    Report r;
    while (in >> word) {
        if (word == "sequence")
            in >> r.sequence;
        else if (word == "screen")
            in >> r.screen_w >> r.screen_h;
        else if (word == "origin")
            in >> r.origin_x >> r.origin_y;
        else if (word == "active")
            in >> r.active;
        else if (word == "full")
            in >> r.full;
        else if (word == "grid")
            in >> r.grid;
        else if (word == "state")
            in >> r.state;
        else if (word == "undo")
            in >> r.undo;
        else if (word == "brush") {
            int i = 0;
            BrushBox b;
            in >> i >> b.lo[0] >> b.lo[1] >> b.lo[2] >> b.hi[0] >> b.hi[1] >> b.hi[2];
            r.brushes.push_back(b);
        } else if (word == "selection") {
            int count = 0;
            in >> r.box_shown >> count;
            for (int k = 0; k < count && in; ++k) {
                int index = -1;
                in >> index;
                r.selected.push_back(index);
            }
        } else if (word == "material") {
            int i = 0;
            std::string material;
            in >> i >> material;
            r.materials[i] = material;
        } else if (word == "terrain") {
            int i = 0;
            double heights = 0.0;
            in >> i >> heights;
            r.terrain[i] = heights;
        } else if (word == "window" || word == "control") {
            std::string name;
            Report::Place p;
            in >> name >> p.x >> p.y >> p.w >> p.h;
            r.controls[name] = p;
        } else if (word == "counts") {
            in >> r.brush_count >> r.entity_count >> r.modified;
        } else if (word == "view") {
            int v = 0;
            in >> v;
            if (v < 0 || v > 3) return false;
            ViewPlace& p = r.views[v];
            in >> p.left >> p.top >> p.right >> p.bottom >> p.px >> p.py >> p.zoom_in >> p.zoom_out;
        }
    }
    std::ifstream pixels(path + ".bgra", std::ios::binary);
    r.back.assign(std::istreambuf_iterator<char>(pixels), std::istreambuf_iterator<char>());
    if (r.back.size() != size_t(r.screen_w) * size_t(r.screen_h) * 4 || r.sequence < 0) return false;
    report = std::move(r);
    return true;
}

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

bool ReadPpm(const std::string& path, Screenshot& shot)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max_value = 0;
    in >> magic >> shot.width >> shot.height >> max_value;
    in.get();
    if (magic != "P6" || max_value != 255 || shot.width <= 0 || shot.height <= 0) return false;
    shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    return bool(in);
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "import"})
            ASSERT_TRUE(OnPath(program)) << program << " is missing: scripts/test.sh installs it";
        // A display number of our own: the first whose lock file is free.
        for (int n = 91; n < 140; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            display = ":" + std::to_string(n);
            break;
        }
        ASSERT_FALSE(display.empty());
        server = Start({"Xvfb", display, "-screen", "0",
                        std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24", "-nolisten", "tcp"},
                       "", {}, work.Path() + "/xvfb.log");
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not start";
        game = work.Path() + "/game";
        fs::copy(BH_SOURCE_DIR "/demo", game, fs::copy_options::recursive);
        report_path = work.Path() + "/report.txt";
    }
    void TearDown() override
    {
        if (editor > 0) {
            ::kill(editor, SIGKILL);
            ::waitpid(editor, nullptr, 0);
        }
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

    std::vector<std::string> DisplayEnv() const { return {"DISPLAY=" + display}; }

    void StartEditor()
    {
        editor = Start({BH_EDITOR_PROGRAM}, game,
                       {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + work.Path() + "/config",
                        "BH_EDITOR_REPORT=" + report_path, "QT_QPA_PLATFORM=xcb",
                        // libxkbcommon hands strndup a buffer without a terminator, which strndup may
                        // read up to its length; the strict string check would call that an overflow.
                        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=0"},
                       work.Path() + "/editor.log");
        ASSERT_TRUE(NextReport(-1, report));
        // The splash window goes a second after the event loop starts; screenshots are taken without it.
        bool splash_gone = false;
        for (int i = 0; i < 100 && !splash_gone; ++i) {
            splash_gone =
                RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "Brackenhold splash"}, DisplayEnv()) != 0;
            if (!splash_gone) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(splash_gone) << "the splash window stayed";
        window = Capture({"xdotool", "search", "--sync", "--name", "Brackenhold 2000"}, DisplayEnv());
        ASSERT_FALSE(window.empty());
        window = window.substr(0, window.find('\n'));
    }

    // Waits for a report newer than `after` (and a quiet screen); false after 30 seconds.
    bool NextReport(int after, Report& out)
    {
        for (int i = 0; i < 300; ++i) {
            Report r;
            if (ReadReport(report_path, r) && r.sequence > after) {
                std::this_thread::sleep_for(300ms);  // let a following redraw finish and report
                Report settled;
                if (ReadReport(report_path, settled) && settled.sequence == r.sequence) {
                    out = std::move(settled);
                    return true;
                }
                continue;
            }
            int status = 0;
            if (editor > 0 && ::waitpid(editor, &status, WNOHANG) == editor) {
                editor = -1;
                ADD_FAILURE() << "the editor ended early:\n" << Log();
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "no report\n" << Log();
        return false;
    }

    void Key(const std::string& keys)
    {
        RunToEnd({"xdotool", "windowfocus", "--sync", window}, DisplayEnv());
        ASSERT_EQ(RunToEnd({"xdotool", "key", keys}, DisplayEnv()), 0);
    }

    Screenshot Shoot(const std::string& name)
    {
        const std::string ppm = work.Path() + "/" + name + ".ppm";
        EXPECT_EQ(RunToEnd({"import", "-window", "root", "-depth", "8", "ppm:" + ppm}, DisplayEnv()), 0);
        // Kept for a person to look at when BH_SCREENSHOT_DIR names a folder.
        if (const char* keep = std::getenv("BH_SCREENSHOT_DIR"))
            RunToEnd({"convert", ppm, std::string(keep) + "/" + name + ".png"});
        Screenshot shot;
        EXPECT_TRUE(ReadPpm(ppm, shot));
        return shot;
    }

    // F7 compiles the level into the game folder's Maps\demo.hxm; Escape closes the compile window once the
    // compile is done.
    void CompileWithF7(const std::string& game)
    {
        Key("F7");
        bool compiled = false;
        for (int i = 0; i < 600 && !compiled; ++i) {
            compiled = RunToEnd({"sh", "-c", "test -s '" + game + "/Maps/demo.hxm'"}) == 0;
            if (!compiled) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(compiled) << Log();
        bool closed = false;
        for (int i = 0; i < 100 && !closed; ++i) {
            RunToEnd({"xdotool", "key", "Escape"}, DisplayEnv());
            std::this_thread::sleep_for(200ms);
            closed = RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^Map Compilation$"}, DisplayEnv()) != 0;
        }
        ASSERT_TRUE(closed) << "the compile window stayed";
    }

    std::string Log() const
    {
        std::ifstream in(work.Path() + "/editor.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Every pixel of every drawn view on the screen equals the back buffer's pixel: what the device drew,
    // shown one to one, unscaled.
    void ExpectScreenShowsBackBuffer(const Report& r, const Screenshot& shot)
    {
        for (int v = 0; v < 4; ++v) {
            const ViewPlace& p = r.views[v];
            if (p.Width() < 2 || p.Height() < 2) continue;
            int mismatches = 0;
            for (int y = p.top; y < p.bottom; ++y)
                for (int x = p.left; x < p.right; ++x) {
                    const int sx = x + r.origin_x, sy = y + r.origin_y;
                    if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
                    if (shot.At(sx, sy) != r.Back(x, y) && mismatches++ < 3)
                        ADD_FAILURE() << "view " << v << " pixel " << x << "," << y << " shows " << std::hex
                                      << shot.At(sx, sy) << " not " << r.Back(x, y);
                }
            EXPECT_EQ(mismatches, 0) << "view " << v;
        }
    }

    // Grid colours of an orthographic view's column at a row without a horizontal line, a quarter down the
    // view: clear of the perspective camera's marker, which the empty scene shows at the origin of the front
    // view (the camera stands at (0, 0, -500)).
    void ExpectGridColumns(const Report& r, const Screenshot& shot, int v)
    {
        const ViewPlace& p = r.views[v];
        const int step = p.zoom_out == 1 ? p.zoom_in * r.grid : std::max(r.grid / p.zoom_out, 1);
        int y = p.top + p.Height() / 4 + 3;
        while (((p.py + (y - p.top)) % step) == 0) ++y;  // a row the horizontal lines miss
        for (int x = p.left + 4; x < p.right - 4; ++x) {
            const int s = p.px + (x - p.left);
            const uint32_t expected = s == 0 ? 0x0000C8 : s % (8 * step) == 0 ? 0x000096 : s % step == 0 ? 0x000064 : 0;
            EXPECT_EQ(shot.At(x + r.origin_x, y + r.origin_y), expected) << "view " << v << " column " << x;
        }
    }

    // The main window's title once it is `title` (polled up to 20 seconds); what it was otherwise.
    std::string WaitForTitle(const std::string& title)
    {
        std::string now;
        for (int i = 0; i < 200; ++i) {
            now = Capture({"xdotool", "getwindowname", window}, DisplayEnv());
            while (!now.empty() && now.back() == '\n') now.pop_back();
            if (now == title) break;
            std::this_thread::sleep_for(100ms);
        }
        return now;
    }

    // Types `name` into the open project dialog and accepts it.
    void AnswerFileDialog(const std::string& name)
    {
        std::string dialog;
        for (int i = 0; i < 100 && dialog.empty(); ++i) {
            dialog = Capture({"xdotool", "search", "--name", "^(Open|Save As)$"}, DisplayEnv());
            if (dialog.empty()) std::this_thread::sleep_for(100ms);
        }
        ASSERT_FALSE(dialog.empty()) << "no file dialog\n" << Log();
        dialog = dialog.substr(0, dialog.find('\n'));
        RunToEnd({"xdotool", "windowfocus", "--sync", dialog}, DisplayEnv());
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(RunToEnd({"xdotool", "type", "--delay", "20", name}, DisplayEnv()), 0);
        ASSERT_EQ(RunToEnd({"xdotool", "key", "Return"}, DisplayEnv()), 0);
    }

    // Answers the open "Do you want to save active project?" box with `key` ("y", "n" or "Escape").
    void AnswerQuestion(const std::string& key)
    {
        std::string box;
        for (int i = 0; i < 100 && box.empty(); ++i) {
            box = Capture({"xdotool", "search", "--onlyvisible", "--name", "^Brackenhold 2000$"}, DisplayEnv());
            if (box.empty()) std::this_thread::sleep_for(100ms);
        }
        ASSERT_FALSE(box.empty()) << "no question\n" << Log();
        box = box.substr(0, box.find('\n'));
        RunToEnd({"xdotool", "windowfocus", "--sync", box}, DisplayEnv());
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(RunToEnd({"xdotool", "key", key}, DisplayEnv()), 0);
    }

    // Starts the editor, which reopens the demo level its settings name, and waits for the level's brushes.
    void StartOnTheDemoLevel(Report& opened)
    {
        ASSERT_NO_FATAL_FAILURE(StartEditor());
        ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
        opened = ReportUntil(report, [](const Report& r) { return r.brush_count > 30; });
        ASSERT_GT(opened.brush_count, 30);
        ASSERT_EQ(int(opened.brushes.size()), opened.brush_count);
    }

    // Closes the window, answers No to the question of the changed level and waits up to 20 seconds for the
    // editor to end; its wait status (-1 while it runs on).
    int CloseAnsweringNo()
    {
        Key("alt+F4");
        AnswerQuestion("n");
        int status = -1;
        for (int i = 0; i < 200 && editor > 0; ++i) {
            if (::waitpid(editor, &status, WNOHANG) == editor) editor = -1;
            std::this_thread::sleep_for(100ms);
        }
        return status;
    }

    // The settings scripts/run-demo.sh gives the demo: the start-up reopens the demo level. `values`: more
    // lines of the controller's key ("\"Name\"=dword:...\n").
    void WriteDemoSettings(const std::string& values = "")
    {
        fs::create_directories(work.Path() + "/config/Tallowin");
        std::ofstream(work.Path() + "/config/Tallowin/Brackenhold.settings")
            << "[HKEY_CURRENT_USER\\Software\\Tallowin\\Brackenhold]\n\"AutoLoadProject\"=dword:00000001\n"
            << values
            << "[HKEY_CURRENT_USER\\Software\\Local AppWizard-Generated Applications\\Brackenhold2\\Recent File List]\n"
            << "\"File1\"=\"Brackenhold\\\\Projects\\\\demo.bhp\"\n";
    }

    // `after` when `done` holds for it, else the reports after it until `done` holds for one (at most 50
    // more); the last one read.
    template <typename Done>
    Report ReportUntil(const Report& after, Done done)
    {
        Report r = after;
        for (int i = 0; i < 50 && !done(r); ++i) {
            if (!NextReport(r.sequence, r)) break;
        }
        return r;
    }

    // Opens the demo level through Ctrl+O; `opened` is the first report that shows its brushes.
    void OpenDemoLevel(Report& opened)
    {
        Key("ctrl+o");
        AnswerFileDialog("demo.bhp");
        ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp");
        ASSERT_TRUE(NextReport(report.sequence, opened));
        for (int i = 0; i < 50 && opened.brush_count <= 0; ++i) ASSERT_TRUE(NextReport(opened.sequence, opened));
    }

    bh_test::TempDir work{false};
    std::string display, game, report_path, window;
    pid_t server = -1, editor = -1;
    Report report;
};

TEST_F(EditorWindowTest, TheEditorShowsItsBackBufferWithGridFrameAndCaptionsAndQuitsThroughItsCloseHandler)
{
    StartEditor();
    const Report& r = report;
    ASSERT_EQ(r.screen_w, SCREEN_W);
    ASSERT_EQ(r.screen_h, SCREEN_H);
    Screenshot shot = Shoot("start");
    ExpectScreenShowsBackBuffer(r, shot);

    // Four panes of about equal size, laid out perspective, top / left, front.
    EXPECT_LT(r.views[3].right, r.views[0].left);
    EXPECT_LT(r.views[3].bottom, r.views[2].top);
    EXPECT_NEAR(r.views[0].Width(), r.views[3].Width(), 2);
    EXPECT_NEAR(r.views[1].Height(), r.views[0].Height(), 2);
    for (int v = 0; v < 3; ++v) ExpectGridColumns(r, shot, v);

    // The active view (the perspective view at start) has a white two-pixel frame; the others none.
    ASSERT_EQ(r.active, 3);
    const ViewPlace& p = r.views[3];
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(shot.At(p.left + d + r.origin_x, p.top + p.Height() / 2 + r.origin_y), 0xFFFFFFu);
        EXPECT_EQ(shot.At(p.right - 1 - d + r.origin_x, p.top + p.Height() / 2 + r.origin_y), 0xFFFFFFu);
        EXPECT_EQ(shot.At(p.left + p.Width() / 2 + r.origin_x, p.bottom - 1 - d + r.origin_y), 0xFFFFFFu);
    }
    EXPECT_NE(shot.At(r.views[0].left + r.origin_x, r.views[0].top + r.views[0].Height() / 2 + 1 + r.origin_y),
              0xFFFFFFu);
    // Every view's caption: light text right of the left edge, under the top edge.
    for (int v = 0; v < 4; ++v) {
        const ViewPlace& c = r.views[v];
        int light = 0;
        for (int y = c.top + 3; y < c.top + 16; ++y)
            for (int x = c.left + 3; x < c.left + 60; ++x) {
                const uint32_t rgb = shot.At(x + r.origin_x, y + r.origin_y);
                if (((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) > 180 && (rgb & 0xFF) > 180) ++light;
            }
        EXPECT_GT(light, 20) << "caption of view " << v;
    }

    // F2: the top view fills the splitter, the others collapse; W: four panes again.
    Key("F2");
    Report full;
    ASSERT_TRUE(NextReport(r.sequence, full));
    EXPECT_EQ(full.full, 1);
    EXPECT_GT(full.views[0].Width(), r.views[0].Width() + r.views[3].Width());
    EXPECT_GT(full.views[0].Height(), r.views[0].Height() + r.views[1].Height());
    EXPECT_LT(full.views[3].Width() * full.views[3].Height(), 4);
    shot = Shoot("full_view");
    ExpectScreenShowsBackBuffer(full, shot);
    ExpectGridColumns(full, shot, 0);

    Key("w");
    Report four;
    ASSERT_TRUE(NextReport(full.sequence, four));
    EXPECT_EQ(four.full, 0);
    EXPECT_NEAR(four.views[0].Width(), r.views[0].Width(), 2);

    // A smaller window lays the views out again and draws them at their new places.
    ASSERT_EQ(RunToEnd({"xdotool", "windowsize", "--sync", window, "900", "640"}, DisplayEnv()), 0);
    Report resized;
    ASSERT_TRUE(NextReport(four.sequence, resized));
    EXPECT_LT(resized.views[1].right, r.views[1].right);
    shot = Shoot("resized");
    ExpectScreenShowsBackBuffer(resized, shot);
    for (int v = 0; v < 3; ++v) ExpectGridColumns(resized, shot, v);

    // Alt+F4 closes the main window through its close handler: the settings are written and the editor ends.
    Key("alt+F4");
    int status = -1;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(editor, &status, WNOHANG) == editor) {
            editor = -1;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(editor, -1) << "the editor did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    EXPECT_TRUE(fs::exists(work.Path() + "/config/Tallowin/Brackenhold.settings"));
}

TEST_F(EditorWindowTest, ALeftDragInTheTopViewMakesABrushAndASecondDragMovesItWithUndo)
{
    StartEditor();
    const ViewPlace& top = report.views[0];
    ASSERT_EQ(report.grid, 8);
    ASSERT_EQ(report.views[0].zoom_in, 1);
    ASSERT_TRUE(report.brushes.empty());
    // The screen pixel of world point (x, z) of the top view: the pan offset plus the client pixel.
    const auto screen = [&](const Report& r, int x, int z) {
        return std::make_pair(std::to_string(r.origin_x + top.left + x - top.px),
                              std::to_string(r.origin_y + top.top - z - top.py));
    };
    const auto xdotool = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), "xdotool");
        ASSERT_EQ(RunToEnd(steps, DisplayEnv()), 0);
    };
    const auto drag = [&](int x0, int z0, int x1, int z1) {
        const auto [ax, ay] = screen(report, x0, z0);
        const auto [bx, by] = screen(report, x1, z1);
        xdotool({"mousemove", "--sync", ax, ay, "sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mousemove", "--sync",
                 bx, by});
    };
    // While the button is held the creation box is drawn, in red dashes, along the box's sides.
    drag(0, 0, 64, 64);
    Report dragging;
    ASSERT_TRUE(NextReport(report.sequence, dragging));
    EXPECT_EQ(dragging.state, 2);
    Screenshot shot = Shoot("brush_dragged");
    ExpectScreenShowsBackBuffer(dragging, shot);
    int red = 0;
    for (int z = 2; z < 62; ++z) {
        const int x = dragging.origin_x + top.left - top.px, y = dragging.origin_y + top.top - z - top.py;
        const uint32_t rgb = shot.At(x, y);
        if (((rgb >> 16) & 0xFF) > 100 && ((rgb >> 8) & 0xFF) < 60 && (rgb & 0xFF) < 60) ++red;
    }
    EXPECT_GT(red, 10);

    xdotool({"mouseup", "1"});
    Report made;
    ASSERT_TRUE(NextReport(dragging.sequence, made));
    ASSERT_EQ(made.brushes.size(), 1u) << Log();
    EXPECT_EQ(made.state, 3);  // a selection
    EXPECT_EQ(made.undo, 1);   // the creation
    const BrushBox& b = made.brushes[0];
    EXPECT_EQ(b.lo[0], 0.0f);
    EXPECT_EQ(b.hi[0], 64.0f);
    EXPECT_EQ(b.lo[2], 0.0f);
    EXPECT_EQ(b.hi[2], 64.0f);
    EXPECT_EQ(b.hi[1] - b.lo[1], 64.0f);  // the depth of the editor's first box
    ExpectScreenShowsBackBuffer(made, Shoot("brush_made"));

    // Dragged from inside: moved by the mouse step, and one undo action more.
    drag(32, 32, 48, 16);
    xdotool({"mouseup", "1"});
    Report moved;
    ASSERT_TRUE(NextReport(made.sequence, moved));
    ASSERT_EQ(moved.brushes.size(), 1u);
    EXPECT_EQ(moved.brushes[0].lo[0], 16.0f);
    EXPECT_EQ(moved.brushes[0].lo[2], -16.0f);
    EXPECT_EQ(moved.undo, 2);
    EXPECT_EQ(moved.state, 3);
    ExpectScreenShowsBackBuffer(moved, Shoot("brush_moved"));
}

TEST_F(EditorWindowTest, InMovieEditingCtrlClicksInTheTopViewAddPathPointsToTheSelectedBrush)
{
    StartEditor();
    const ViewPlace& top = report.views[0];
    ASSERT_EQ(report.grid, 8);
    const auto screen = [&](const Report& r, int x, int z) {
        return std::make_pair(r.origin_x + top.left + x - top.px, r.origin_y + top.top - z - top.py);
    };
    const auto xdotool = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), "xdotool");
        ASSERT_EQ(RunToEnd(steps, DisplayEnv()), 0);
    };
    const auto at = [&](int x, int z) {
        const auto [sx, sy] = screen(report, x, z);
        return std::vector<std::string>{"mousemove", "--sync", std::to_string(sx), std::to_string(sy)};
    };
    // A box dragged out in the top view is the selected object the keys belong to.
    std::vector<std::string> drag = at(0, 0);
    for (const char* s : {"sleep", "0.2", "mousedown", "1", "sleep", "0.2"}) drag.push_back(s);
    for (const std::string& s : at(64, 64)) drag.push_back(s);
    for (const char* s : {"sleep", "0.2", "mouseup", "1"}) drag.push_back(s);
    xdotool(drag);
    Report made;
    ASSERT_TRUE(NextReport(report.sequence, made));
    for (int i = 0; i < 20 && made.brush_count != 1; ++i) ASSERT_TRUE(NextReport(made.sequence, made));
    ASSERT_EQ(made.brush_count, 1) << Log();
    ASSERT_EQ(made.entity_count, 0);

    Key("ctrl+m");  // movie editing: the grid turns grey
    Report movie;
    ASSERT_TRUE(NextReport(made.sequence, movie));

    // Ctrl and a left click: a path key where the grid point under the mouse is.
    const auto ctrl_click = [&](int x, int z) {
        std::vector<std::string> steps = at(x, z);
        for (const char* s :
             {"sleep", "0.2", "keydown", "ctrl", "sleep", "0.1", "click", "1", "sleep", "0.1", "keyup", "ctrl"})
            steps.push_back(s);
        xdotool(steps);
    };
    ctrl_click(160, 40);
    Report one;
    ASSERT_TRUE(NextReport(movie.sequence, one));
    for (int i = 0; i < 20 && one.entity_count != 1; ++i) ASSERT_TRUE(NextReport(one.sequence, one));
    ASSERT_EQ(one.entity_count, 1) << Log();
    EXPECT_EQ(one.state, 3) << "the new key is selected";
    EXPECT_EQ(one.modified, 1);
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - Untitled"), "Brackenhold 2000 - Untitled") << "no project name yet";

    ctrl_click(240, -80);
    Report two;
    ASSERT_TRUE(NextReport(one.sequence, two));
    for (int i = 0; i < 20 && two.entity_count != 2; ++i) ASSERT_TRUE(NextReport(two.sequence, two));
    ASSERT_EQ(two.entity_count, 2) << Log();
    const Screenshot shot = Shoot("movie_keys");
    ExpectScreenShowsBackBuffer(two, shot);
    // The first key, no longer selected, shows as its magenta marker around the clicked point.
    const auto [kx, ky] = screen(two, 160, 40);
    int magenta = 0;
    for (int y = ky - 12; y <= ky + 12; ++y)
        for (int x = kx - 12; x <= kx + 12; ++x) magenta += shot.At(x, y) == 0xFF00FF;
    EXPECT_GT(magenta, 8) << "the key's marker";
    int far = 0;
    const auto [fx, fy] = screen(two, -160, 40);
    for (int y = fy - 12; y <= fy + 12; ++y)
        for (int x = fx - 12; x <= fx + 12; ++x) far += shot.At(x, y) == 0xFF00FF;
    EXPECT_EQ(far, 0) << "nothing where no key was placed";
}

TEST_F(EditorWindowTest, CtrlAndTheRightButtonInAFlatViewPlacesTheEntityPagesTemplateWithUndo)
{
    StartEditor();
    const ViewPlace& front = report.views[1];
    ASSERT_EQ(report.grid, 8);
    ASSERT_EQ(report.entity_count, 0);
    // The front view's screen pixel of world point (x, y).
    const auto screen = [&](const Report& r, int x, int y) {
        return std::make_pair(r.origin_x + front.left + x - front.px, r.origin_y + front.top - y - front.py);
    };
    const auto [sx, sy] = screen(report, 96, 48);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(sx), std::to_string(sy), "sleep", "0.2",
                        "keydown", "ctrl", "sleep", "0.1", "click", "3", "sleep", "0.1", "keyup", "ctrl"},
                       DisplayEnv()),
              0);
    Report placed;
    ASSERT_TRUE(NextReport(report.sequence, placed));
    for (int i = 0; i < 20 && placed.entity_count != 1; ++i) ASSERT_TRUE(NextReport(placed.sequence, placed));
    ASSERT_EQ(placed.entity_count, 1) << "the entity page starts on a light template\n" << Log();
    EXPECT_EQ(placed.state, 3);
    EXPECT_EQ(placed.undo, 1) << "the placement can be undone";
    EXPECT_EQ(placed.modified, 1);
    const Screenshot shot = Shoot("entity_placed");
    ExpectScreenShowsBackBuffer(placed, shot);
    // Something is drawn where the entity stands that the empty grid does not have there.
    const auto [px, py] = screen(placed, 96, 48);
    int drawn = 0;
    for (int y = py - 6; y <= py + 6; ++y)
        for (int x = px - 6; x <= px + 6; ++x) {
            const uint32_t c = shot.At(x, y);
            drawn += c != 0 && c != 0x000064 && c != 0x000096 && c != 0x0000C8;
        }
    EXPECT_GT(drawn, 4) << "the placed light in the front view";

    Key("ctrl+z");
    Report undone;
    for (undone = placed; undone.entity_count != 0;) ASSERT_TRUE(NextReport(undone.sequence, undone));
    EXPECT_EQ(undone.entity_count, 0);
}

TEST_F(EditorWindowTest, WithoutADisplayTheEditorSaysWhatItNeeds)
{
    const std::string said =
        Capture({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", BH_EDITOR_PROGRAM},
                {"XDG_CONFIG_HOME=" + work.Path() + "/config"});
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
}

}  // namespace

TEST_F(EditorWindowTest, TheDemoLevelOpensIsEditedUndoneSavedUnderANewNameAndReopened)
{
    StartEditor();
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - Untitled"), "Brackenhold 2000 - Untitled");
    EXPECT_EQ(report.brush_count, 0);

    Report opened;
    ASSERT_NO_FATAL_FAILURE(OpenDemoLevel(opened));
    EXPECT_GE(opened.brush_count, 30) << "the demo level's rooms, pillars, curves and terrain";
    EXPECT_GE(opened.entity_count, 10);
    Screenshot level = Shoot("demo-opened");
    ExpectScreenShowsBackBuffer(opened, level);

    // Select everything and delete it: the views empty, the title shows the marker; undo brings it back.
    Key("ctrl+1");
    Key("BackSpace");
    Report deleted;
    for (deleted = opened; deleted.brush_count != 0;) ASSERT_TRUE(NextReport(deleted.sequence, deleted));
    EXPECT_EQ(deleted.entity_count, 0);
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp *"), "Brackenhold 2000 - demo.bhp *");
    Key("ctrl+z");
    Report undone;
    for (undone = deleted; undone.brush_count != opened.brush_count;) ASSERT_TRUE(NextReport(undone.sequence, undone));
    EXPECT_EQ(undone.entity_count, opened.entity_count);

    // Save As through the File menu (a click on "File" at the menu bar's left end, then "Save &As..."): the new
    // name, no marker. Alt+F is the extended selection window's key, which goes before the menu's mnemonic.
    RunToEnd({"xdotool", "windowfocus", "--sync", window}, DisplayEnv());
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--window", window, "18", "10", "click", "1"}, DisplayEnv()), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(RunToEnd({"xdotool", "key", "a"}, DisplayEnv()), 0);
    AnswerFileDialog("copy.bhp");
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - copy.bhp "), "Brackenhold 2000 - copy.bhp ");
    EXPECT_TRUE(fs::exists(game + "/Brackenhold/Projects/copy.bhp"));

    // File New empties the scene without a question (nothing changed since the save); reopening the copy
    // gives the level back with every object.
    Key("ctrl+n");
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - Untitled"), "Brackenhold 2000 - Untitled");
    Key("ctrl+o");
    AnswerFileDialog("copy.bhp");
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - copy.bhp"), "Brackenhold 2000 - copy.bhp");
    Report reopened;
    for (reopened = undone; reopened.brush_count != opened.brush_count || reopened.sequence <= undone.sequence;)
        ASSERT_TRUE(NextReport(reopened.sequence, reopened));
    EXPECT_EQ(reopened.entity_count, opened.entity_count);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(reopened.views[v].px, opened.views[v].px) << "view " << v;
        EXPECT_EQ(reopened.views[v].zoom_out, opened.views[v].zoom_out) << "view " << v;
    }
}

TEST_F(EditorWindowTest, WithReloadLastProjectTheStartUpOpensTheFirstRecentFile)
{
    WriteDemoSettings();
    StartEditor();
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
    Report loaded = report;
    for (int i = 0; i < 5 && loaded.brush_count <= 0; ++i) ASSERT_TRUE(NextReport(loaded.sequence, loaded));
    EXPECT_GE(loaded.brush_count, 30);
}

// The tool window: T in the main window shows it on the texture page over the views, the grave-accent key
// in it hides it again, and E on the entity page hides it as well.
TEST_F(EditorWindowTest, TheToolWindowComesWithTAndGoesWithTheGraveAccentKey)
{
    StartEditor();
    const auto visible_console = [&](bool wanted) {
        std::string id;
        for (int i = 0; i < 100; ++i) {
            id = Capture({"xdotool", "search", "--onlyvisible", "--name", "^Brackenhold Console$"}, DisplayEnv());
            if (id.empty() != wanted) break;
            std::this_thread::sleep_for(100ms);
        }
        return id.substr(0, id.find('\n'));
    };
    ASSERT_TRUE(visible_console(false).empty()) << "hidden at start";
    Key("t");
    const std::string console = visible_console(true);
    ASSERT_FALSE(console.empty()) << Log();
    std::map<std::string, int> place;
    std::istringstream geometry(Capture({"xdotool", "getwindowgeometry", "--shell", console}, DisplayEnv()));
    for (std::string line; std::getline(geometry, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            place[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    EXPECT_GT(place["WIDTH"], 400);
    EXPECT_GT(place["HEIGHT"], 250);
    EXPECT_GE(place["X"], 0);
    EXPECT_LE(place["X"] + place["WIDTH"], SCREEN_W);
    EXPECT_GE(place["Y"], 0);
    EXPECT_LE(place["Y"] + place["HEIGHT"], SCREEN_H);

    // Over the views: inside its rectangle the screen no longer shows the back buffer.
    std::this_thread::sleep_for(500ms);
    const Screenshot shot = Shoot("tool_window");
    int covered = 0, total = 0;
    for (int y = place["Y"]; y < place["Y"] + place["HEIGHT"]; y += 4)
        for (int x = place["X"]; x < place["X"] + place["WIDTH"]; x += 4) {
            const int bx = x - report.origin_x, by = y - report.origin_y;
            if (bx < 0 || by < 0 || bx >= report.screen_w || by >= report.screen_h) continue;
            ++total;
            if (shot.At(x, y) != report.Back(bx, by)) ++covered;
        }
    EXPECT_GT(covered, total * 9 / 10);

    RunToEnd({"xdotool", "windowfocus", "--sync", console}, DisplayEnv());
    ASSERT_EQ(RunToEnd({"xdotool", "key", "grave"}, DisplayEnv()), 0);
    EXPECT_TRUE(visible_console(false).empty()) << "the grave-accent key in the tool window hides it";
    Key("e");
    const std::string again = visible_console(true);
    ASSERT_FALSE(again.empty()) << "E in the main window shows it on the entity page";
    RunToEnd({"xdotool", "windowfocus", "--sync", again}, DisplayEnv());
    ASSERT_EQ(RunToEnd({"xdotool", "key", "e"}, DisplayEnv()), 0);
    EXPECT_TRUE(visible_console(false).empty()) << "E on the entity page hides it";
}

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The designer's round on the demo level as scripts/run-demo.sh opens it: a brush picked with a Shift box in
// the top view, dragged, the drag undone with Ctrl+Z, dragged again, saved with Ctrl+S, compiled with F7;
// the saved file reopens with the brush where it was dragged.
TEST_F(EditorWindowTest, TheDemoLevelOpenedAtStartUpIsEditedUndoneSavedCompiledAndReopened)
{
    WriteDemoSettings();
    const std::string project = game + "/Brackenhold/Projects/demo.bhp";
    const std::string original = FileBytes(project);
    ASSERT_FALSE(original.empty());
    fs::remove_all(game + "/Maps");
    Report opened;
    ASSERT_NO_FATAL_FAILURE(StartOnTheDemoLevel(opened));

    // The terrain reaches furthest south, out of every room: a box there touches it alone.
    int terrain = 0;
    for (int i = 1; i < int(opened.brushes.size()); ++i)
        if (opened.brushes[size_t(i)].lo[2] < opened.brushes[size_t(terrain)].lo[2]) terrain = i;
    const BrushBox start = opened.brushes[size_t(terrain)];
    ASSERT_LT(start.lo[2], -100.0f) << "the demo level's terrain reaches south of the rooms";
    const ViewPlace& top = opened.views[0];
    ASSERT_EQ(top.zoom_in, 1);
    const int per = top.zoom_out;  // world units per pixel
    const auto at = [&](float x, float z) {
        return std::make_pair(std::to_string(opened.origin_x + top.left + int(x) / per - top.px),
                              std::to_string(opened.origin_y + top.top - int(z) / per - top.py));
    };
    const auto xdotool = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), "xdotool");
        ASSERT_EQ(RunToEnd(steps, DisplayEnv()), 0);
    };
    const float mid_x = (start.lo[0] + start.hi[0]) / 2, south_z = start.lo[2] + 64;
    {
        const auto [ax, ay] = at(mid_x - 48, south_z + 48);
        const auto [mx, my] = at(mid_x, south_z);
        const auto [bx, by] = at(mid_x + 48, south_z - 48);
        xdotool({"mousemove", "--sync",    ax,       ay,    "keydown", "shift", "mousedown", "1",         "sleep",
                 "0.2",       "mousemove", "--sync", mx,    my,        "sleep", "0.1",       "mousemove", "--sync",
                 bx,          by,          "sleep",  "0.2", "mouseup", "1",     "keyup",     "shift"});
    }
    Report picked = ReportUntil(opened, [](const Report& r) { return r.state == 3; });
    ASSERT_EQ(picked.state, 3) << Log();
    ASSERT_EQ(picked.selected, std::vector<int>{terrain});
    EXPECT_EQ(picked.box_shown, 1);

    // Dragged from inside the selection by 64 units east: the brush moves by 64, one undo action more, and
    // the title shows the changed mark.
    const auto drag_east = [&] {
        const auto [ax, ay] = at(mid_x, south_z);
        const auto [mx, my] = at(mid_x + 32, south_z);
        const auto [bx, by] = at(mid_x + 64, south_z);
        xdotool({"mousemove", "--sync", ax,          ay,       "sleep", "0.2", "mousedown", "1",
                 "sleep",     "0.2",    "mousemove", "--sync", mx,      my,    "sleep",     "0.1",
                 "mousemove", "--sync", bx,          by,       "sleep", "0.3", "mouseup",   "1"});
    };
    drag_east();
    Report moved = ReportUntil(picked, [&](const Report& r) { return r.undo > picked.undo && r.state == 3; });
    ASSERT_EQ(moved.undo, picked.undo + 1);
    EXPECT_EQ(moved.brushes[size_t(terrain)].lo[0], start.lo[0] + 64);
    EXPECT_EQ(moved.brushes[size_t(terrain)].lo[2], start.lo[2]);
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp *"), "Brackenhold 2000 - demo.bhp *");
    ExpectScreenShowsBackBuffer(moved, Shoot("demo-moved"));

    Key("ctrl+z");
    Report undone = ReportUntil(moved, [&](const Report& r) { return r.undo < moved.undo; });
    ASSERT_EQ(undone.undo, picked.undo);
    EXPECT_EQ(undone.brushes[size_t(terrain)].lo[0], start.lo[0]);
    EXPECT_EQ(undone.brushes[size_t(terrain)].hi[0], start.hi[0]);

    drag_east();
    Report again = ReportUntil(undone, [&](const Report& r) { return r.undo > undone.undo; });
    ASSERT_EQ(again.brushes[size_t(terrain)].lo[0], start.lo[0] + 64);

    // Ctrl+S writes the open project over its file; the title loses its mark.
    Key("ctrl+s");
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp "), "Brackenhold 2000 - demo.bhp ");
    const std::string saved = FileBytes(project);
    EXPECT_FALSE(saved.empty());
    EXPECT_NE(saved, original);

    ASSERT_NO_FATAL_FAILURE(CompileWithF7(game));
    EXPECT_EQ(FileBytes(project), saved) << "the compile's backup goes to its own file";

    // The lighting evened the terrain's seams, which counts as a change: File New asks first, and No
    // empties the scene without saving. The saved file reopens with the brush where it was dragged.
    Key("ctrl+n");
    AnswerQuestion("n");
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - Untitled"), "Brackenhold 2000 - Untitled") << Log();
    EXPECT_EQ(FileBytes(project), saved);
    Key("ctrl+o");
    AnswerFileDialog("demo.bhp");
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp");
    Report reopened = ReportUntil(again, [&](const Report& r) {
        return r.brush_count == opened.brush_count && int(r.brushes.size()) == r.brush_count && r.undo == 0;
    });
    ASSERT_EQ(reopened.brush_count, opened.brush_count);
    EXPECT_EQ(reopened.entity_count, opened.entity_count);
    EXPECT_EQ(reopened.brushes[size_t(terrain)].lo[0], start.lo[0] + 64);
    EXPECT_EQ(reopened.brushes[size_t(terrain)].hi[0], start.hi[0] + 64);
    EXPECT_EQ(reopened.brushes[size_t(terrain)].lo[2], start.lo[2]);
    ExpectScreenShowsBackBuffer(reopened, Shoot("demo-reopened"));

    // A loaded project counts as changed: closing the window asks. Cancel keeps the editor with the level;
    // No ends it without writing the project.
    Key("alt+F4");
    AnswerQuestion("Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(::waitpid(editor, nullptr, WNOHANG), 0) << "Cancel must keep the editor open";
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp");
    const int status = CloseAnsweringNo();
    ASSERT_EQ(editor, -1) << "No must end the editor";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    EXPECT_EQ(FileBytes(project), saved);
}

// Two compiles from one editor with the level changed between them: the second map is the map a fresh
// program makes of the saved level, for the lighting keeps its threads, work arrays and snapshot of the
// first compile in the process; quitting right after a compile ends the editor cleanly.
TEST_F(EditorWindowTest, ASecondCompileAfterDeletingABrushGivesTheMapAFreshBatchCompileMakesOfTheSavedLevel)
{
    // Lit with shadows through the cells' tree, which the kept snapshot holds.
    WriteDemoSettings("\"LightingMethod\"=dword:00000002\n\"SubdivideWorld\"=dword:00000001\n");
    const std::string map = game + "/Maps/demo.hxm";
    fs::remove_all(game + "/Maps");
    Report opened;
    ASSERT_NO_FATAL_FAILURE(StartOnTheDemoLevel(opened));
    ASSERT_NO_FATAL_FAILURE(CompileWithF7(game));
    const std::string first = FileBytes(map);
    ASSERT_FALSE(first.empty());

    // The terrain, which reaches furthest south out of every room, picked with a Shift box and deleted.
    int terrain = 0;
    for (int i = 1; i < int(opened.brushes.size()); ++i)
        if (opened.brushes[size_t(i)].lo[2] < opened.brushes[size_t(terrain)].lo[2]) terrain = i;
    const BrushBox start = opened.brushes[size_t(terrain)];
    const ViewPlace& top = opened.views[0];
    ASSERT_EQ(top.zoom_in, 1);
    const int per = top.zoom_out;
    const auto at = [&](float x, float z) {
        return std::make_pair(std::to_string(opened.origin_x + top.left + int(x) / per - top.px),
                              std::to_string(opened.origin_y + top.top - int(z) / per - top.py));
    };
    const float mid_x = (start.lo[0] + start.hi[0]) / 2, south_z = start.lo[2] + 64;
    {
        const auto [ax, ay] = at(mid_x - 48, south_z + 48);
        const auto [bx, by] = at(mid_x + 48, south_z - 48);
        ASSERT_EQ(RunToEnd({"xdotool",   "mousemove", "--sync", ax,        ay,          "keydown", "shift",
                            "mousedown", "1",         "sleep",  "0.2",     "mousemove", "--sync",  bx,
                            by,          "sleep",     "0.2",    "mouseup", "1",         "keyup",   "shift"},
                           DisplayEnv()),
                  0);
    }
    Report picked = ReportUntil(opened, [](const Report& r) { return r.state == 3; });
    ASSERT_EQ(picked.selected, std::vector<int>{terrain}) << Log();
    Key("BackSpace");  // Edit > Delete
    Report deleted = ReportUntil(picked, [&](const Report& r) { return r.brush_count == opened.brush_count - 1; });
    ASSERT_EQ(deleted.brush_count, opened.brush_count - 1) << Log();
    Key("ctrl+s");
    EXPECT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp "), "Brackenhold 2000 - demo.bhp ");

    fs::remove(map);
    ASSERT_NO_FATAL_FAILURE(CompileWithF7(game));
    const std::string second = FileBytes(map);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first) << "the level lost its terrain";

    // Closed at once: the question of the changed level answered No; the program ends with status 0 (and,
    // in the sanitizer build, without a leak or a fault at exit).
    const int status = CloseAnsweringNo();
    ASSERT_EQ(editor, -1) << "No must end the editor";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();

    // The saved level compiled by a program of its own, with the same settings.
    fs::remove(map);
    const pid_t batch = Start({BH_EDITOR_PROGRAM, "Brackenhold/Projects/demo.bhp"}, game,
                              {"XDG_CONFIG_HOME=" + work.Path() + "/config"}, work.Path() + "/batch.log");
    int batch_status = -1;
    ASSERT_EQ(::waitpid(batch, &batch_status, 0), batch);
    ASSERT_TRUE(WIFEXITED(batch_status) && WEXITSTATUS(batch_status) == 0);
    EXPECT_NE(FileBytes(work.Path() + "/batch.log").find("Raytracing Lightmaps..."), std::string::npos);
    EXPECT_TRUE(FileBytes(map) == second) << "the editor's second map differs from the fresh compile's";
}

// A compile with world subdivision renders the cells off-screen with a device of its own; afterwards the
// window's views must draw the level as before (they once drew their grid and nothing else, for good).
TEST_F(EditorWindowTest, AfterACompileWithWorldSubdivisionTheFlatViewsDrawTheLevelAsBefore)
{
    WriteDemoSettings();
    {
        std::ofstream settings(work.Path() + "/config/Tallowin/Brackenhold.settings", std::ios::app);
        settings << "[HKEY_CURRENT_USER\\Software\\Tallowin\\Brackenhold]\n\"SubdivideWorld\"=dword:00000001\n"
                 << "\"LightingMethod\"=dword:00000000\n";
    }
    fs::remove_all(game + "/Maps");
    StartEditor();
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
    const Report opened = ReportUntil(report, [](const Report& r) { return r.brush_count > 30; });
    ASSERT_GT(opened.brush_count, 30);
    // The flat views' pixels that are neither their background nor grid: the level's wire and entities.
    const auto scene_pixels = [](const Report& r, int v) {
        const ViewPlace& p = r.views[v];
        std::map<uint32_t, int> colours;
        for (int y = p.top + 20; y < p.bottom - 2; ++y)
            for (int x = p.left + 2; x < p.right - 2; ++x) ++colours[r.Back(x, y)];
        // The three commonest colours are the background and the two grid colours.
        std::vector<int> counts;
        for (const auto& [colour, n] : colours) counts.push_back(n);
        std::sort(counts.rbegin(), counts.rend());
        int scene = 0;
        for (size_t i = 3; i < counts.size(); ++i) scene += counts[i];
        return scene;
    };
    int before[3];
    for (int v = 0; v < 3; ++v) {
        before[v] = scene_pixels(opened, v);
        ASSERT_GT(before[v], 1000) << "view " << v << " shows the level";
    }

    ASSERT_NO_FATAL_FAILURE(CompileWithF7(game));
    EXPECT_NE(FileBytes(game + "/Brackenhold/Brackenhold2000.log").find("3 Cell(s) created"), std::string::npos)
        << "the compile made a cell of each room";
    // F2 and W lay the views out again, so every view is drawn after the compile.
    Key("F2");
    const Report one = ReportUntil(opened, [](const Report& r) { return r.full != 0; });
    ASSERT_NE(one.full, 0);
    Key("w");
    const Report after = ReportUntil(one, [](const Report& r) { return r.full == 0; });
    ASSERT_EQ(after.full, 0);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(scene_pixels(after, v), before[v]) << "view " << v << " draws the level as it did\n" << Log();
    ExpectScreenShowsBackBuffer(after, Shoot("subdivided-compiled"));
}

// The entity page as a designer uses it: the demo level open, a light chosen with Shift and the right button
// in the top view, E shows the page on it, its range typed in; the range circle around the light in the
// top view shrinks at once.
TEST_F(EditorWindowTest, ARangeTypedIntoTheEntityPageRedrawsTheLightsCircleInTheTopView)
{
    StartEditor();
    Report opened;
    ASSERT_NO_FATAL_FAILURE(OpenDemoLevel(opened));
    const ViewPlace& top = opened.views[0];
    ASSERT_EQ(top.zoom_in, 1);
    // The screen pixel of world point (x, z) in the top view: world = (pan + client) * zoom_out.
    const auto screen = [&](const Report& r, float x, float z) {
        return std::make_pair(r.origin_x + top.left + int(x) / top.zoom_out - top.px,
                              r.origin_y + top.top - int(z) / top.zoom_out - top.py);
    };
    // The hall's light stands at (256, 224, 256) with a range of 600.
    const auto [lx, ly] = screen(opened, 256.0f, 256.0f);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(lx), std::to_string(ly), "sleep", "0.2",
                        "keydown", "shift", "click", "3", "keyup", "shift"},
                       DisplayEnv()),
              0);
    Report chosen;
    ASSERT_TRUE(NextReport(opened.sequence, chosen));
    EXPECT_EQ(chosen.state, 3) << Log();
    // Yellow pixels of the range circle on a ring of `radius` screen pixels around the light.
    const auto yellow_on_ring = [&](const Report& r, const Screenshot& shot, int radius) {
        int count = 0;
        for (int k = 0; k < 360; ++k) {
            const double a = k * 3.14159265358979 / 180.0;
            bool hit = false;
            for (int d = -1; d <= 1 && !hit; ++d) {
                const int x = lx + int(std::lround((radius + d) * std::cos(a)));
                const int y = ly + int(std::lround((radius + d) * std::sin(a)));
                const int bx = x - r.origin_x, by = y - r.origin_y;
                if (bx < top.left || by < top.top || bx >= top.right || by >= top.bottom) continue;
                hit = shot.At(x, y) == 0xFFFF00;
            }
            count += hit;
        }
        return count;
    };
    const Screenshot before = Shoot("entity_chosen");
    EXPECT_GT(yellow_on_ring(chosen, before, 600 / top.zoom_out), 90) << "the circle of the light's range";

    Key("e");
    std::string console;
    for (int i = 0; i < 100 && console.empty(); ++i) {
        console = Capture({"xdotool", "search", "--onlyvisible", "--name", "^Brackenhold Console$"}, DisplayEnv());
        if (console.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(console.empty()) << Log();
    console = console.substr(0, console.find('\n'));
    std::map<std::string, int> place;
    std::istringstream geometry(Capture({"xdotool", "getwindowgeometry", "--shell", console}, DisplayEnv()));
    for (std::string line; std::getline(geometry, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            place[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    std::this_thread::sleep_for(500ms);
    const Screenshot page = Shoot("entity_page");
    // The parameter list, as a person finds it: the tall white box three quarters across the tool window,
    // its lines the bands of dark text in it.
    const int cx = place["X"] + place["WIDTH"] * 3 / 4;
    int list_top = -1, list_bottom = -1;
    for (int y = place["Y"], run = 0; y < place["Y"] + place["HEIGHT"] && list_top < 0; ++y) {
        run = page.At(cx, y) == 0xFFFFFF ? run + 1 : 0;
        if (run == 150) list_top = y - run + 1;
    }
    ASSERT_GE(list_top, 0) << "no parameter list on the tool window";
    list_bottom = list_top;
    while (page.At(cx, list_bottom) == 0xFFFFFF) ++list_bottom;
    int list_left = cx;
    while (page.At(list_left - 1, list_top + 2) == 0xFFFFFF) --list_left;
    std::vector<std::pair<int, int>> lines;  // first and last row of each line of text
    for (int y = list_top, in_text = 0; y < list_bottom; ++y) {
        bool dark = false;
        for (int x = list_left + 2; x < list_left + 120 && !dark; ++x) dark = (page.At(x, y) & 0xFF) < 128;
        if (dark && !in_text) lines.push_back({y, y});
        if (dark) lines.back().second = y;
        in_text = dark;
    }
    ASSERT_GE(lines.size(), 3u) << "the light's parameters: color, intensity, range, ...";
    // A double click on the range line (the third) selects its value for typing.
    const std::string rx = std::to_string(list_left + 30), ry = std::to_string((lines[2].first + lines[2].second) / 2);
    const auto keys = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), "xdotool");
        ASSERT_EQ(RunToEnd(steps, DisplayEnv()), 0);
    };
    keys({"mousemove", "--sync", rx, ry, "sleep", "0.2", "click", "--repeat", "2", "--delay", "80", "1"});
    std::this_thread::sleep_for(300ms);
    keys({"type", "--delay", "50", "150"});
    keys({"key", "Return"});
    std::this_thread::sleep_for(500ms);
    Shoot("entity_range_typed");
    keys({"key", "grave"});  // the tool-window key on the page hides the tool window
    for (int i = 0; i < 100; ++i) {
        if (Capture({"xdotool", "search", "--onlyvisible", "--name", "^Brackenhold Console$"}, DisplayEnv()).empty())
            break;
        std::this_thread::sleep_for(100ms);
    }
    Report edited;
    ASSERT_TRUE(NextReport(chosen.sequence, edited));
    EXPECT_EQ(edited.modified, 1) << "the project is marked modified";
    const Screenshot after = Shoot("entity_range_changed");
    ExpectScreenShowsBackBuffer(edited, after);
    EXPECT_LT(yellow_on_ring(edited, after, 600 / top.zoom_out), 10) << "the old circle is gone";
    EXPECT_GT(yellow_on_ring(edited, after, 150 / top.zoom_out), 90) << "the circle of the typed range";
}

// The texture page on the demo level: the tool window shows the library's thumbnails; a brush selected in
// the perspective view gets the material clicked in the page with "Map All", and the view shows it.
TEST_F(EditorWindowTest, AMaterialChosenOnTheTexturePageGoesOnTheSelectedBrushOfTheDemoLevel)
{
    WriteDemoSettings();
    StartEditor();
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
    Report loaded = report;
    for (int i = 0; i < 5 && loaded.brush_count <= 0; ++i) ASSERT_TRUE(NextReport(loaded.sequence, loaded));
    Key("t");
    // Shift and the left button in the perspective view select the brush under the mouse (the brick wall by
    // the doorway, with the store's group).
    const ViewPlace& p = loaded.views[3];
    const std::string x = std::to_string(p.left + loaded.origin_x + p.Width() / 3);
    const std::string y = std::to_string(p.top + loaded.origin_y + p.Height() / 2);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", x, y, "keydown", "shift", "click", "1", "keyup", "shift"},
                       DisplayEnv()),
              0);
    Report picked;
    ASSERT_TRUE(NextReport(loaded.sequence, picked));
    for (int i = 0; i < 5 && (picked.materials.empty() || !picked.controls.count("Console")); ++i)
        ASSERT_TRUE(NextReport(picked.sequence, picked));
    ASSERT_FALSE(picked.materials.empty()) << "the hall (with its group) selected";
    ASSERT_TRUE(picked.controls.count("Console")) << "the tool window is shown";
    ASSERT_TRUE(picked.controls.count("Materials") && picked.controls.count("Map_All")) << "on the texture page";
    int brush = picked.materials.begin()->first;
    for (const auto& [i, material] : picked.materials)
        if (material != "-") brush = i;

    // The list: dark grey, with the thumbnails of the first class in it.
    const Screenshot page = Shoot("texture_page");
    const Report::Place list = picked.controls["Materials"];
    int grey = 0, other = 0;
    for (int sy = list.y + 4; sy < list.y + list.h - 4; sy += 2)
        for (int sx = list.x + 4; sx < list.x + list.w - 4; sx += 2) (page.At(sx, sy) == 0x404040 ? grey : other)++;
    EXPECT_GT(grey, other) << "a dark grey list";
    EXPECT_GT(other, 500) << "with thumbnails";

    // The first thumbnail (the grid's first cell is 128 pixels wide), then "Map All".
    const std::string cell_x = std::to_string(list.x + 64), cell_y = std::to_string(list.y + 36);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", cell_x, cell_y, "click", "1"}, DisplayEnv()), 0);
    std::this_thread::sleep_for(300ms);
    const Report::Place map_all = picked.controls["Map_All"];
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(map_all.CentreX()),
                        std::to_string(map_all.CentreY()), "click", "1"},
                       DisplayEnv()),
              0);
    Report applied;
    ASSERT_TRUE(NextReport(picked.sequence, applied));
    for (int i = 0; i < 5 && applied.materials[brush] == picked.materials[brush]; ++i)
        ASSERT_TRUE(NextReport(applied.sequence, applied));
    for (const auto& [i, material] : applied.materials)
        EXPECT_EQ(material, "default_bump") << "brush " << i << ": the first material of the first class, common";
    int changed = 0;
    for (int vy = p.top + 20; vy < p.bottom - 20; vy += 3)
        for (int vx = p.left + 20; vx < p.right - 20; vx += 3) changed += applied.Back(vx, vy) != picked.Back(vx, vy);
    EXPECT_GT(changed, 200) << "the perspective view shows the new material";
    Shoot("texture_applied");
}

// The prefab page on the demo folder: "Custom..." shows it, the store room chosen in its tree and list is
// placed where a box is dragged in the front view, with every brush and entity of the prefab file.
TEST_F(EditorWindowTest, APrefabChosenOnThePrefabPageIsPlacedWhereTheBoxIsDragged)
{
    StartEditor();
    Report start = report;
    ASSERT_EQ(start.brush_count, 0);
    // Brush > Custom... (the sixth entry), which shows the tool window on the prefab page.
    Key("alt+b");
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(RunToEnd({"xdotool", "key", "Down", "Down", "Down", "Down", "Down", "Return"}, DisplayEnv()), 0);
    std::this_thread::sleep_for(500ms);
    Key("KP_Add");  // a redraw, so the report shows the tool window's controls
    Report shown;
    ASSERT_TRUE(NextReport(start.sequence, shown));
    for (int i = 0; i < 5 && !shown.controls.count("PrefabTree"); ++i) ASSERT_TRUE(NextReport(shown.sequence, shown));
    ASSERT_TRUE(shown.controls.count("PrefabTree")) << "the prefab page is shown";
    const Report::Place tree = shown.controls["PrefabTree"], files = shown.controls["PrefabFiles"];
    // The first row ("Brushes"), then down to "Prefabs", open it and down to its folder "rooms".
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(tree.x + 60), std::to_string(tree.y + 8),
                        "click", "1", "key", "Down", "Right", "Down"},
                       DisplayEnv()),
              0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(files.x + 40), std::to_string(files.y + 8),
                        "click", "1"},
                       DisplayEnv()),
              0);
    std::this_thread::sleep_for(300ms);
    Shoot("prefab_page");

    // A drag in the front view (below the tool window) places it.
    const ViewPlace& front = shown.views[1];
    const int fx = front.left + shown.origin_x + front.Width() / 2,
              fy = front.top + shown.origin_y + front.Height() / 2;
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(fx), std::to_string(fy), "mousedown", "1",
                        "mousemove", "--sync", std::to_string(fx + 40), std::to_string(fy + 40), "mousemove", "--sync",
                        std::to_string(fx + 80), std::to_string(fy + 80), "mouseup", "1"},
                       DisplayEnv()),
              0);
    Report placed;
    ASSERT_TRUE(NextReport(shown.sequence, placed));
    for (int i = 0; i < 5 && placed.brush_count <= 0; ++i) ASSERT_TRUE(NextReport(placed.sequence, placed));
    // What the prefab file holds.
    int brushes = 0, entities = 0;
    {
        UChunkFile prefab((game + "/Brackenhold/Prefabs/rooms/store_room.bhk").c_str(), CFM_Open);
        ASSERT_TRUE(prefab.IsValid());
        brushes = prefab.GetChunkTypeCount("BrushData", CHUNK_ANY_ID);
        entities = prefab.GetChunkTypeCount("EntityData", CHUNK_ANY_ID);
    }
    ASSERT_GT(brushes, 0);
    EXPECT_EQ(placed.brush_count, brushes) << Log();
    EXPECT_EQ(placed.entity_count, entities);
    Shoot("prefab_placed");
}

// The demo's terrain patch painted as a designer paints it: the perspective camera is put above the patch by
// Alt clicks in the top and front views and turned to look down, Shift+T opens the terrain modifier window,
// a Shift drag in the perspective view raises the ground under it (in the scene and on the screen), and
// Escape ends terrain editing with the window gone.
TEST_F(EditorWindowTest, ShiftTOpensTheTerrainModifierAShiftDragRaisesTheDemoTerrainAndEscapeClosesIt)
{
    WriteDemoSettings();
    StartEditor();
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
    const Report loaded = ReportUntil(report, [](const Report& r) { return r.brush_count > 30; });
    ASSERT_EQ(loaded.terrain.size(), 1u) << "the demo's one terrain segment";
    const int patch = loaded.terrain.begin()->first;
    const double flat = loaded.terrain.begin()->second;

    // The screen pixel of world point (h, v) of an orthographic view's plane.
    const auto screen = [&](const Report& r, int v, double h, double d) {
        const ViewPlace& p = r.views[v];
        const double scale = p.zoom_out == 1 ? double(p.zoom_in) : 1.0 / double(p.zoom_out);
        const int x = int(std::lround(h * scale)) - p.px, y = int(std::lround(-d * scale)) - p.py;
        EXPECT_TRUE(x >= 0 && x < p.Width() && y >= 0 && y < p.Height())
            << "view " << v << " shows (" << h << ", " << d << ") at " << x << "," << y;
        return std::pair<int, int>(r.origin_x + p.left + x, r.origin_y + p.top + y);
    };
    const auto alt_click = [&](std::pair<int, int> at) {
        ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(at.first), std::to_string(at.second),
                            "keydown", "alt", "click", "1", "keyup", "alt"},
                           DisplayEnv()),
                  0);
    };
    // Above the middle of the patch (x 1104..1488, z -320..64), 400 units up.
    alt_click(screen(loaded, 1, 1296.0, 400.0));
    alt_click(screen(loaded, 0, 1296.0, -128.0));
    // Mouse-look down: a long drag towards the bottom of the perspective view.
    const ViewPlace& p = loaded.views[3];
    const int cx = loaded.origin_x + p.left + p.Width() / 2, cy = loaded.origin_y + p.top + p.Height() / 2;
    ASSERT_EQ(
        RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(cx), std::to_string(p.top + loaded.origin_y + 5),
                  "mousedown", "1", "mousemove", "--sync", std::to_string(cx), std::to_string(cy), "mousemove",
                  "--sync", std::to_string(cx), std::to_string(loaded.origin_y + p.bottom - 5), "mouseup", "1"},
                 DisplayEnv()),
        0);
    std::this_thread::sleep_for(500ms);
    Key("KP_Add");  // a redraw after the camera settled
    Report aimed;
    ASSERT_TRUE(NextReport(loaded.sequence, aimed));
    const Screenshot before = Shoot("terrain_before");

    Key("shift+t");
    const Report on =
        ReportUntil(aimed, [](const Report& r) { return r.state == 14 && r.controls.count("TerrainModifier"); });
    ASSERT_EQ(on.state, 14) << Log();
    ASSERT_TRUE(on.controls.count("TerrainModifier")) << "the terrain modifier window is shown";
    EXPECT_EQ(RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^Terrain Modifier$"}, DisplayEnv()), 0);
    const Report::Place dialog = on.controls.at("TerrainModifier");
    const auto covered = [&](int x, int y) {
        return x >= dialog.x && x < dialog.x + dialog.w && y >= dialog.y && y < dialog.y + dialog.h;
    };
    // A Shift drag across the middle of the perspective view, clear of the window.
    int sx = cx, sy = cy;
    if (covered(sx - 30, sy) || covered(sx + 30, sy)) sy = loaded.origin_y + p.top + p.Height() * 3 / 4;
    ASSERT_FALSE(covered(sx - 30, sy) || covered(sx + 30, sy)) << "the window leaves room to paint";
    std::vector<std::string> drag = {
        "xdotool", "mousemove", "--sync", std::to_string(sx - 30), std::to_string(sy), "keydown",
        "shift",   "mousedown", "1"};
    for (int step = 1; step <= 6; ++step)
        for (const std::string& a :
             {std::string("mousemove"), std::string("--sync"), std::to_string(sx - 30 + step * 10), std::to_string(sy)})
            drag.push_back(a);
    for (const char* a : {"mouseup", "1", "keyup", "shift"}) drag.push_back(a);
    ASSERT_EQ(RunToEnd(drag, DisplayEnv()), 0);
    const Report painted =
        ReportUntil(on, [&](const Report& r) { return r.terrain.count(patch) && r.terrain.at(patch) > flat + 1.0; });
    ASSERT_TRUE(painted.terrain.count(patch));
    EXPECT_GT(painted.terrain.at(patch), flat + 1.0) << "the ground under the drag rose\n" << Log();
    EXPECT_EQ(painted.state, 14);
    EXPECT_EQ(painted.modified, 1);
    Shoot("terrain_painting");

    Key("Escape");
    const Report off = ReportUntil(painted, [](const Report& r) { return r.state != 14; });
    EXPECT_EQ(off.state, 0);
    EXPECT_FALSE(off.controls.count("TerrainModifier"));
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
        gone = RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^Terrain Modifier$"}, DisplayEnv()) != 0;
        if (!gone) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(gone) << "Escape closed the terrain modifier window";
    EXPECT_EQ(off.terrain.at(patch), painted.terrain.at(patch)) << "the painted ground stays";
    const Screenshot after = Shoot("terrain_after");
    ExpectScreenShowsBackBuffer(off, after);
    // The same camera, without the brush ring: the raised ground shows as changed pixels of the perspective view.
    int changed = 0;
    for (int y = p.top; y < p.bottom; ++y)
        for (int x = p.left; x < p.right; ++x)
            changed += before.At(x + off.origin_x, y + off.origin_y) != after.At(x + off.origin_x, y + off.origin_y);
    EXPECT_GT(changed, 200) << "the perspective view shows the painted ground";
}

// From the camera the demo level opens with, the brick wall at the end of the hall: a Shift click on it selects
// that wall's brush with its room (the store) and nothing of the hall in front of it.
TEST_F(EditorWindowTest, AShiftClickOnTheBrickWallSeenFromTheStartCameraSelectsThatWallsRoom)
{
    WriteDemoSettings();
    StartEditor();
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - demo.bhp"), "Brackenhold 2000 - demo.bhp") << Log();
    const Report loaded = ReportUntil(report, [](const Report& r) { return r.brush_count > 30; });
    ASSERT_EQ(int(loaded.brushes.size()), loaded.brush_count);
    const ViewPlace& p = loaded.views[3];
    // Left of the doorway, half-way up: the wall at x = 512 fills the middle of the view there.
    const int sx = p.left + p.Width() * 3 / 10, sy = p.top + p.Height() * 45 / 100;
    const uint32_t before = loaded.Back(sx, sy);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(loaded.origin_x + sx),
                        std::to_string(loaded.origin_y + sy), "keydown", "shift", "click", "1", "keyup", "shift"},
                       DisplayEnv()),
              0);
    const Report picked = ReportUntil(loaded, [](const Report& r) { return !r.selected.empty(); });
    ASSERT_FALSE(picked.selected.empty()) << Log();
    EXPECT_EQ(picked.state, 3);
    int walls = 0;
    for (int i : picked.selected) {
        ASSERT_LT(size_t(i), picked.brushes.size());
        const BrushBox& b = picked.brushes[size_t(i)];
        EXPECT_GE(b.lo[0], 512.0f) << "brush " << i << " lies in the hall";
        if (b.lo[0] == 512.0f && b.hi[0] == 528.0f && picked.materials.count(i) &&
            picked.materials.at(i) == "red_bricks")
            ++walls;
    }
    EXPECT_GE(walls, 1) << "a piece of the brick doorway wall is among the selection";
    EXPECT_NE(picked.Back(sx, sy), before) << "the selection is drawn over the wall";
    Shoot("brick_wall_picked");
}

namespace {

// The lines of a list on the screen: the bands of rows with dark text across its left part, and the bands of
// a chosen line's highlight (found at the list's right end, where no short text reaches).
int ListLines(const Screenshot& shot, const Report::Place& list)
{
    int lines = 0;
    char before = ' ';
    for (int y = list.y + 2; y < list.y + list.h - 2; ++y) {
        char kind = ' ';
        if (shot.At(list.x + list.w - 8, y) != 0xFFFFFF) {
            kind = 'h';
        } else {
            for (int x = list.x + 3; x < list.x + std::min(list.w - 3, 120) && kind == ' '; ++x) {
                const uint32_t c = shot.At(x, y);
                if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128) kind = 't';
            }
        }
        if (kind != ' ' && kind != before) ++lines;
        before = kind;
    }
    return lines;
}

}  // namespace

// The entity page's group list of an actor names the level's AI groups: a group created on the AI page shows
// in it, and while it stays on the screen it follows File New and the opening of a project with that group.
TEST_F(EditorWindowTest, AGroupCreatedOnTheAIPageShowsInTheEntityPagesGroupListAndFollowsNewAndOpen)
{
    // The demo's soldier with an AI group, as a game's actor definitions give it.
    const std::string defs_path = game + "/Brackenhold/entities.def";
    std::string defs = FileBytes(defs_path);
    const size_t soldier = defs.find("#Actors\\soldier");
    ASSERT_NE(soldier, std::string::npos);
    const size_t at = defs.find('\n', defs.find("{ Soldiers }", soldier));
    ASSERT_NE(at, std::string::npos);
    defs.insert(at + 1, "    CONSTANT group = Bots; // AI group\r\n    { Player, Bots }\r\n");
    std::ofstream(defs_path, std::ios::binary) << defs;

    StartEditor();
    const auto xdo = [&](std::vector<std::string> steps) {
        steps.insert(steps.begin(), "xdotool");
        ASSERT_EQ(RunToEnd(steps, DisplayEnv()), 0);
    };
    // The tool window's controls as the next report gives them, once `name` is among them.
    const auto controls_with = [&](const std::string& name) {
        Key("KP_Add");  // a redraw, so a report follows
        Report r;
        EXPECT_TRUE(NextReport(report.sequence, r));
        for (int i = 0; i < 10 && !r.controls.count(name); ++i) {
            std::this_thread::sleep_for(200ms);
            Key("KP_Add");
            EXPECT_TRUE(NextReport(r.sequence, r));
        }
        EXPECT_TRUE(r.controls.count(name)) << name << " is not shown\n" << Log();
        report = r;
        return r.controls;
    };
    const auto click = [&](const Report::Place& p, int dy) {
        xdo({"mousemove", "--sync", std::to_string(p.x + 30), std::to_string(p.y + dy), "sleep", "0.2", "click", "1"});
        std::this_thread::sleep_for(300ms);
    };

    // The entity page: Actors, opened, its soldier, and the soldier's group parameter.
    Key("e");
    auto shown = controls_with("EntityTree");
    ASSERT_TRUE(shown.count("ParameterList") && shown.count("EntityTree"));
    click(shown["EntityTree"], 8);
    xdo({"type", "--delay", "60", "Actors"});
    xdo({"key", "Right"});
    std::this_thread::sleep_for(800ms);  // the tree's search starts again
    xdo({"type", "--delay", "60", "soldier"});
    std::this_thread::sleep_for(500ms);
    click(shown["ParameterList"], 8);
    std::this_thread::sleep_for(800ms);
    xdo({"type", "--delay", "60", "group"});
    std::this_thread::sleep_for(500ms);
    shown = controls_with("ConstantList");
    const Report::Place list = shown["ConstantList"];
    EXPECT_EQ(ListLines(Shoot("entity_group_list"), list), 2) << "Player and Bots";

    // The AI page: a new group "Snipers".
    Key("F9");
    shown = controls_with("AIGroupName");
    ASSERT_TRUE(shown.count("Create_New"));
    click(shown["AIGroupName"], shown["AIGroupName"].h / 2);
    xdo({"type", "--delay", "50", "Snipers"});
    click(shown["Create_New"], shown["Create_New"].h / 2);
    Shoot("ai_group_created");

    Key("e");
    shown = controls_with("ConstantList");
    EXPECT_EQ(ListLines(Shoot("entity_group_list_created"), shown["ConstantList"]), 3) << "Player, Bots, Snipers";

    // Saved, then File New and opening the saved project, with the entity page on the screen all along.
    Key("ctrl+s");
    AnswerFileDialog("groups.bhp");
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - groups.bhp "), "Brackenhold 2000 - groups.bhp ") << Log();
    // (No more redraw keys: Num + turns the texture of the selection, which counts as a change.)
    Key("ctrl+n");
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - Untitled"), "Brackenhold 2000 - Untitled") << Log();
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(ListLines(Shoot("entity_group_list_new"), list), 2) << "the new level's groups";
    Key("ctrl+o");
    AnswerFileDialog("groups.bhp");
    ASSERT_EQ(WaitForTitle("Brackenhold 2000 - groups.bhp"), "Brackenhold 2000 - groups.bhp") << Log();
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(ListLines(Shoot("entity_group_list_opened"), list), 3) << "the opened level's groups";
}
