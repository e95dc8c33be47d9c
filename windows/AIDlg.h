#pragma once
// AIDlg: the AI groups page of the tool window (page 5). It creates, renames and deletes the scene's AI
// groups and sets how the group chosen in the drop-down list relates to every group, itself included: one
// relation line per group (Neutral, Enemy, Ally radios and an "Enemy when shot" box). "Player" and "Bots"
// are reserved: they cannot be created, renamed or deleted here. Qt-free: the widget in windows/ui shows
// the members and calls the handlers; news that the members changed from outside (the controller's
// RefreshAIDlg) reaches it through AIDlgHost.

#include <string>
#include <vector>

class CActorGroup;

// What the page's window does for it.
class AIDlgHost {
public:
    virtual ~AIDlgHost() = default;
    // The members changed: show them.
    virtual void PageChanged() = 0;
    // The page is being deleted: nothing may call it any more.
    virtual void PageGone() = 0;
};

class AIDlg {
public:
    static constexpr int PAGE_ID = 5;
    static constexpr int FIRST_RELATION_COMMAND = 10000;
    static constexpr int LAST_RELATION_COMMAND = 10319;
    // Lines are 16 pixels apart from y 100, created while their bottom edge (y + 14) lies below 626.
    static constexpr int MAX_LINES = 32;

    // One relation line: what the chosen group thinks of group `group`.
    struct SRelationLine {
        std::string name;
        int type = 0;  // 0 Neutral, 1 Enemy, 2 Ally
        bool shot = false;
        int top = 0;  // pixel row of the line's top edge
    };

    AIDlg() = default;
    // Tells its window that it goes.
    virtual ~AIDlg();
    AIDlg(const AIDlg&) = delete;
    AIDlg& operator=(const AIDlg&) = delete;

    // The window that shows the page (not owned; null: nothing is shown).
    void SetHost(AIDlgHost* h) { host = h; }
    AIDlgHost* GetHost() const { return host; }
    // With false: the window shows the members now. The window writes the user's input into the members as
    // it comes, so true has nothing to do.
    void UpdateData(bool save_and_validate);

    void OnInitDialog();
    // Refills the drop-down list with the scene's group names and chooses again the entry chosen before:
    // the same entry when it still stands at its place with its name, else the first entry beginning with
    // its name ignoring case; with none before, the first entry.
    void LoadGroups();
    // Rebuilds the relation lines for the chosen group (none when no scene group has exactly its name).
    void UpdateGroupsDialog();

    // Choosing an entry of the drop-down list: the lines are rebuilt.
    void OnSelchangeGroupName(int index);
    // A relation button: command id 10000 + 10 i + k, k 0 Neutral, 1 Enemy, 2 Ally, 3 toggles "Enemy when
    // shot". False for an id outside the relation buttons or without a chosen group.
    bool OnCommand(int id);
    void OnGroupCreate();  // "Create New" with `m_new_name`
    void OnGroupRename();  // "Rename" with `m_new_name`
    void OnGroupDelete();  // "Delete"

    // The id of button k of line i.
    static int CommandID(int line, int k) { return FIRST_RELATION_COMMAND + 10 * line + k; }
    static bool IsReservedName(const char* name);

    // The drop-down list and its choice (-1 for none), the name edit and the lines.
    std::vector<std::string> m_name;
    int chosen = -1;
    std::string m_new_name;
    std::vector<SRelationLine> m_relations;

private:
    // The scene group whose name equals the chosen entry exactly, or null.
    CActorGroup* ChosenGroup() const;
    std::string ChosenName() const;
    void SelectName(const std::string& name);
    // The controller refreshes the AI and entity pages after a group was created or renamed.
    static void RefreshPages();

    AIDlgHost* host = nullptr;
};
