/*
 * Keeps a page model in step with the world's group list. Entry i of m_name, relation line i and
 * relation i inside a group all stand for the group at place i of that list, so the order must
 * match. Create, rename and delete change the world first and then call LoadGroups, which copies
 * the names again and settles the choice. ChosenGroup leads from the choice back to a live group
 * by name, and UpdateGroupsDialog and OnCommand read or change relations through it.
 */
#include "windows/AIDlg.h"

#include "entities/ActorGroup.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cstring>

namespace {

constexpr int LINE_TOP = 100, LINE_STEP = 16, LINE_HEIGHT = 14, LINES_BOTTOM = 626;

void ShowError(const char* text)
{
    ShowMessageBox(text, "Error", MB_OK);
}

}  // namespace

AIDlg::~AIDlg()
{
    if (host) host->PageGone();
}

void AIDlg::UpdateData(bool save_and_validate)
{
    if (!save_and_validate && host) host->PageChanged();
}

void AIDlg::RefreshPages()
{
    if (theInterface) theInterface->RefreshAIDlg();
}

bool AIDlg::IsReservedName(const char* name)
{
    return name && (bh::StrICmp(name, "Player") == 0 || bh::StrICmp(name, "Bots") == 0);
}

void AIDlg::OnInitDialog()
{
    LoadGroups();
    UpdateGroupsDialog();
}

std::string AIDlg::ChosenName() const
{
    if (chosen < 0 || size_t(chosen) >= m_name.size()) return {};
    return m_name[chosen];
}

void AIDlg::SelectName(const std::string& name)
{
    chosen = -1;
    for (size_t k = 0; k < m_name.size(); k++) {
        if (bh::StrNICmp(m_name[k].c_str(), name.c_str(), name.size()) == 0) {
            chosen = int(k);
            return;
        }
    }
}

void AIDlg::LoadGroups()
{
    // Taken before m_name is cleared, because ChosenName reads from it. The flag is needed besides
    // the name: an unnamed group gives an empty string just as no choice does.
    const bool had_choice = chosen >= 0 && size_t(chosen) < m_name.size();
    const std::string before = ChosenName();
    const int before_index = chosen;
    m_name.clear();
    if (world) {
        SimpleList<CActorGroup*>* groups = world->GetActorGroups();
        for (int i = 0; i < groups->GetCount(); i++) {
            const char* name = groups->Get(i)->GetName();
            // A group without a name still gets an entry, or the entries after it would no longer
            // match their places in the world's list.
            m_name.emplace_back(name ? name : "");
        }
    }
    // The entry chosen before, where it still stands: a search by name would find the first of two groups
    // of one name, or "Bots" for a group "Bot".
    if (had_choice && size_t(before_index) < m_name.size() && m_name[size_t(before_index)] == before)
        chosen = before_index;
    else if (had_choice)
        SelectName(before);
    else
        chosen = m_name.empty() ? -1 : 0;
}

CActorGroup* AIDlg::ChosenGroup() const
{
    if (!world || chosen < 0 || size_t(chosen) >= m_name.size()) return nullptr;
    SimpleList<CActorGroup*>* groups = world->GetActorGroups();
    for (int i = 0; i < groups->GetCount(); i++) {
        const char* name = groups->Get(i)->GetName();
        if (name && m_name[chosen] == name) return groups->Get(i);
    }
    return nullptr;
}

void AIDlg::UpdateGroupsDialog()
{
    m_relations.clear();
    CActorGroup* group = ChosenGroup();
    if (!group) return;
    SimpleList<CActorGroup*>* groups = world->GetActorGroups();
    for (int i = 0; i < groups->GetCount(); i++) {
        const int top = LINE_TOP + LINE_STEP * i;
        if (top + LINE_HEIGHT >= LINES_BOTTOM) break;
        SRelationLine line;
        const char* name = groups->Get(i)->GetName();
        line.name = name ? name : "";
        line.type = int(group->GetType(i));
        line.shot = group->GetTurnToEnemy(i) != 0;
        line.top = top;
        m_relations.push_back(std::move(line));
    }
}

