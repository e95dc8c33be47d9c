#pragma once
// ProblemSolver: what cell building saw of every portal and of the entities that must lie in one cell, judged
// after the cells are built (global `problem_solver`). With something wrong the compile stops and the
// "Problem solver" window lists it: the faulty portals with the cells and eyes seen on each side, the
// entities no cell took, and the one-cell entities taken by several cells. Double-clicking a portal or an
// entity there selects it in the scene.
//
// The window (DlgCompProblems) is a Qt-free model holding its own copy of every line as {kind, id, text}:
// it points into nothing of the solver, so a Reset or a new compile while it is open leaves it sound, and
// an object id is read as an object id whatever its value (no id is ever taken for a side or cell tag).
// The installed ProblemsHost shows it (the editor's Qt window in compiler/ui, the batch run's standard
// error); without a host nothing is shown.

#include "foundation/HashTable.h"
#include "foundation/SimpleList.h"

#include <cstdint>
#include <string>
#include <vector>

// The cells of one portal side: the eyes of that cell that saw it, each once, in the order first seen.
struct PSPICell {
    int cell_id = 0;
    SimpleList<uint32_t> eye_obj_ids;
};

// One portal brush that some eye saw.
struct PSPortalItem {
    static constexpr uint32_t MULTIPLE_CELLS = 1;  // "[M]": a side seen from several cells
    static constexpr uint32_t NO_CELL = 2;         // "[N]": a side seen from no cell
    static constexpr uint32_t SAME_CELL = 4;       // "[S]": the same cell on both sides

    PSPortalItem() = default;
    ~PSPortalItem();
    PSPortalItem(const PSPortalItem&) = delete;
    PSPortalItem& operator=(const PSPortalItem&) = delete;

    int portal_id = 0;  // object id of the portal brush
    uint32_t flags = 0;
    SimpleList<PSPICell*> side0_info;  // owned
    SimpleList<PSPICell*> side1_info;  // owned
};

class ProblemSolver;

// The "Problem solver" window's model: a tree of lines in insertion order (parents before children).
class DlgCompProblems {
public:
    enum Kind : uint8_t { HEADING, PORTAL, SIDE, CELL, EYE, ENTITY };
    struct Item {
        Kind kind;
        uint32_t id;  // PORTAL, EYE, ENTITY: an object id; SIDE: 1 or 2; CELL: the cell index; HEADING: 0
        std::string text;
        int parent;  // index of the parent line, -1 at the root
    };

    static constexpr const char* CAPTION = "Problem solver";
    static constexpr const char* SHORTCUTS =
        "Shortcuts behind portal name:\n  [M] - multiple cells\n  [N] - no cell\n  [S] - same cell on both sides";

    // "Portal #%d - " with its flags' marks, then the two sides' cells and eyes.
    void AddProblemPortal(const PSPortalItem& item);
    // Under `parent`, "Side %d" and below it one "Cell #%d" per cell with one "Eye #%d" per eye.
    void InsertSideInfo(const SimpleList<PSPICell*>& list, int n, int parent);
    // "Entity #%d (%s at %1.2f,%1.2f,%1.2f)" under "Wrong entities"; an id naming no entity adds nothing.
    void AddProblemEntity(uint32_t id);
    // "Entity #%d (%s)" under "Wrong one cell entities", its cells and their eyes below; an id naming no
    // entity adds nothing.
    void AddProblemOneCellEntity(uint32_t id, const SimpleList<SimpleList<int>*>& lists);
    // "Brush #%d - not a box of six faces" at the root: a portal or occluder brush the compile left out. A
    // double-click selects it like a portal.
    void AddProblemBrush(uint32_t id);

    // A double-click on line `item`: a portal line selects its brush alone, an eye or entity line selects
    // that entity alone; both make the editor state "selected", set the cursor and redraw the views (an id
    // of a deleted object selects nothing but does the rest). Side, cell and heading lines, and a bad
    // index, do nothing. True when the double-click was handled.
    bool OnDblclkProblemlist(int item);

    const std::vector<Item>& GetItems() const { return items; }

private:
    int Insert(Kind kind, uint32_t id, std::string text, int parent);

    std::vector<Item> items;
    int went_hti = -1;         // "Wrong entities", once needed
    int wonecellent_hti = -1;  // "Wrong one cell entities", once needed
};

// What shows a problems window: each call is a new window with its own copy of the lines.
class ProblemsHost {
public:
    virtual ~ProblemsHost() = default;
    virtual void ShowProblemsWindow(const DlgCompProblems& dlg) = 0;
};

// The host ShowProblems hands its windows to; null: none (nothing is shown). Returns the host installed
// before.
ProblemsHost* InstallProblemsHost(ProblemsHost* host);

class ProblemSolver {
public:
    ProblemSolver() = default;
    virtual ~ProblemSolver();
    ProblemSolver(const ProblemSolver&) = delete;
    ProblemSolver& operator=(const ProblemSolver&) = delete;

    // Forgets everything: portal records, wrong entities, one-cell entities.
    void Reset();
    // The record of the portal (appended, with flags 0 and empty sides, when new), then AddCellInfoForPortal.
    void AddPortalInfo(int portal_id, int side, int cell, uint32_t eye_id);
    // In side 1 when `side` is not 0, else in side 0: the cell's record (appended when new) gets the eye
    // unless it holds it already.
    void AddCellInfoForPortal(PSPortalItem* item, int side, int cell, uint32_t eye_id);
    // Appends the entity's object id (duplicates kept).
    void AddWrongEntity(int id);
    // A portal or occluder brush (object id) that is no box of six faces and was left out.
    void AddWrongBrush(uint32_t id);
    // The entity's inner list for `cell` (element 0 the cell, created when new) gets the eye id appended
    // (duplicates kept).
    void AddOneCellOnlyEntity(int id, int cell, int eye_id);
    // Judges the portals' flags, fills a new problems window and shows it when there is a problem. True
    // (1) when there is at least one problem.
    unsigned char ShowProblems();
    // The window ShowProblems would show now, with whether it holds a problem (for hosts and tests that
    // want the lines without showing them). Sets the portal records' flags like ShowProblems.
    DlgCompProblems BuildProblems(bool& has_problems);

    SimpleList<PSPortalItem*> portals;  // owned
    SimpleList<uint32_t> wrong_entity_ids;
    SimpleList<uint32_t> wrong_brush_ids;
    UHashTable<1024, SimpleList<SimpleList<int>*>*> one_cell_entities;  // owned lists
};

// The solver of the compiles; points at a process-wide instance, tests may point it at their own.
extern ProblemSolver* problem_solver;
