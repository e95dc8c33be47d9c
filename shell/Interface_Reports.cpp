// Two reports of the controller on the scene: the level summary (brush counts by property, entity counts by
// type) and the entity parameter log.

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/AtomicFile.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One line of the summary: the text in the spelling first met, and a count that starts at 0 and is
// filled in a later pass.
struct Counted {
    std::string text;
    int count = 0;
};

bool LessIgnoringCase(const Counted& a, const Counted& b)
{
    return bh::StrICmp(a.text.c_str(), b.text.c_str()) < 0;
}

// The first entry equal to `text` ignoring case, or null.
Counted* Find(std::vector<Counted>& list, const std::string& text)
{
    // The pointer refers into the vector, so it holds only until the list grows or is sorted.
    for (Counted& c : list)
        if (bh::EqualsIgnoreCase(c.text, text)) return &c;
    return nullptr;
}

// The text of a parameter by name; empty when the entity has no such parameter or it holds no text.
std::string TextParameter(Entity* e, const char* name)
{
    const EntityParameter* p = e->GetParameterStr(name);
    const char* text = p ? p->Text() : nullptr;
    return text ? text : "";
}

std::string TypeOf(const Entity* e)
{
    return e->GetTypeStr() ? e->GetTypeStr() : "";
}

std::string ItemText(Entity* e)
{
    // A class "weapon" with type "axe" gives "[weapon] axe"; a missing parameter leaves its place
    // empty.
    return "[" + TextParameter(e, "class") + "] " + TextParameter(e, "type");
}

// A colour channel as the log writes it: times 255, truncated (a value that is not a number counts 0).
int Channel(float v)
{
    // 0.5 gives 127.5 and is written as 127. Values above 1 are not cut to 255: 2.0 gives 510. The
    // clamp only keeps the number within the range of int, since converting a larger float is
    // undefined; infinities count as 0 too.
    const float scaled = v * 255.0f;
    if (!std::isfinite(scaled)) return 0;
    return int(std::clamp(scaled, -2.0e9f, 2.0e9f));
}

// A script is a string parameter with one of three names in any case, or a parameter of any type
// whose name is "On" followed by a capital: "OnUse" counts, "Only" does not. The name is compared
// one character at a time, so a short name stops the test at its terminator.
bool IsScriptParameter(const EntityParameter& p)
{
    const char* name = p.name ? p.name : "";
    if (p.type == EPT_STRING && (bh::StrICmp(name, "commands") == 0 || bh::StrICmp(name, "script") == 0 ||
                                 bh::StrICmp(name, "dead_script") == 0))
        return true;
    return name[0] == 'O' && name[1] == 'n' && name[2] >= 'A' && name[2] <= 'Z';
}

// Every branch ends the line, because LogEntities adds no line break of its own. Script strings
// also begin with one, so that their text starts at the left margin below the parameter name.
std::string ValueText(const EntityParameter& p, bool script)
{
    const char* text = p.Text() ? p.Text() : "";
    switch (p.type) {
        case EPT_BOOL:
            return bh::Format("%s\n", p.p_bool ? "True" : "False");
        case EPT_INT:
            return bh::Format("%d\n", p.p_int);
        case EPT_FLOAT:
            return bh::Format("%.4f\n", double(p.p_float));
        case EPT_VECTOR2:
            return bh::Format("(%.4f, %.4f)\n", double(p.p_vector2.u), double(p.p_vector2.v));
        case EPT_VECTOR3:
            return bh::Format("(%.2f, %.2f, %.2f)\n", double(p.p_vector3.x), double(p.p_vector3.y),
                              double(p.p_vector3.z));
        case EPT_COLOR:
            return bh::Format("(%d, %d, %d, %d)\n", Channel(p.p_color.r), Channel(p.p_color.g), Channel(p.p_color.b),
                              Channel(p.p_color.a));
        case EPT_FILENAME:
        case EPT_CONSTANT:
            return bh::Format("%s\n", text);
        case EPT_STRING:
            return script ? bh::Format("\n%s\n", text) : bh::Format("%s\n", text);
        default:
            return "\n";
    }
}

}  // namespace

