#pragma once
// ConsoleWidget: the tool window on the screen. A tool window over the main window with the tab strip at
// its bottom edge and one slot per page (ids 0, 1, 2, 4, 5); it shows the CConsole model (window shown,
// page shown, tab selected) and hands the user's input to it: a click on a tab, the hot keys that reach
// the window itself, Enter, Escape and the close box.
//
// Pages are plain widgets put into their slots with SetPage; until then a slot holds an empty placeholder.
// A page handles its own keys (Escape, Enter, the grave-accent key) through its model; keys a page leaves
// unused stop at its slot, as they stop at a page's own dialog handling, so they never become hot keys.

#include <QWidget>

#include "windows/Console.h"

class QTabWidget;

namespace bh::ui {

// Pixels of `width` x `height` dialog units in the font of `widget` (a quarter of the average character
// width, an eighth of the line height).
QSize DialogUnitsToPixels(const QWidget& widget, int width, int height);

class ConsoleWidget : public QWidget, public ConsoleHost {
public:
    // Shows `console` (null: nothing to show) as a tool window of `main_window`, hidden until the model
    // shows it.
    ConsoleWidget(CConsole* console, QWidget* main_window);
    ~ConsoleWidget() override;

    // Puts `page` into the slot of page id `id` in place of what was there (deleted); the tool window owns
    // it from then on and shows it while the model shows page `id`. False (and `page` left to the caller)
    // for an id without a page.
    bool SetPage(int id, QWidget* page);
    // The widget in the slot of `id` (the placeholder until SetPage), null for an id without a page.
    QWidget* Page(int id) const;
    QTabWidget* Tabs() const { return tabs; }

    // ConsoleHost
    void ConsoleChanged() override;
    void ConsoleGone() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTabChanged(int tab);

    CConsole* model;
    QTabWidget* tabs = nullptr;
    QWidget* slot[CONSOLE_PAGE_ID_COUNT] = {};
    QWidget* page[CONSOLE_PAGE_ID_COUNT] = {};
    bool applying = false;     // showing the model: the tab strip's signals are not the user's
    bool placed_once = false;  // the first show puts the window at the main window's right edge
};

}  // namespace bh::ui
