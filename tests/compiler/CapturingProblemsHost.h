#pragma once
// A problems host for tests: keeps a copy of every window ShowProblems opens, while it is installed.

#include "compiler/ProblemSolver.h"

#include <vector>

class CapturingProblemsHost : public ProblemsHost {
public:
    CapturingProblemsHost() { previous = InstallProblemsHost(this); }
    ~CapturingProblemsHost() override { InstallProblemsHost(previous); }
    CapturingProblemsHost(const CapturingProblemsHost&) = delete;
    CapturingProblemsHost& operator=(const CapturingProblemsHost&) = delete;
    void ShowProblemsWindow(const DlgCompProblems& dlg) override { shown.push_back(dlg); }

    std::vector<DlgCompProblems> shown;

private:
    ProblemsHost* previous;
};
