// The editor's start-up with its window: the main frame and the controller, the main window with its
// views, the archives and folders, the renderer on a back buffer of the screen's size, the controller's
// initialisation and an empty scene; then the event loop until the main window closes.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "app/EditorReport.h"
#include "compiler/ProgressDlg.h"
#include "compiler/ui/ProblemsDlgWidget.h"
#include "compiler/ui/ProgressDlgWidget.h"
#include "entities/ui/ScriptDialogWidget.h"
#include "platform/DialogHost.h"
#include "platform/TextPainter.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtPresentHost.h"
#include "platform/qt/QtTextPainter.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "shell/Brackenhold2App.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/RecentFileList.h"
#include "shell/ui/MainFrameWidget.h"
#include "windows/SplashWnd.h"
#include "windows/ui/AIDlgWidget.h"
#include "windows/ui/ConsoleWidget.h"
#include "windows/ui/EntityDlgWidget.h"
#include "windows/ui/PrefabDlgWidget.h"
#include "windows/ui/PreferencesDlgWidget.h"
#include "windows/ui/SelectionWindows.h"
#include "windows/ui/SplashWndWidget.h"
#include "windows/ui/TerrainModifierWidget.h"
#include "windows/ui/TextureDlgWidget.h"
#include "windows/ui/ToolDialogs.h"
#include "windows/ui/TrackDlgWidget.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr bh::sw::SwWindowId MAIN_WINDOW_ID = 1;
constexpr int CAPTION_PIXELS = 13;
constexpr int IDLE_POLL_MS = 50;

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Presents like the Qt host and, when the test report is asked for, writes it once the screen is quiet.
class EditorPresentHost : public bh::qt::QtPresentHost {
public:
    void Present(bh::sw::SwWindowId window, const bh::sw::SwRect& rect, const uint8_t* pixels, int32_t pitch) override
    {
        QtPresentHost::Present(window, rect, pixels, pitch);
        if (report_timer) report_timer->start();
    }
    QTimer* report_timer = nullptr;
};

}  // namespace

