#pragma once
// EntityParser: reads the entity definition file ("Brackenhold\entities.def") once and keeps one template
// Entity per definition, in file order. Placed entities are copies of these templates.
//
// The file is outside input. Every scan is bounded by the text's end (the end byte 0xAD, logged when text follows it,
// or the real end, whichever comes first), every item is read within its limit, and a template is built aside and added
// only when it is complete. As the editor always did, a faulty definition (an unknown base, a missing section, an item
// past its limit, the end of the text inside a template) stops the parse: the templates before it stay, the rest of the
// file is not read; the fault is written to the trace log with its line number.

#include "entities/Entity.h"

#include <memory>
#include <string>
#include <vector>

class Mesh;

class EntityParser {
public:
    // Reads `filename` through the file layer (disk or a mounted archive). A file that cannot be opened or
    // read gives a parser without templates.
    explicit EntityParser(const char* filename);
    EntityParser();
    virtual ~EntityParser();
    EntityParser(const EntityParser&) = delete;
    EntityParser& operator=(const EntityParser&) = delete;

    int GetTemplateCount() const { return entity_template_count; }
    // The template at t, or null outside 0 .. count - 1. With `load`, a template without a preview mesh
    // gets one from its mesh file, else its actor file (a failed load is tried again next time).
    Entity* GetTemplate(int t, unsigned char load);
    // The first template named exactly `name` (case-sensitive), fetched as above; null when none.
    Entity* GetTemplate(const char* name, unsigned char load);

    // The "extends" clause at ptr (within [ptr, end)): 0 without it, 1 when ent became a copy of the first
    // template read so far whose name the text at the clause starts with, -1 when none matches.
    int ExtendEntity(const char*& ptr, const char* end, Entity* ent) const;

    // Expands the "%define $name value" macros of the text in place: the definitions are removed and every
    // "$name" replaced by its value (an undefined name is dropped). Without definitions the text is kept.
    // Values are not expanded again. The expanded text stays within four times the text and 2 MiB: at the use
    // that would pass that, the expansion stops and the text ends there (logged), so the templates before it
    // are read and the rest of the file is not.
    static void MacroDefinitionParse(std::string& script);

    // Preview loaders of the preview code: a new Mesh, or null when the file cannot be read.
    static Mesh* LoadMesh(const char* filename);
    static Mesh* LoadActor(const char* filename);

private:
    void ParseScript(const std::string& text);
    void LoadPreview(Entity& temp);

    int entity_template_count = 0;
    std::vector<std::unique_ptr<Entity>> entity_template;
};
