#pragma once
// Mesh: the editor preview of an entity template (surfaces of triangles with their textures).
//
// Only the lifetime that an entity needs to own and copy its preview is here; the surfaces, the file
// readers and drawing join this class with the preview code.

class Mesh {
public:
    Mesh() = default;
    // A deep copy of src (null: an empty mesh); texture handles are shared, not copied.
    explicit Mesh(const Mesh* src);
    virtual ~Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
};