int RunEditor(int argc, char** argv)
{
    if (!HasDisplay()) {
        CBrackenhold2App::BatchMessage(
            "no display to open the editor window on (DISPLAY is not set); give a project path for the batch "
            "compile");
        return 5;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brackenhold2"));
    // Qt puts the user's locale in force; every number the system reads or writes uses the C locale.
    std::setlocale(LC_NUMERIC, "C");

    // The back buffer has the size of the screen, in device pixels.
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    const QSize logical = screen ? screen->geometry().size() : QSize(1280, 1024);
    const uint32_t screen_w = uint32_t(std::lround(logical.width() * dpr));
    const uint32_t screen_h = uint32_t(std::lround(logical.height() * dpr));
    bh::sw::SwConfiguration machine = bh::sw::SwSystem::DefaultConfiguration();
    machine.desktop_width = screen_w;
    machine.desktop_height = screen_h;
    bh::sw::SwSystem::Get().Install(machine);
    EditorPresentHost present;
    bh::sw::SwSystem::Get().SetPresentHost(&present);

    CMainFrame frame;  // creates the controller, which reads its settings
    frame.ComputeInitialPaneSize(int(screen_w), int(screen_h));
    CTopView top(frame.rect.right, frame.rect.bottom);
    CFrontView front(frame.rect.right, frame.rect.bottom);
    CLeftView left(frame.rect.right, frame.rect.bottom);
    CPerspectiveView perspective;
    auto window = std::make_unique<bh::ui::MainFrameWidget>(&frame, &present);
    bh::qt::QtDialogHost dialogs(window.get());
    bh::ui::RegisterTrackWindows();
    bh::ui::RegisterScriptWindows();
    bh::ui::RegisterToolDialogs();
    bh::ui::RegisterSelectionWindows(window.get());
    bh::ui::RegisterTerrainModifierWindow(window.get());
    InstallDialogHost(&dialogs);
    bh::qt::QtTextPainter captions(int(std::lround(CAPTION_PIXELS * dpr)));
    bh::InstallTextPainter(&captions);
    window->CreateViews(&top, &front, &left, &perspective);
    // The splash window stands while the editor starts and a second after; the first key or button press
    // in the application takes it away. No switch of the command line turns it off.
    CSplashWnd::EnableSplashScreen(true);
    bh::ui::SplashWndWidget splash(window.get());
    bh::ui::SplashMessageFilter splash_filter;
    application.installEventFilter(&splash_filter);
    CSplashWnd::ShowSplashScreen(&splash);
    bh::ui::QtProgressHost compile_windows;  // the "Map Compilation" and "Problem solver" windows
    bh::ui::QtProblemsHost problem_windows;

    std::unique_ptr<EditorReport> report;
    if (const char* path = std::getenv("BH_EDITOR_REPORT")) {
        report = std::make_unique<EditorReport>(path, window.get());
        present.report_timer = new QTimer(window.get());
        present.report_timer->setSingleShot(true);
        present.report_timer->setInterval(150);
        QObject::connect(present.report_timer, &QTimer::timeout, window.get(), [&] { report->Write(); });
    }

    CBrackenhold2App::MountArchives();
    CBrackenhold2App::CreateFolders();
    frame.SetTitle("Brackenhold 2000 - Untitled");
    int result = 0;
    const int renderer = CBrackenhold2App::InitRenderer(MAIN_WINDOW_ID, screen_w, screen_h);
    if (renderer == RENDERER_STARTED) {
        theInterface->Init();
        window->ShowMaximized();
        theInterface->InitEditor();
        frame.CenterSplitter();
        theInterface->InitConsole();
        // The tool window belongs to the main window, which deletes it; the pages go into their slots.
        auto* console_window = new bh::ui::ConsoleWidget(theInterface->console, window.get());
        console_window->SetPage(CONSOLE_PAGE_TEXTURE, new bh::ui::TextureDlgWidget(theInterface->texture_dlg));
        console_window->SetPage(CONSOLE_PAGE_ENTITY, new bh::ui::EntityDlgWidget(*theInterface->entity_dlg));
        console_window->SetPage(CONSOLE_PAGE_PREFAB, new bh::ui::PrefabDlgWidget(*theInterface->prefab_dlg));
        console_window->SetPage(CONSOLE_PAGE_PREFERENCES,
                                new bh::ui::PreferencesDlgWidget(*theInterface->preferences_dlg));
        console_window->SetPage(CONSOLE_PAGE_AI, new bh::ui::AIDlgWidget(*theInterface->ai_dlg));
        window->setFocus();
        CBrackenhold2App::ReadStartupFlags();
        frame.save_project = [] { return theDocument->OnFileSave(); };
        recent_file_list.ReadList();
        // "Reload last project at startup": the first recent file, opened as its menu entry opens it.
        if (reload_last_project && recent_file_list.GetSize() > 0) frame.OnCommand(57616);
        window->ScheduleRedraw();
        // The idle handler: at once again while a movie plays (playback runs as fast as the loop allows),
        // otherwise a few times a second to notice that playing started.
        QTimer idle;
        QObject::connect(&idle, &QTimer::timeout, [&idle] {
            CBrackenhold2App::OnIdle();
            idle.setInterval(theInterface && theInterface->IsAnimPlaying() ? 0 : IDLE_POLL_MS);
        });
        idle.start(IDLE_POLL_MS);
        result = application.exec();
    } else {
        result = renderer == RENDERER_NO_DEVICE ? 6 : 7;
    }
    CProgressDlg::DestroyCompileWindow();
    application.removeEventFilter(&splash_filter);
    CSplashWnd::HideSplashScreen();
    bh::InstallTextPainter(nullptr);
    InstallDialogHost(nullptr);
    present.report_timer = nullptr;
    report.reset();
    window.reset();
    bh::sw::SwSystem::Get().SetPresentHost(nullptr);
    if (theInterface) {
        // The window went without its close handler (a failed start): end as such a start ends.
        theInterface->write_settings_back = 0;
    }
    return result;
}
