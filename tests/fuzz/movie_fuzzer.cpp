// Reads the input as a movie file, as Load Movie, Merge Movie and Load Movie For Selection do, into a scene
// of one brush with keys and one entity. A refused file must leave the scene exactly as it was (objects,
// paths, selection); an accepted one must leave every path naming live keys owned by their object. The same
// input is then read as the project file of a decal merge.
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every question answered at once, nothing printed.
class QuietHost : public DialogHost {
public:
    int MessageBox(const char*, const char*, uint32_t type) override { return DefaultMessageBoxAnswer(type); }
    int DoModal(DialogModel&) override { return IDCANCEL; }
};

EntityParser* MakeParser()
{
    const std::string path = bh_fuzz::WriteInput(nullptr, 0, ".def");
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fputs(
        "%define $key {\n    STRING trigger = \"\";\n    FLOAT delay = 0.0;\n    FLOAT speed = 0.0;\n"
        "    FLOAT tension = 0.0;\n    FLOAT continuity = 0.0;\n    FLOAT bias = 0.0;\n    FLOAT ease_to = 0.0;\n"
        "    FLOAT ease_from = 0.0;\n    INT rotation = 0;\n    FLOAT fov = 90.0;\n    FLOAT time_scale = 1.0;\n}\n"
        "#Movie\\object_point\n#Type <PATH_POINT_POS>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
        "#EditorImage\n{\n    MODEL BOX\n}\n#Parameters $key\n\n"
        "#Movie\\target_point\n#Type <PATH_POINT_TGT>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
        "#EditorImage\n{\n    MODEL BOX\n}\n#Parameters $key\n\n"
        "#Movie\\dummy\n#Type <DUMMY>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
        "#EditorImage\n{\n    MODEL BOX\n}\n#Parameters\n{\n}\n",
        out);
    std::fclose(out);
    auto* parser = new EntityParser(path.c_str());
    if (parser->GetTemplateCount() != 3) std::abort();
    return parser;
}

struct Snapshot {
    int brushes, entities;
    std::vector<uint32_t> ids, path, target, brush_selection, entity_selection;

    explicit Snapshot(World& w, Brush* b) : brushes(w.brush_count), entities(w.entity_count)
    {
        for (int i = 0; i < w.entity_count; i++) ids.push_back(w.entity[i]->GetObjectID());
        for (int k = 0; k < b->GetPath()->GetCount(); k++) path.push_back(b->GetPath()->Get(k));
        for (int k = 0; k < b->GetTargetPath()->GetCount(); k++) target.push_back(b->GetTargetPath()->Get(k));
        for (int k = 0; k < w.brush_selection.GetItemCount(); k++)
            brush_selection.push_back(w.brush_selection.GetItem(k));
        for (int k = 0; k < w.entity_selection.GetItemCount(); k++)
            entity_selection.push_back(w.entity_selection.GetItem(k));
    }
    bool operator==(const Snapshot& o) const
    {
        return brushes == o.brushes && entities == o.entities && ids == o.ids && path == o.path && target == o.target &&
               brush_selection == o.brush_selection && entity_selection == o.entity_selection;
    }
};

// Every id of every path names a live entity whose owner is that object.
void CheckPaths(World& w)
{
    const auto check = [](BaseObject* owner) {
        for (SimpleList<uint32_t>* list : {owner->GetPath(), owner->GetTargetPath()})
            for (int k = 0; k < list->GetCount(); k++) {
                BaseObject* key = BaseObject::GetObjectFromID(list->Get(k));
                Entity* e = key ? key->GetEntity() : nullptr;
                if (e == nullptr || e->GetPathParent() != owner->GetObjectID()) std::abort();
            }
    };
    for (int i = 0; i < w.brush_count; i++) check(w.brush[i]);
    for (int i = 0; i < w.entity_count; i++) check(w.entity[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietHost quiet;
    static DialogHost* installed = InstallDialogHost(&quiet);
    (void)installed;
    static CInterface controller;
    static EntityParser* parser = MakeParser();
    controller.entity_parser = parser;
    std::string path = bh_fuzz::WriteInput(data, size, ".mvi");
    if (path.empty()) return 0;
    // One scene for every input (making a scene is most of the time of a run), emptied first.
    static World* scene = new World;
    world = scene;
    theInterface = &controller;
    scene->RemoveObjects(std::vector<char>(size_t(scene->brush_count), 1),
                         std::vector<char>(size_t(scene->entity_count), 1));
    scene->ClearSelection();
    scene->ClearAllDecals();
    scene->GetUndoBuffer()->Empty();
    scene->GetRedoBuffer()->Empty();
    BaseObject::SetLastObjectID(0);
    // Brush 1 with two keys (3, 4) and a target key (5), entity 2 without keys.
    auto* brush = new Brush;
    scene->AddBrush(brush);
    brush->GenerateNewObjectID();
    auto* plain = new Entity;
    scene->NewEntityCreated(plain, 0);
    for (int k = 0; k < 3; k++) {
        auto* key = new Entity;
        *key = *parser->GetTemplate(k < 2 ? "object_point" : "target_point", 1);
        scene->NewEntityCreated(key, 0);
        key->SetPathParent(brush->GetObjectID());
        (k < 2 ? brush->GetPath() : brush->GetTargetPath())->Add(key->GetObjectID());
    }
    scene->entity_selection.AddItem(0);

    for (int pass = 0; pass < 2; pass++) {
        const Snapshot before(*scene, brush);
        const int result =
            pass == 0 ? controller.LoadMovie(path.c_str()) : controller.LoadMovieForSelection(path.c_str());
        if (result != 0 && !(Snapshot(*scene, brush) == before)) std::abort();
        CheckPaths(*scene);
        scene->ClearSelection();
        scene->entity_selection.AddItem(0);
        controller.editor_state = ES_NONE;
    }
    const int decals = scene->GetDecalTemplateCount();
    if (CBrackenhold2Doc::MergeDecals(path.c_str()) < 0 && scene->GetDecalTemplateCount() != decals) std::abort();
    controller.ClearAnimation(0xFFFFFFFF);
    return 0;
}
