/*
 * Loads triangle meshes from binary .mesh files into a TMesh owned by its TModel. Get first asks
 * the asset manager for a model held under the name; otherwise it loads one through Init and
 * registers it only if that succeeded. Restore reads the same file again, using the name Init
 * stored in the mesh.
 */
#include "graphics/model.h"

#include <cstring>

#include "base/debug.h"
#include "files/asset_manager.h"
#include "files/file.h"

namespace {

// Stored values are thousandths.
constexpr double kMeshUnit = 1000.0;

// A value cut off by the end of the file reads as 0.
int16_t ReadInt16(TFile* file) {
    unsigned char bytes[2] = {0, 0};
    qz_read(file, bytes, 2);
    return int16_t(uint16_t(bytes[0] | bytes[1] << 8));
}

}  // namespace

int TModel::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

TModel::TModel() : mMesh(nullptr) {}

TModel::~TModel() { delete mMesh; }

boost::shared_ptr<TModel> TModel::Get(str name) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        boost::shared_ptr<TModel> held = TAsset::GetCast<TModel>(manager->GetAsset(name));
        if (held) {
            return held;
        }
    }
    boost::shared_ptr<TModel> model(new TModel());
    if (!model->Init(name.c_str())) {
        return boost::shared_ptr<TModel>();
    }
    if (manager) {
        manager->AddAsset(name, model);
    }
    return model;
}

void TModel::Restore() {
    if (mMesh) {
        // Copied out first, because Init deletes the mesh before it uses the name.
        str name = mMesh->name;
        Init(name.c_str());
    }
}

bool TModel::Init(char const* name) {
    delete mMesh;
    mMesh = nullptr;
    str file(name ? name : "");
    if (file.find(str(".mesh")) < 0) {
        return false;
    }
    TFile* in = qz_open(file.c_str(), kFileRead);
    if (!in) {
        WriteDbg("TModel::Init: Failed to load %s", file.c_str());
        return false;
    }
    mMesh = new TMesh;

    char magic[4] = {0, 0, 0, 0};
    qz_read(in, magic, 4);
    if (std::memcmp(magic, "TRIS", 4) != 0) {
        qz_close(in);
        WriteDbg("TModel::Init: %s is not a mesh file", file.c_str());
        return false;
    }
    // The 16-bit counts are taken as unsigned, so the bytes 40 9C give 40000 and not a negative
    // number.
    unsigned int vertexCount = uint16_t(ReadInt16(in));
    unsigned int triangleCount = uint16_t(ReadInt16(in));
    mMesh->indices.assign(size_t(triangleCount) * 3, 0);
    mMesh->vertices.assign(vertexCount, TMeshVertex());
    for (TMeshVertex& vertex : mMesh->vertices) {
        // The order of the values in the file; a stored 1500 becomes 1.5 and -250 becomes -0.25.
        float* values[8] = {&vertex.position.x, &vertex.position.y, &vertex.position.z,
                            &vertex.normal.x,   &vertex.normal.y,   &vertex.normal.z,
                            &vertex.uv.x,       &vertex.uv.y};
        for (float* value : values) {
            *value = float(ReadInt16(in) / kMeshUnit);
        }
    }
    for (uint16_t& index : mMesh->indices) {
        index = uint16_t(ReadInt16(in));
    }
    qz_close(in);

    // Each index must name an existing vertex: with 4 vertices, 3 passes and 4 fails. On failure
    // the mesh is emptied, so no bad index stays in it.
    for (uint16_t index : mMesh->indices) {
        if (index >= vertexCount) {
            WriteDbg("TModel::Init: %s has a triangle index %u past its %u vertices",
                     file.c_str(), unsigned(index), vertexCount);
            *mMesh = TMesh();
            return false;
        }
    }
    mMesh->name = file;
    return true;
}