void AIDlg::OnSelchangeGroupName(int index)
{
    chosen = (index >= 0 && size_t(index) < m_name.size()) ? index : -1;
    UpdateGroupsDialog();
}

bool AIDlg::OnCommand(int id)
{
    if (id < FIRST_RELATION_COMMAND || id > LAST_RELATION_COMMAND) return false;
    CActorGroup* group = ChosenGroup();
    if (!group) return false;
    const int offset = id - FIRST_RELATION_COMMAND;
    const int line = offset / 10, k = offset % 10;
    // Only lines that exist stand for a group; an id past the last group would grow the relation list.
    if (line >= world->GetActorGroups()->GetCount()) return false;
    switch (k) {
        case 0:
            group->SetType(line, AGT_Neutral);
            break;
        case 1:
            group->SetType(line, AGT_Enemy);
            break;
        case 2:
            group->SetType(line, AGT_Ally);
            break;
        case 3:
            group->SetTurnToEnemy(line, group->GetTurnToEnemy(line) ? 0 : 1);
            break;
        default:
            return false;
    }
    if (size_t(line) < m_relations.size()) {
        // Read back from the group, so the line shows what the group holds now; a line that has
        // not been built is left alone.
        m_relations[line].type = int(group->GetType(line));
        m_relations[line].shot = group->GetTurnToEnemy(line) != 0;
    }
    return true;
}

void AIDlg::OnGroupCreate()
{
    if (m_new_name.empty()) return ShowError("Group must have some name.");
    if (IsReservedName(m_new_name.c_str()))
        return ShowError("You cannot create group with a reserved name (\"Player\" or \"Bots\").");
    if (!world) return;
    auto* group = new CActorGroup;
    group->SetName(m_new_name.c_str());
    world->GetActorGroups()->Add(group);
    // LoadGroups goes back to the former choice, so the new group can be chosen only after it.
    LoadGroups();
    // The new group is the last of the list (an earlier group may have the same name).
    chosen = int(m_name.size()) - 1;
    UpdateGroupsDialog();
    m_new_name.clear();
    RefreshPages();
}

void AIDlg::OnGroupRename()
{
    if (m_new_name.empty()) return ShowError("Group must have some name.");
    const std::string old_name = ChosenName();
    if (chosen < 0 || !world) return;
    if (IsReservedName(old_name.c_str()))
        return ShowError("You cannot rename reserved group (\"Player\" or \"Bots\").");
    SimpleList<CActorGroup*>* groups = world->GetActorGroups();
    int renamed = -1;
    for (int i = 0; i < groups->GetCount(); i++) {
        const char* name = groups->Get(i)->GetName();
        if (name && old_name == name) {
            groups->Get(i)->SetName(m_new_name.c_str());
            renamed = i;
            break;
        }
    }
    LoadGroups();
    // Once the entry has lost its old name, LoadGroups searches for that name: with "Red" renamed
    // to "Blue" it could settle on "Redcoats". The index found above puts the choice back.
    if (renamed >= 0) chosen = renamed;
    m_new_name.clear();
    RefreshPages();
}

void AIDlg::OnGroupDelete()
{
    const std::string name = ChosenName();
    if (IsReservedName(name.c_str())) return ShowError("You cannot delete reserved group (\"Player\" or \"Bots\").");
    if (!world || chosen < 0) return LoadGroups();
    SimpleList<CActorGroup*>* groups = world->GetActorGroups();
    int deleted = -1;
    for (int i = 0; i < groups->GetCount(); i++) {
        const char* own = groups->Get(i)->GetName();
        if (own && name == own) {
            deleted = i;
            break;
        }
    }
    if (deleted < 0) return LoadGroups();
    // The list stores plain pointers: the group must be freed while its slot can still be read,
    // and then the slot is removed.
    delete groups->Get(deleted);
    groups->Remove(deleted);
    // Relation j keeps meaning group j: every remaining group forgets the deleted one.
    for (int i = 0; i < groups->GetCount(); i++) groups->Get(i)->RemoveRelation(deleted);
    // With no choice left, LoadGroups takes the first entry instead of searching for a name like
    // the deleted one.
    chosen = -1;
    LoadGroups();
}
