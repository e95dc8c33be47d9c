#include "windows/ui/ConsoleWidget.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/WindowMessages.h"
#include "platform/qt/QtKeys.h"

#include <algorithm>

namespace bh::ui {

namespace {

constexpr int PAGE_MARGIN = 2;  // each page sits at (2, 2) inside the tab control

// The frame of one page: it keeps the keys its page leaves unused from reaching the tool window, as a
// page's own dialog handling does.
class PageSlot : public QWidget {
public:
    explicit PageSlot(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
};

}  // namespace

QSize DialogUnitsToPixels(const QWidget& widget, int width, int height)
{
    const QFontMetrics metrics(widget.font());
    // The average width of the letters, rounded as the dialog manager rounds it.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int base_x = (letters / 26 + 1) / 2;
    const int base_y = metrics.height();
    return QSize(width * base_x / 4, height * base_y / 8);
}

ConsoleWidget::ConsoleWidget(CConsole* console, QWidget* main_window) : QWidget(main_window, Qt::Tool), model(console)
{
    setObjectName(QStringLiteral("Console"));
    setWindowTitle(QString::fromLatin1(CConsole::CAPTION));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    layout->addWidget(tabs);
    for (int tab = 0; tab < CONSOLE_TAB_COUNT; ++tab) {
        const int id = CConsole::PageOfTab(tab);
        slot[id] = new PageSlot(tabs);
        page[id] = new QWidget(slot[id]);
        page[id]->setObjectName(QStringLiteral("EmptyPage%1").arg(id));
        slot[id]->layout()->addWidget(page[id]);
        tabs->addTab(slot[id], QString::fromLatin1(CConsole::TabLabel(tab)));
    }
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    resize(DialogUnitsToPixels(*this, 449, 295));
    if (model) model->SetHost(this);
    ConsoleChanged();
}

ConsoleWidget::~ConsoleWidget()
{
    if (model) model->SetHost(nullptr);
}

bool ConsoleWidget::SetPage(int id, QWidget* new_page)
{
    if (!CConsole::HasPage(id) || !new_page) return false;
    QWidget* old_page = page[id];
    delete slot[id]->layout()->replaceWidget(old_page, new_page);  // the old page's layout item is ours
    new_page->setParent(slot[id]);
    page[id] = new_page;
    delete old_page;
    ConsoleChanged();
    return true;
}

QWidget* ConsoleWidget::Page(int id) const
{
    return CConsole::HasPage(id) ? page[id] : nullptr;
}

void ConsoleWidget::ConsoleChanged()
{
    if (!model) return;
    applying = true;
    tabs->setCurrentIndex(model->GetCurSel());
    for (int tab = 0; tab < CONSOLE_TAB_COUNT; ++tab) {
        const int id = CConsole::PageOfTab(tab);
        page[id]->setVisible(model->IsPageVisible(id));
    }
    applying = false;
    if (!model->IsWindowVisible()) {
        hide();
        return;
    }
    if (isVisible()) return;
    if (!placed_once && parentWidget()) {
        // First shown at the top right of the main window, inside the screen; later where the user left it.
        const QRect main = parentWidget()->frameGeometry();
        QRect area = main;
        if (const QScreen* s = parentWidget()->screen()) area = s->availableGeometry();
        const int x = std::max(area.left(), std::min(main.right(), area.right()) - width() - 8);
        const int y = std::max(area.top(), main.top() + 64);
        move(x, y);
        placed_once = true;
    }
    show();
    raise();
    activateWindow();
}

void ConsoleWidget::ConsoleGone()
{
    model = nullptr;
    hide();
}

void ConsoleWidget::OnTabChanged(int tab)
{
    if (applying || !model) return;
    model->OnSelchangeTab(tab);
}

void ConsoleWidget::keyPressEvent(QKeyEvent* event)
{
    if (!model) return QWidget::keyPressEvent(event);
    const int vk = qt::VirtualKey(*event);
    if (vk >= 0 && !event->isAutoRepeat()) model->PreTranslateMessage(WM_KEYDOWN, uint32_t(vk));
    // Then the window's usual handling: Enter and Escape close it as OK and Cancel do.
    if (!model) return;
    switch (event->key()) {
        case Qt::Key_Escape:
            model->OnCancel();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            model->OnOK();
            break;
        default:
            break;
    }
    event->accept();
}

void ConsoleWidget::closeEvent(QCloseEvent* event)
{
    if (model && model->IsWindowVisible()) model->OnClose();
    event->accept();
}

}  // namespace bh::ui
