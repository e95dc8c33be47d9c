#pragma once
// TextProblemsHost: the problems window of the batch compile, which has no window: each window's lines go to
// a stream (standard error in the batch run), indented by their depth in the tree, under the caption.

#include "compiler/ProblemSolver.h"

#include <cstdio>

class TextProblemsHost : public ProblemsHost {
public:
    // Writes to `out` (not owned; stderr when null) and installs itself; the destructor puts the previous
    // host back.
    explicit TextProblemsHost(std::FILE* out = nullptr);
    ~TextProblemsHost() override;
    TextProblemsHost(const TextProblemsHost&) = delete;
    TextProblemsHost& operator=(const TextProblemsHost&) = delete;

    void ShowProblemsWindow(const DlgCompProblems& dlg) override;

private:
    std::FILE* out_;
    ProblemsHost* previous_;
};
