/*
 * Collects the problems found with portals, brushes and entities, and turns them into a tree of
 * text lines for a window. The Add methods file each finding under its portal or entity id,
 * BuildProblems converts the collected lists into a DlgCompProblems, and ShowProblems hands that
 * to the installed host. Building leaves the findings in place, so Reset must run before a new
 * collection or the old ones appear again. A double click on a line looks its id up in the current
 * world and selects the object.
 */
#include "compiler/ProblemSolver.h"

#include "entities/Entity.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cctype>

namespace {

ProblemSolver default_solver;
ProblemsHost* installed_host = nullptr;

constexpr uint32_t ES_SELECTED_STATE = 3;

// Gives null when the cell has no record yet; the list keeps ownership of what is returned.
PSPICell* FindCell(const SimpleList<PSPICell*>& list, int cell)
{
    for (int i = 0; i < list.GetCount(); i++)
        if (list.Get(i)->cell_id == cell) return list.Get(i);
    return nullptr;
}

// The list holds owning raw pointers, so the records are deleted before the list is emptied.
void DeleteCells(SimpleList<PSPICell*>& list)
{
    for (int i = 0; i < list.GetCount(); i++) delete list.Get(i);
    list.Reset();
}

// The type text as the tree shows it: lower case, "_" as a space.
std::string ShownType(const Entity& e)
{
    std::string type = e.GetTypeStr() ? e.GetTypeStr() : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be. "Box_Trigger" becomes "box trigger".
    for (char& c : type) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// A missing world and an unknown id both come out as null, so callers need only one test.
Entity* EntityOf(uint32_t id)
{
    return world ? world->GetEntityFromID(id) : nullptr;
}

// After a selection from the problems window: the state, the cursor and all four views.
void ShowSelection()
{
    if (!theInterface) return;
    theInterface->SetEditorState(ES_SELECTED_STATE);
    theInterface->ChangeCursor();
    theInterface->RedrawAllViews();
}

}  // namespace

// Points at a static object, so it must not be deleted through this pointer.
ProblemSolver* problem_solver = &default_solver;

// Returns the host that was installed before, so a caller can put it back later. Null is accepted
// and means that ShowProblems opens no window.
ProblemsHost* InstallProblemsHost(ProblemsHost* host)
{
    ProblemsHost* previous = installed_host;
    installed_host = host;
    return previous;
}

PSPortalItem::~PSPortalItem()
{
    DeleteCells(side0_info);
    DeleteCells(side1_info);
}

// ---------------------------------------------------------------------------------------------------------
// The solver

ProblemSolver::~ProblemSolver()
{
    Reset();
}

void ProblemSolver::Reset()
{
    for (int i = 0; i < portals.GetCount(); i++) delete portals.Get(i);
    portals.Reset();
    wrong_entity_ids.Reset();
    wrong_brush_ids.Reset();
    uint32_t key = 0;
    SimpleList<SimpleList<int>*>* lists = nullptr;
    // The values are lists of lists, both allocated in AddOneCellOnlyEntity, so the inner lists go
    // first, then the outer one, and the map's entries last.
    for (bool more = one_cell_entities.GetFirst(key, lists); more; more = one_cell_entities.GetNext(key, lists)) {
        for (int i = 0; i < lists->GetCount(); i++) delete lists->Get(i);
        delete lists;
    }
    one_cell_entities.Reset();
}

// Reports for the same portal merge into one item, which is created on the first report.
void ProblemSolver::AddPortalInfo(int portal_id, int side, int cell, uint32_t eye_id)
{
    PSPortalItem* item = nullptr;
    for (int i = 0; i < portals.GetCount() && !item; i++)
        if (portals.Get(i)->portal_id == portal_id) item = portals.Get(i);
    if (!item) {
        item = new PSPortalItem;
        item->portal_id = portal_id;
        portals.Add(item);
    }
    AddCellInfoForPortal(item, side, cell, eye_id);
}

void ProblemSolver::AddCellInfoForPortal(PSPortalItem* item, int side, int cell, uint32_t eye_id)
{
    if (!item) return;
    // Any side other than 0 counts as side 1.
    SimpleList<PSPICell*>& list = side != 0 ? item->side1_info : item->side0_info;
    PSPICell* record = FindCell(list, cell);
    if (!record) {
        record = new PSPICell;
        record->cell_id = cell;
        list.Add(record);
    }
    // An eye is kept once per cell, however often it is reported, but it may appear under several
    // cells.
    if (record->eye_obj_ids.GetIndex(eye_id) < 0) record->eye_obj_ids.Add(eye_id);
}

void ProblemSolver::AddWrongEntity(int id)
{
    wrong_entity_ids.Add(static_cast<uint32_t>(id));
}

// Repeated ids are not filtered, so a brush reported twice gets two lines.
void ProblemSolver::AddWrongBrush(uint32_t id)
{
    wrong_brush_ids.Add(id);
}

// Each entity has one inner list per cell, holding the cell number first and the eyes after it.
// The calls (7, 2, 40), (7, 2, 41) and (7, 5, 42) leave entity 7 with {2, 40, 41} and {5, 42}.
void ProblemSolver::AddOneCellOnlyEntity(int id, int cell, int eye_id)
{
    SimpleList<SimpleList<int>*>* lists = nullptr;
    if (!one_cell_entities.Get(static_cast<uint32_t>(id), lists)) {
        lists = new SimpleList<SimpleList<int>*>;
        one_cell_entities.Add(static_cast<uint32_t>(id), lists);
    }
    SimpleList<int>* inner = nullptr;
    // Reading element 0 is valid because a new inner list receives its cell before anything else.
    for (int i = 0; i < lists->GetCount() && !inner; i++)
        if (lists->Get(i)->Get(0) == cell) inner = lists->Get(i);
    if (!inner) {
        inner = new SimpleList<int>;
        inner->Add(cell);
        lists->Add(inner);
    }
    inner->Add(eye_id);
}

namespace {

// The result holds at most one flag. With two cells on side 0 and none on side 1, MULTIPLE_CELLS
// is replaced by NO_CELL. The last rule compares only the first cell of each side: {3, 4} against
// {3} gives SAME_CELL, while {3, 4} against {4} stays MULTIPLE_CELLS.
uint32_t PortalFlags(const PSPortalItem& item)
{
    const int s0 = item.side0_info.GetCount();
    const int s1 = item.side1_info.GetCount();
    // Each rule replaces what the one before gave: the last one that holds wins.
    uint32_t flags = 0;
    if (s0 > 1 || s1 > 1) flags = PSPortalItem::MULTIPLE_CELLS;
    if (s0 == 0 || s1 == 0) flags = PSPortalItem::NO_CELL;
    if (s0 >= 1 && s1 >= 1 && item.side0_info.Get(0)->cell_id == item.side1_info.Get(0)->cell_id)
        flags = PSPortalItem::SAME_CELL;
    return flags;
}

}  // namespace

// The portal flags are computed afresh on each call, so findings may be added between two builds.
// has_problems follows the recorded findings, not the number of lines produced.
DlgCompProblems ProblemSolver::BuildProblems(bool& has_problems)
{
    DlgCompProblems dlg;
    has_problems = false;
    for (int i = 0; i < portals.GetCount(); i++) {
        PSPortalItem* item = portals.Get(i);
        item->flags = PortalFlags(*item);
        if (item->flags == 0) continue;
        dlg.AddProblemPortal(*item);
        has_problems = true;
    }
    for (int i = 0; i < wrong_brush_ids.GetCount(); i++) dlg.AddProblemBrush(wrong_brush_ids.Get(i));
    if (wrong_brush_ids.GetCount() > 0) has_problems = true;
    for (int i = 0; i < wrong_entity_ids.GetCount(); i++) dlg.AddProblemEntity(wrong_entity_ids.Get(i));
    if (wrong_entity_ids.GetCount() > 0) has_problems = true;
    uint32_t key = 0;
    SimpleList<SimpleList<int>*>* lists = nullptr;
    for (bool more = one_cell_entities.GetFirst(key, lists); more; more = one_cell_entities.GetNext(key, lists)) {
        // One inner list means the entity was seen in a single cell, which is no problem; a second
        // cell makes it one.
        if (lists->GetCount() <= 1) continue;
        dlg.AddProblemOneCellEntity(key, *lists);
        has_problems = true;
    }
    return dlg;
}

// The return value reports problems even when no host is installed to show them.
unsigned char ProblemSolver::ShowProblems()
{
    bool has_problems = false;
    const DlgCompProblems dlg = BuildProblems(has_problems);
    if (has_problems && installed_host) installed_host->ShowProblemsWindow(dlg);
    return has_problems ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The window's lines

int DlgCompProblems::Insert(Kind kind, uint32_t id, std::string text, int parent)
{
    items.push_back({kind, id, std::move(text), parent});
    return static_cast<int>(items.size()) - 1;
}

void DlgCompProblems::AddProblemPortal(const PSPortalItem& item)
{
    std::string text = bh::Format("Portal #%d - ", item.portal_id);
    if (item.flags & PSPortalItem::MULTIPLE_CELLS) text += "[M]";
    if (item.flags & PSPortalItem::NO_CELL) text += "[N]";
    if (item.flags & PSPortalItem::SAME_CELL) text += "[S]";
    const int line = Insert(PORTAL, static_cast<uint32_t>(item.portal_id), std::move(text), -1);
    // The sides are stored as 0 and 1 but shown as 1 and 2.
    InsertSideInfo(item.side0_info, 1, line);
    InsertSideInfo(item.side1_info, 2, line);
}

void DlgCompProblems::InsertSideInfo(const SimpleList<PSPICell*>& list, int n, int parent)
{
    // The side line is added even for an empty list, so a portal flagged NO_CELL shows which side
    // has no cells.
    const int side = Insert(SIDE, static_cast<uint32_t>(n), bh::Format("Side %d", n), parent);
    for (int c = 0; c < list.GetCount(); c++) {
        const PSPICell* cell = list.Get(c);
        const int cell_line =
            Insert(CELL, static_cast<uint32_t>(cell->cell_id), bh::Format("Cell #%d", cell->cell_id), side);
        for (int e = 0; e < cell->eye_obj_ids.GetCount(); e++) {
            const uint32_t eye = cell->eye_obj_ids.Get(e);
            Insert(EYE, eye, bh::Format("Eye #%d", static_cast<int>(eye)), cell_line);
        }
    }
}

void DlgCompProblems::AddProblemBrush(uint32_t id)
{
    // The PORTAL kind makes a double click on this line take the branch that looks the id up as a
    // brush.
    Insert(PORTAL, id, bh::Format("Brush #%d - not a box of six faces", static_cast<int>(id)), -1);
}

void DlgCompProblems::AddProblemEntity(uint32_t id)
{
    const Entity* e = EntityOf(id);
    // Leaving before the heading is inserted keeps a heading from standing without entries when
    // the entity no longer exists.
    if (!e) return;
    // A negative index means the heading is not there yet; the first entity creates it and the
    // later ones share it.
    if (went_hti < 0) went_hti = Insert(HEADING, 0, "Wrong entities", -1);
    const _D3DVECTOR& p = e->GetPosition();
    Insert(
        ENTITY, id,
        bh::Format("Entity #%d (%s at %1.2f,%1.2f,%1.2f)", static_cast<int>(id), ShownType(*e).c_str(), p.x, p.y, p.z),
        went_hti);
}

void DlgCompProblems::AddProblemOneCellEntity(uint32_t id, const SimpleList<SimpleList<int>*>& lists)
{
    const Entity* e = EntityOf(id);
    if (!e) return;
    if (wonecellent_hti < 0) wonecellent_hti = Insert(HEADING, 0, "Wrong one cell entities", -1);
    const int entity_line =
        Insert(ENTITY, id, bh::Format("Entity #%d (%s)", static_cast<int>(id), ShownType(*e).c_str()), wonecellent_hti);
    for (int l = 0; l < lists.GetCount(); l++) {
        const SimpleList<int>* inner = lists.Get(l);
        const int cell = inner->Get(0);
        const int cell_line = Insert(CELL, static_cast<uint32_t>(cell), bh::Format("Cell #%d", cell), entity_line);
        // Starts at 1 because element 0 is the cell number already shown on the parent line.
        for (int k = 1; k < inner->GetCount(); k++)
            Insert(EYE, static_cast<uint32_t>(inner->Get(k)), bh::Format("Eye #%d", inner->Get(k)), cell_line);
    }
}

// `item` is a line index as Insert returned it. Heading, side and cell lines give false and leave
// the selection alone. If the object has since been removed, the old selection is still cleared
// and the result is true.
bool DlgCompProblems::OnDblclkProblemlist(int item)
{
    if (item < 0 || static_cast<size_t>(item) >= items.size() || !world) return false;
    const Item& line = items[static_cast<size_t>(item)];
    if (line.kind == EYE || line.kind == ENTITY) {
        world->GetEntitySelection()->ClearList();
        if (const Entity* e = world->GetEntityFromID(line.id))
            world->GetEntitySelection()->AddItem(world->GetEntityIndex(e));
        ShowSelection();
        return true;
    }
    if (line.kind == PORTAL) {
        world->ClearSelection();
        // Portal lines work here too, because a portal's id is looked up as a brush id. The brush
        // is entered in the selection list and its own flag is set, so the two agree.
        if (Brush* b = world->GetBrushFromID(line.id)) {
            world->GetBrushSelection()->AddItem(world->GetBrushIndex(b));
            b->is_selected = 1;
        }
        ShowSelection();
        return true;
    }
    return false;
}
