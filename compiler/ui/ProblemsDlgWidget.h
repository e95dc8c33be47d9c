#pragma once
// ProblemsDlgWidget: the "Problem solver" window. It shows its own copy of a DlgCompProblems as a tree (a
// line's item keeps the line's index), forwards a double-click to the model and closes with "OK".
// QtProblemsHost opens one such window for every ShowProblems; each deletes itself when closed.

#include <QPointer>
#include <QWidget>

#include "compiler/ProblemSolver.h"

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace bh::ui {

class ProblemsDlgWidget : public QWidget {
public:
    explicit ProblemsDlgWidget(const DlgCompProblems& problems);

    QTreeWidget* Tree() const { return tree; }
    // The tree item of line `line` of the model; null for a bad index.
    QTreeWidgetItem* ItemOf(int line) const;

private:
    DlgCompProblems problems;
    QTreeWidget* tree;
    std::vector<QTreeWidgetItem*> items;  // per line of the model
};

class QtProblemsHost : public ProblemsHost {
public:
    // Installs itself; the destructor puts the previous host back (open windows stay until closed).
    QtProblemsHost();
    ~QtProblemsHost() override;
    QtProblemsHost(const QtProblemsHost&) = delete;
    QtProblemsHost& operator=(const QtProblemsHost&) = delete;

    void ShowProblemsWindow(const DlgCompProblems& dlg) override;
    // The window opened last, while it is open.
    ProblemsDlgWidget* LastWindow() const;

private:
    ProblemsHost* previous;
    QPointer<ProblemsDlgWidget> last;
};

}  // namespace bh::ui
