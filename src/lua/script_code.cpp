/*
 * Turns a Lua file into bytecode kept as a shared asset. Get first asks the asset manager for a
 * chunk under the file name; on a miss it compiles the file in a scratch state, dumps the function
 * into a byte string and registers the result. The scratch state serves one compile and is closed
 * before the chunk is built. Without an asset manager the chunk is still returned, only not
 * registered.
 */
#include "lua/script_code.h"

#include <new>
#include <string>

#include "files/asset_manager.h"
#include "lua/lua_compat.h"
#include "lua/lua_memory.h"

namespace {

// lua_dump hands the chunk over block by block.
int AppendBlock(lua_State*, void const* block, size_t size, void* data) {
    // No exception may unwind through lua_dump's C frames. A nonzero return ends the dump and
    // becomes its result, which Get reports.
    try {
        static_cast<std::string*>(data)->append(static_cast<char const*>(block), size);
    } catch (std::bad_alloc const&) {
        return 1;
    }
    return 0;
}

}  // namespace

int TScriptCode::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

boost::shared_ptr<TScriptCode> TScriptCode::Get(str file, str path, str* error) {
    (void)path;
    if (file.length() == 0) {
        return boost::shared_ptr<TScriptCode>();
    }
    TAssetManager* assets = TAssetManager::GetInstance();
    if (assets) {
        boost::shared_ptr<TScriptCode> held =
            TAsset::GetCast<TScriptCode>(assets->GetAsset(file));
        if (held) {
            return held;
        }
    }

    lua_State* scratch = TLuaMemoryLimit::NewState();
    if (!scratch) {
        if (error) {
            *error = "not enough memory";
        }
        return boost::shared_ptr<TScriptCode>();
    }
    if (qzLuaLoadFile(scratch, file.c_str()) != 0) {
        if (error) {
            // The message belongs to the scratch state, so it is copied before that state closes.
            char const* message = lua_tostring(scratch, -1);
            *error = message ? message : "cannot load";
        }
        TLuaMemoryLimit::CloseState(scratch);
        return boost::shared_ptr<TScriptCode>();
    }
    std::string bytes;
    int failed = lua_dump(scratch, AppendBlock, &bytes);
    TLuaMemoryLimit::CloseState(scratch);
    if (failed || bytes.empty()) {
        if (error) {
            *error = "not enough memory";
        }
        return boost::shared_ptr<TScriptCode>();
    }

    boost::shared_ptr<TScriptCode> code(
        new TScriptCode(bytes.data(), static_cast<unsigned>(bytes.size())));
    if (assets) {
        assets->AddAsset(file, code);
    }
    return code;
}