// Works in passes over the entities: the first collects the texts, then the lists are sorted, and
// the second counts. Counting compares without regard to case, so "ITEM" and "Item" share one
// line.
void CInterface::GetLevelSummary(std::string& summary)
{
    summary.clear();
    if (world == nullptr) return;
    World& w = *world;
    int destroyable = 0, see_through = 0, ladders = 0, dynamic = 0, clip = 0;
    for (int i = 0; i < w.brush_count; i++) {
        const uint32_t p = w.brush[i]->properties;
        // The properties are bits, so one brush can count on several lines: 0x41 adds to both
        // DESTROYABLE and DYNAMIC. The lines need not add up to the total.
        destroyable += (p & 0x40) != 0, see_through += (p & 0x80) != 0, ladders += (p & 0x04) != 0;
        dynamic += (p & 0x01) != 0, clip += (p & 0x02) != 0;
    }
    summary = bh::Format(
        "BRUSHES - total: %d\r\n  %dx DESTROYABLE\r\n  %dx SEE THROUGH\r\n  %dx LADDERS\r\n  %dx DYNAMIC\r\n  %dx "
        "CLIP\r\n\r\nENTITIES - total %d\r\n",
        w.brush_count, destroyable, see_through, ladders, dynamic, clip, w.entity_count);
    // Types may repeat (their counts gather on the first of them once sorted); items and actors may not.
    std::vector<Counted> types, items, actors;
    for (int i = 0; i < w.entity_count; i++) {
        Entity* e = w.entity[i];
        const std::string type = TypeOf(e);
        types.push_back({type});
        if (bh::EqualsIgnoreCase(type, "ITEM") && !Find(items, ItemText(e))) items.push_back({ItemText(e)});
        if (bh::EqualsIgnoreCase(type, "ACTOR")) {
            const std::string script = TextParameter(e, "model_script");
            if (!Find(actors, script)) actors.push_back({script});
        }
    }
    // The sort is stable, so among equal texts the one met first in the scene stays in front, and
    // its spelling is the one printed.
    for (auto* list : {&types, &items, &actors}) std::stable_sort(list->begin(), list->end(), LessIgnoringCase);
    for (int i = 0; i < w.entity_count; i++) {
        Entity* e = w.entity[i];
        const std::string type = TypeOf(e);
        // Find cannot return null here: the first pass entered the text of each entity, and the
        // scene does not change in between.
        Find(types, type)->count++;
        if (bh::EqualsIgnoreCase(type, "ITEM")) Find(items, ItemText(e))->count++;
        if (bh::EqualsIgnoreCase(type, "ACTOR")) Find(actors, TextParameter(e, "model_script"))->count++;
    }
    for (const Counted& t : types) {
        // Repeated types keep a count of 0 and are skipped. Types "ITEM", "actor", "Item" sort to
        // actor, ITEM, Item with counts 1, 2, 0, so the item list is printed once.
        if (t.count == 0) continue;
        summary += bh::Format("  %dx %s\r\n", t.count, t.text.c_str());
        const std::vector<Counted>* under = bh::EqualsIgnoreCase(t.text, "ITEM")    ? &items
                                            : bh::EqualsIgnoreCase(t.text, "ACTOR") ? &actors
                                                                                    : nullptr;
        if (under)
            for (const Counted& c : *under) summary += bh::Format("      %dx %s\r\n", c.count, c.text.c_str());
    }
}

// Gathers the whole log in memory and writes it with one call at the end. Without a world it
// returns before that and leaves the log file alone.
void CInterface::LogEntities(bool scripts_only)
{
    if (world == nullptr) return;
    World& w = *world;
    std::string text;
    const std::string rule(70, '#');
    for (int i = 0; i < w.entity_count; i++) {
        Entity* e = w.entity[i];
        bool header = false;
        for (int k = 0; k < e->GetParameterCount(); k++) {
            const EntityParameter* p = e->GetParameter(k);
            if (p == nullptr) continue;
            const bool script = IsScriptParameter(*p);
            if (scripts_only && !script) continue;
            // The heading waits for the first parameter that passes the filter, so an entity with
            // nothing to report leaves no empty section.
            if (!header) {
                text += "\n" + rule + "\n";
                // The id is printed as a signed number, so ids above 0x7FFFFFFF appear negative.
                text += bh::Format("%s: %s (ID: %d)\n", e->GetTypeStr() ? e->GetTypeStr() : "",
                                   e->GetVariableName() ? e->GetVariableName() : "", int(e->GetObjectID()));
                text += rule + "\n";
                header = true;
            }
            text += bh::Format("---- %s = ", p->name ? p->name : "") + ValueText(*p, script);
        }
    }
    bh::WriteFileAtomically("Brackenhold\\entity_params.log", text.data(), text.size());
}
