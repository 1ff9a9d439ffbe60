// Models: triangle meshes read from ".mesh" files, with a position, normal and texture
// coordinates per vertex and 16-bit triangle indices. They are loaded and held as assets; no
// part of the engine draws them.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "files/asset.h"

struct TMeshVertex {
    TVec3 position;
    TVec3 normal;
    TVec2 uv;
};

struct TMesh {
    std::vector<TMeshVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
    // The file the mesh was read from; empty until a load succeeds.
    str name;
};

class TModel : public TAsset {
public:
    // The model registered under the name while it is alive; otherwise the file is read and
    // the new model registered. Empty on failure.
    static boost::shared_ptr<TModel> Get(str name);
    static int ClassId();

    TModel();
    ~TModel() override;
    TModel(TModel const&) = delete;
    TModel& operator=(TModel const&) = delete;

    char const* GetTypeName() const override { return "TModel"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TAsset::IsKindOf(classId);
    }
    // Reads the file again.
    void Restore() override;

    // Replaces the mesh by the file's. A name without ".mesh" is refused unread.
    bool Init(char const* name);
    // Null until Init has opened a file.
    TMesh const* GetMesh() const { return mMesh; }

private:
    TMesh* mMesh;
};
