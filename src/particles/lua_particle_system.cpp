/*
 * Runs particle effects described in Lua. A description runs in the system's own Lua state, where
 * it allocates the members of the particle record and builds value trees, which CompileParam turns
 * into instructions with arguments ahead of their operation. These collect in a pending stream and
 * are moved to the creation or the frame stream. CreateParticles runs the first over each new
 * record and ProcessParticles the second over each live one, by a checked program where possible
 * and by RunStream otherwise. Members must be allocated before SetNumParticles sizes the pool, and
 * the pool must be sized before particles can be created.
 */
#include "particles/lua_particle_system.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include <boost/make_shared.hpp>

#include "base/debug.h"
#include "base/identifiers.h"
#include "base/random.h"
#include "embedded/particles/particles.lua.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "lua/lua_block_pool.h"
#include "lua/script.h"
#include "lua/script_code.h"
#include "particles/2d_particle_renderer.h"
#include "particles/particle_collection.h"
#include "particles/particle_program.h"

// One generator serves all systems: the first constructor makes and seeds it, and the last
// destructor frees it. RandomRange and RandomFloat use it without a test, so they may run only
// while a system exists.
TRandom* TLuaParticleSystem::gRandom = nullptr;
int TLuaParticleSystem::gRandomCount = 0;
TFailure TLuaParticleSystem::mDefaultFailureHandler;
TFailure* TLuaParticleSystem::mFailureHandler = &TLuaParticleSystem::mDefaultFailureHandler;

namespace {

char const kMemberMetatable[] = "ParticleMemberMT";
// The registry's key of the members' metatable the state was made with.
char sMemberMetatableKey;
char const kLanguageChunk[] = "particles.lua";
char const kRendererInitChunk[] = "TLuaParticleSystem ParticleRenderer init string";

// Raw access skips any metatable a script has put on the globals table, so no script code runs
// here. A missing global leaves nil on the stack.
void PushGlobal(lua_State* L, char const* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Sets the global to the value on top of the stack, which is popped.
void SetGlobal(lua_State* L, char const* name) {
    // lua_rawset expects the key below the value, so the name is pushed and then moved under it.
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// lua_tostring gives null for values that are neither strings nor numbers, such as a table used as
// an error. The type's name then stands in, so a %s does not receive null.
char const* TextOf(lua_State* L, int index) {
    char const* text = lua_tostring(L, index);
    return text ? text : lua_typename(L, lua_type(L, index));
}

// A member handle is a full userdata holding one word, with the members' metatable; any
// other userdata's bytes must never be taken for an offset and a size.
bool ReadMember(lua_State* L, int index, ParticleMember* member) {
    // lua_getmetatable comes last because it pushes a value only when it succeeds. Whichever test
    // fails, the early return leaves the stack as it was.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ParticleMember) ||
        !lua_getmetatable(L, index)) {
        return false;
    }
    PushGlobal(L, kMemberMetatable);
    bool isMember = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (isMember) {
        std::memcpy(member, lua_touserdata(L, index), sizeof *member);
    }
    return isMember;
}

// The key is the address of a static variable, so no string or number a script uses can collide
// with it.
void PushOwnMemberMetatable(lua_State* L) {
    lua_pushlightuserdata(L, &sMemberMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void PushMember(lua_State* L, ParticleMember member) {
    // The handle is a block of Lua's own, so its bytes are copied in and out with memcpy. If the
    // global is no longer a table, the handle stays without a metatable and ReadMember refuses it
    // later.
    void* block = lua_newuserdata(L, sizeof member);
    std::memcpy(block, &member, sizeof member);
    PushGlobal(L, kMemberMetatable);
    if (lua_istable(L, -1)) {
        // A metatable the script put in the global's place may be given `__gc`: the
        // state's close may then run Lua.
        PushOwnMemberMetatable(L);
        bool own = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (!own) {
            if (TLuaBlockPool* pool = TLuaBlockPool::Of(L)) {
                pool->NoteFinalizer();
            }
        }
        lua_setmetatable(L, -2);
    } else {
        lua_pop(L, 1);
    }
}

// The operations by the names the compiler finds in value trees; those with a constructor
// also get a Lua function of that name, which builds the tree.
struct TFunctionName {
    char const* mName;
    TLuaParticleSystem::TFactory mFactory;
    bool mConstructor;
};
// GetParticleFunction looks names up here, and NewScript makes a Lua function for each entry
// marked true. The comparisons appear twice: "lt" and "fLess" share one factory, and so do "le"
// and "fLessEqual".
TFunctionName const kFunctionNames[] = {
    {"assign", &FAssignDynamicCreate, false},
    {"lt", &FLtDynamicCreate, false},
    {"le", &FLeDynamicCreate, false},
    {"add", &FAddDynamicCreate, false},
    {"unm", &FUnmDynamicCreate, false},
    {"mul", &FMulDynamicCreate, false},
    {"div", &FDivDynamicCreate, false},
    {"sub", &FSubDynamicCreate, false},
    {"index", &FIndexDynamicCreate, false},
    {"newindex", &FNewIndexDynamicCreate, false},
    {"fTimeScale", &FTimeScaleDynamicCreate, true},
    {"fAge", &FAgeDynamicCreate, true},
    {"fPick", &FPickDynamicCreate, true},
    {"fFade", &FFadeDynamicCreate, true},
    {"fOpenCycle", &FOpenCycleDynamicCreate, true},
    {"fClosedCycle", &FClosedCycleDynamicCreate, true},
    {"fAlpha", &FAlphaDynamicCreate, true},
    {"fDebug", &FDebugDynamicCreate, true},
    {"fDistance", &FDistanceDynamicCreate, true},
    {"f2dRadius", &F2dRadiusDynamicCreate, true},
    {"f2dRotation", &F2dRotationDynamicCreate, true},
    {"fVec", &FVecDynamicCreate, true},
    {"fRange", &FRangeDynamicCreate, true},
    {"fExpire", &FExpireDynamicCreate, true},
    {"fLess", &FLtDynamicCreate, true},
    {"fLessEqual", &FLeDynamicCreate, true},
};

template <class T>
TLuaParticleSystem::PInstruction PushInstruction(T const& value) {
    TLuaParticleSystem::PInstruction instruction;
    // One allocation for the operation and its count: a stream holds dozens of them.
    boost::shared_ptr<FPush<T>> made = boost::make_shared<FPush<T>>(value);
    FPush<T>* push = made.get();
    instruction.mFunction = made;
    instruction.mInline = TLuaParticleSystem::kPushConstant;
    // Points into the operation that mFunction holds. Copies of the instruction share that object,
    // so the pointer stays valid as long as one of them lives.
    instruction.mConstant = reinterpret_cast<float const*>(&push->GetValue());
    instruction.mSize = FPush<T>::kFloats;
    return instruction;
}

}  // namespace

// A renderer passed in stays the caller's and must outlive the system; with null the system makes
// and later deletes its own.
TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : mOwnsRenderer(renderer == nullptr),
      mRenderer(renderer ? renderer : new T2dParticleRenderer()),
      mCollection(new TParticleCollection()),
      mPool(new TLuaBlockPool()),
      mScript(nullptr),
      mParticleBuffer(nullptr),
      mFloatsPerParticle(0),
      mCreationProgram(new TParticleProgram()),
      mFrameProgram(new TParticleProgram()),
      mCheckedStreams(true),
      mDrawAlpha(1.0f),
      mDone(false),
      mHalted(false),
      mPoolSized(false),
      mCreationAccumulator(0) {
    if (!gRandom) {
        gRandom = new TRandom();
        long words[4];
        qzGenerateGUID(words);
        unsigned long key[4];
        for (int i = 0; i < 4; ++i) {
            // Where long has 64 bits, a negative word would be extended with ones; the mask keeps
            // just its low 32 bits.
            key[i] = static_cast<unsigned long>(words[i]) & 0xFFFFFFFFul;
        }
        gRandom->SeedArray(key, 4);
    }
    ++gRandomCount;
    // Must come last: it runs chunks that call back into this object and asks the renderer for its
    // init string.
    NewScript();
}

TLuaParticleSystem::~TLuaParticleSystem() {
    // First: a description's finalizer may still call the system's functions and the
    // shared generator while the state closes.
    CloseScript();
    if (--gRandomCount == 0) {
        delete gRandom;
        gRandom = nullptr;
    }
    // The pool goes after the script, because the Lua state lived in its memory.
    delete mPool;
    // The collection refers to records inside the buffer, so it is emptied before the buffer is
    // freed.
    mCollection->Reset();
    delete[] mParticleBuffer;
    delete mCollection;
    if (mOwnsRenderer) {
        delete mRenderer;
    }
}

void TLuaParticleSystem::CloseScript() {
    if (!mScript) {
        return;
    }
    // lua_close visits every object of the state, a large part of an effect's cost: when
    // nothing in it can have a finalizer but the engine's records, the pool ends it whole.
    lua_State* L = mScript->GetState();
    // Dropping the state skips its finalizers, so it is allowed only for a state of this pool in
    // which none can be pending.
    bool drop = TLuaBlockPool::Of(L) == mPool && !mPool->MayFinalize();
    if (drop) {
        lua_checkstack(L, 2);
        PushOwnMemberMetatable(L);
        // The engine's own metatable is reachable by scripts as a global, so one may have added
        // "__gc" to it. Finding the field there forces the full close.
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, "__gc");
            lua_rawget(L, -2);
            drop = lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    if (drop) {
        // The order matters: the script gives up the state, the script is deleted, and only then
        // does the pool drop the memory.
        mScript->LeaveStateToPool();
    }
    delete mScript;
    mScript = nullptr;
    if (drop) {
        mPool->DropState();
    }
}

// Starts from nothing: the old state, both streams, the member layout and the pool all go, since
// the instructions hold offsets that mean something only for the old layout.
void TLuaParticleSystem::NewScript() {
    CloseScript();
    mPendingStream.clear();
    mFrameStream.clear();
    mCreationStream.clear();
    mCreationProgram->Invalidate();
    mFrameProgram->Invalidate();
    mMemberSizes.clear();
    mCollection->Reset();
    delete[] mParticleBuffer;
    mParticleBuffer = nullptr;
    mPoolSized = false;

    // Effects come and go with the game's events: a pooled state is closed in a few frees.
    mScript = new TScript(mPool->NewState());
    lua_State* L = mScript->GetState();
    lua_checkstack(L, 4);
    TLuaBlockPool::WatchProxies(L);
    lua_pushcfunction(L, luaopen_math);
    lua_pushliteral(L, "math");
    if (qzLuaPCall(L, 1, 0, 0) != 0) {
        WriteDbg("TLuaParticleSystem: math library: %s", TextOf(L, -1));
        lua_pop(L, 1);
    }
    // Set before the chunks below run, because the renderer's init string allocates members and
    // their offsets count up from this value.
    mFloatsPerParticle = 0;

    // The functions made here look up CreateValue only when they are called, so it need not exist
    // yet.
    for (TFunctionName const& function : kFunctionNames) {
        if (function.mConstructor) {
            RegisterFunction(function.mName);
        }
    }

    // The same table goes into the registry and into a global. Scripts can replace the global but
    // the registry copy remains, and PushMember and CloseScript compare or check against it.
    lua_newtable(L);
    lua_pushlightuserdata(L, &sMemberMetatableKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    SetGlobal(L, kMemberMetatable);
    BindFunctions();

    // These chunks run after BindFunctions because the init string calls Allocate. The size is
    // reduced by one to leave out the terminator.
    RunChunk(kEmbedded_particles, sizeof kEmbedded_particles - 1, kLanguageChunk);
    str init = mRenderer->GetLuaInitString();
    RunChunk(init.c_str() ? init.c_str() : "", init.length(), kRendererInitChunk);
}

// For "fAge" the text is: function fAge(...) return CreateValue('fAge',{n=select('#',...),...});
// end. Counting with select includes nil arguments, which the length operator may miss.
void TLuaParticleSystem::RegisterFunction(char const* name) {
    // The argument list keeps its length in `n`, as every value's params do.
    mScript->DoEngineText(
        str::getFormatted(
            "function %s(...) return CreateValue('%s',{n=select('#',...),...}); end", name,
            name)
            .c_str());
}

// The closures hold this object's address, so the state must be closed before the object ends.
// Functions that take a lua_State read and push their values on the stack themselves.
void TLuaParticleSystem::BindFunctions() {
    lua_State* L = mScript->GetState();
    lua_checkstack(L, 4);
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetRendererOption1);
    SetGlobal(L, "SetRendererOption1");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetRendererOption2);
    SetGlobal(L, "SetRendererOption2");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetRendererOption3);
    SetGlobal(L, "SetRendererOption3");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetRendererOption4);
    SetGlobal(L, "SetRendererOption4");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetNumParticles);
    SetGlobal(L, "SetNumParticles");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetTexture);
    SetGlobal(L, "_SetTexture");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::CreateParticles);
    SetGlobal(L, "CreateParticles");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::LuaAllocate);
    SetGlobal(L, "Allocate");
    lua_pushdirectclosure(L, &TLuaParticleSystem::RandomRange);
    SetGlobal(L, "RandomRange");
    lua_pushdirectclosure(L, &TLuaParticleSystem::RandomFloat);
    SetGlobal(L, "RandomFloat");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::CompileParam);
    SetGlobal(L, "CompileParam");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::GetParticleMemberParts);
    SetGlobal(L, "GetParticleMemberParts");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::AccumulateInitStream);
    SetGlobal(L, "AccumulateInitStream");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::AccumulateAnimStream);
    SetGlobal(L, "AccumulateAnimStream");
    lua_pushdirectclosure(L, this, &TLuaParticleSystem::SetDone);
    SetGlobal(L, "Done");
}

bool TLuaParticleSystem::RunChunk(char const* text, size_t length, char const* name) {
    lua_State* L = mScript->GetState();
    int top = lua_gettop(L);
    bool ok = false;
    if (TScript::LoadEngineText(L, text, length, name) != 0) {
        WriteDbg("Lua error: %s", TextOf(L, -1));
    } else {
        ok = mScript->RunFunction(0, 0) == 0;
    }
    // Removes the error text, or whatever else the run left, so the caller's stack height is the
    // same on success and failure.
    lua_settop(L, top);
    return ok;
}

// Takes either a script's path or the script's own text. True means the description was found and
// handed to Lua; an error while it runs does not change the result.
bool TLuaParticleSystem::Init(str description) {
    mCreationAccumulator = 0;
    // Any description containing ".lua" counts as a path, so description text must not contain it,
    // not even in a comment.
    if (description.find(".lua") >= 0) {
        if (!TFile::Exists(description)) {
            return false;
        }
        // "assets/fx/fire.lua" gives the folder "assets/fx/", and a bare name gives an empty one.
        // SetTexture later puts this folder before texture names.
        int slash = description.find('/', str::kBackwards);
        mFolder = slash >= 0 ? description.substr(0, slash + 1) : str();
        mDescription =
            TScriptCode::Get(description, mFolder + "?;assets/?;assets/fx/?", nullptr);
        if (!mDescription) {
            return false;
        }
        mScript->DoLuaString(mDescription->GetChunk(), static_cast<int>(mDescription->GetSize()),
                             0, true);
        mDone = false;
        return true;
    }
    // Description text is text: only the engine's own compiled chunks run precompiled.
    if (qzLuaIsPrecompiled(description.c_str(), description.length())) {
        WriteDbg("Lua error: particle description: precompiled chunks are not loaded");
        return false;
    }
    mScript->DoLuaString(description, -1, 0);
    mDone = false;
    return true;
}

void TLuaParticleSystem::Update(int ms) {
    // The call's text and number are prepared again only when the step changes. For 16 ms the text
    // is "Update(0.016000);" and the number 0.016.
    if (ms != mUpdateMs) {
        // Printed by to_chars, which ignores the locale: a decimal comma would break the call.
        mUpdateMs = -1;
        char* text = mUpdateText;
        // Eight bytes include the terminator, which the strlen below needs; it then gives 7, where
        // the digits start.
        std::memcpy(text, "Update(", 8);
        size_t start = std::strlen(text);
        float seconds = static_cast<float>(ms) / 1000.0f;
        // The three bytes held back are for ");" and the terminator. If the digits do not fit,
        // mUpdateMs stays -1 and the script's Update is skipped for this step.
        auto printed = std::to_chars(text + start, text + sizeof mUpdateText - 3, seconds,
                                     std::chars_format::fixed, 6);
        if (printed.ec == std::errc()) {
            // The number Lua would read from the printed digits, read the same way
            // (correctly rounded). The text runs only when Update is not a plain function,
            // for Lua's words.
            std::from_chars(text + start, printed.ptr, mUpdateSeconds);
            std::memcpy(printed.ptr, ");", 3);
            mUpdateMs = ms;
        }
    }
    if (mUpdateMs == ms) {
        // The script goes first, so what it adds to the frame stream already applies to the
        // particles in this step.
        mScript->CallGlobal("Update", &mUpdateSeconds, 1, mUpdateText);
    }
    ProcessParticles(ms);
}

void TLuaParticleSystem::Draw(TVec3 const& position) {
    if (mCollection->GetCount() != 0) {
        // Passes the pool's capacity and not the number of live particles, since the renderer
        // sizes its buffers by it.
        mRenderer->Draw(position, mDrawAlpha, mCollection->GetLiveList(),
                        mCollection->GetCapacity());
    }
}

// The renderer takes four values for any option, so this and the next two variants fill the
// missing ones with 0.
void TLuaParticleSystem::SetRendererOption1(str name, float x) {
    float values[4] = {x, 0, 0, 0};
    mRenderer->SetRendererOption(name, values);
}

void TLuaParticleSystem::SetRendererOption2(str name, float x, float y) {
    float values[4] = {x, y, 0, 0};
    mRenderer->SetRendererOption(name, values);
}

void TLuaParticleSystem::SetRendererOption3(str name, float x, float y, float z) {
    float values[4] = {x, y, z, 0};
    mRenderer->SetRendererOption(name, values);
}

void TLuaParticleSystem::SetRendererOption4(str name, float x, float y, float z, float w) {
    float values[4] = {x, y, z, w};
    mRenderer->SetRendererOption(name, values);
}

void TLuaParticleSystem::SetNumParticles(int count) {
    // Checked before anything is touched, so a refused count leaves the particles and their pool
    // in place.
    if (count > static_cast<int>(kMaxParticles)) {
        // The pool is allocated whole and zero-filled: a damaged description must not take
        // the process's memory. The effect keeps the pool it has.
        WriteDbg("SetNumParticles: %d particles is more than the %u a system may hold", count,
                 kMaxParticles);
        return;
    }
    // Emptied before the buffer is freed, since its lists refer to records in it. All live
    // particles are lost when the pool is sized again.
    mCollection->Reset();
    delete[] mParticleBuffer;
    mParticleBuffer = nullptr;
    // From here the record's size is fixed, even for a count of 0, and Allocate refuses further
    // members.
    mPoolSized = true;
    if (count < 0) {
        count = 0;
    }
    // The pool is one block of records laid end to end: 500 particles of 10 floats take 5000
    // floats.
    size_t floats = static_cast<size_t>(count) * mFloatsPerParticle;
    if (count > 0) {
        // At least one float is requested, so a record without members still gets a real address.
        // The empty parentheses fill the block with zeros.
        mParticleBuffer = new (std::nothrow) float[floats > 0 ? floats : 1]();
        if (!mParticleBuffer) {
            WriteDbg("SetNumParticles: no memory for %d particles", count);
            // The collection is then set up with no particles, and CreateParticles returns at its
            // capacity test.
            count = 0;
        }
    }
    mCollection->InitNumParticles(count, mFloatsPerParticle, mParticleBuffer);
}

void TLuaParticleSystem::SetTexture(str name) {
    name = mFolder + name;
    // Animated only when ".xml" ends the name and appears nowhere before.
    int xml = name.find(".xml");
    boost::shared_ptr<TTexture> texture;
    // "fire.xml" matches, since 4 + 4 equals its length 8. In "a.xml.xml" the first match is at 1,
    // and 1 + 4 is not 9, so it loads as a plain texture.
    if (xml >= 0 && static_cast<unsigned>(xml) + 4 == name.length()) {
        texture = TAnimatedTexture::Get(name, "", "");
    } else {
        texture = TTexture::Get(name, 0);
    }
    // An empty texture too: the particles are then drawn untextured.
    mRenderer->SetTexture(texture);
}

// Packs a member into one word, size in the upper 16 bits and offset in the lower. After the ten
// floats of T2dParticleRenderer, Allocate(3) returns 0x0003000A and the record grows to 13. As
// sizes start at 1, a valid handle is not 0, which leaves 0 to report failure.
ParticleMember TLuaParticleSystem::Allocate(int size) {
    if (mPoolSized) {
        WriteDbg("Allocate: members must be allocated before SetNumParticles sizes the pool");
        return 0;
    }
    if (size < 1 || static_cast<unsigned>(size) > kMaxRecordFloats) {
        WriteDbg("Allocate: a member of %d floats (1 to 255 are possible)", size);
        return 0;
    }
    // The whole record stays within 255 floats, so each offset and size fits the 8-bit fields of
    // an instruction.
    if (mFloatsPerParticle + static_cast<unsigned>(size) > kMaxRecordFloats) {
        WriteDbg("Allocate: a particle record of %u floats (at most 255 are possible)",
                 mFloatsPerParticle + static_cast<unsigned>(size));
        return 0;
    }
    ParticleMember offset = mFloatsPerParticle;
    mFloatsPerParticle = static_cast<uint8_t>(mFloatsPerParticle + size);
    mMemberSizes.push_back(static_cast<uint8_t>(size));
    return (static_cast<ParticleMember>(size) << 16) | offset;
}

int TLuaParticleSystem::LuaAllocate(lua_State* L) {
    // An argument that is not a number reads as 0, which Allocate refuses, and the script gets
    // nil.
    ParticleMember member = Allocate(qzLuaNumberTo<int>(lua_tonumber(L, 1)));
    lua_checkstack(L, 3);
    if (member == 0) {
        lua_pushnil(L);
    } else {
        PushMember(L, member);
    }
    return 1;
}

int TLuaParticleSystem::GetParticleMemberParts(lua_State* L) {
    ParticleMember member;
    lua_checkstack(L, 3);
    if (!ReadMember(L, 1, &member)) {
        return 0;
    }
    // The handle 0x0003000A gives the script 10 and 3, offset first. A value that is no member
    // gives no results at all.
    lua_pushnumber(L, static_cast<int16_t>(member & 0xFFFF));
    lua_pushnumber(L, member >> 16);
    return 2;
}

// Appends the instructions for one value to mPendingStream and returns its size in floats. It
// handles numbers, members, lists of numbers and operation trees, and calls itself through the
// script's CompileParameters for the arguments of a tree. A value of another type returns 0, while
// a failed tree returns nothing.
int TLuaParticleSystem::CompileParam(lua_State* L) {
    // Fixes the stack's layout for the code below: the value at 1, "cmd" at 2, the argument list
    // at 3 and the arguments' sizes at 4.
    lua_settop(L, 1);
    lua_checkstack(L, 8);

    // Strings that read as numbers pass this test too and become constants.
    if (lua_isnumber(L, 1)) {
        mPendingStream.push_back(PushInstruction(static_cast<float>(lua_tonumber(L, 1))));
        lua_pushnumber(L, 1);
        return 1;
    }
    int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA) {
        ParticleMember member;
        if (!ReadMember(L, 1, &member)) {
            WriteDbg("CompileParam: a userdata that is not a particle member");
            lua_pushnumber(L, 0);
            return 1;
        }
        auto offset = static_cast<uint16_t>(member & 0xFFFF);
        auto size = static_cast<uint16_t>(member >> 16);
        PInstruction instruction;
        instruction.mFunction = boost::make_shared<FGetParticleParam>(offset, size);
        // A member takes no arguments, so mArgCount stays as it is and these two slots carry its
        // offset and size instead.
        instruction.mArgSizes[0] = static_cast<uint8_t>(offset);
        instruction.mArgSizes[1] = static_cast<uint8_t>(size);
        instruction.mInline = kPushMember;
        instruction.mOffset = static_cast<uint8_t>(offset & 0xFF);
        instruction.mSize = static_cast<uint8_t>(size & 0xFF);
        mPendingStream.push_back(instruction);
        lua_pushnumber(L, size);
        return 1;
    }
    if (type != LUA_TTABLE) {
        lua_pushnumber(L, 0);
        return 1;
    }

    int n = qzLuaGetN(L, 1);
    bool nonNumeric = false;
    // Looks for an element that is not a number. {1, 2, 3} can become one constant, while {2,
    // fAge()} has to be put together for each particle.
    for (int i = 1; i <= n && !nonNumeric; ++i) {
        lua_rawgeti(L, 1, i);
        nonNumeric = !lua_isnumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pushliteral(L, "cmd");
    lua_rawget(L, 1);  // index 2
    if (!lua_isnil(L, 2) || nonNumeric) {
        str name;
        if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER) {
            name = lua_tostring(L, 2);
        }
        int count;
        // A table without a usable command is itself the argument list, so it is passed on as the
        // arguments of fVec.
        if (name.length() == 0) {
            name = "fVec";
            lua_pushvalue(L, 1);
            count = n;
        } else {
            lua_pushliteral(L, "params");
            lua_rawget(L, 1);
            // An operation without a parameter table counts as one with no arguments.
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
            }
            count = qzLuaGetN(L, -1);
        }
        // The arguments' instructions come first; a subtree that fails leaves none behind.
        size_t mark = mPendingStream.size();
        PushGlobal(L, "CompileParameters");
        lua_pushvalue(L, 3);
        if (qzLuaPCall(L, 1, 1, 0) != 0) {
            WriteDbg("CompileParam: %s", TextOf(L, -1));
            // Arguments compiled before the error have already added instructions. They are cut
            // off, as otherwise they would run as loose values in the stream.
            mPendingStream.resize(mark);
            return 0;
        }
        boost::shared_ptr<TParticleFunction> function = GetParticleFunction(name);
        if (!function) {
            mPendingStream.resize(mark);
            return 0;
        }
        PInstruction instruction;
        instruction.mFunction = function;
        instruction.mArgCount = static_cast<uint8_t>(count & 0xFF);
        // Sizes are recorded for the first kRecordedArgSizes arguments only, while mArgCount still
        // counts the ones beyond them.
        unsigned recorded = instruction.mArgCount < kRecordedArgSizes ? instruction.mArgCount
                                                                      : kRecordedArgSizes;
        if (lua_istable(L, 4)) {
            for (unsigned i = 0; i < recorded; ++i) {
                lua_rawgeti(L, 4, static_cast<int>(i + 1));
                if (lua_isnumber(L, -1)) {
                    instruction.mArgSizes[i] =
                        static_cast<uint8_t>(qzLuaNumberTo<int>(lua_tonumber(L, -1)) & 0xFF);
                }
                lua_pop(L, 1);
            }
        }
        // The operation derives its result's size from its arguments' sizes, which is why the
        // arguments must be compiled first.
        int size = function->GetReturnSize(instruction.mArgCount, instruction.mArgSizes) & 0xFF;
        // Added after its arguments, as a stack machine needs: {2, fAge()} becomes the constant 2,
        // then fAge, then fVec with two arguments.
        mPendingStream.push_back(instruction);
        lua_pushnumber(L, size);
        return 1;
    }

    // An empty list, or one of more than four numbers, has no constant type here and returns
    // nothing.
    if (n < 1 || n > 4) {
        return 0;
    }
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, 1, i + 1);
        v[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    switch (n) {
        case 1:
            mPendingStream.push_back(PushInstruction(v[0]));
            break;
        case 2:
            mPendingStream.push_back(PushInstruction(TVec2(v[0], v[1])));
            break;
        case 3:
            mPendingStream.push_back(PushInstruction(TVec3(v[0], v[1], v[2])));
            break;
        default:
            mPendingStream.push_back(PushInstruction(TVec4(v[0], v[1], v[2], v[3])));
            break;
    }
    lua_pushnumber(L, n);
    return 1;
}

boost::shared_ptr<TParticleFunction> TLuaParticleSystem::GetParticleFunction(str name) {
    // The same for every system: made once, not with each effect.
    static std::map<str, TFactory> const sFactories = [] {
        std::map<str, TFactory> factories;
        for (TFunctionName const& function : kFunctionNames) {
            factories[function.mName] = function.mFactory;
        }
        return factories;
    }();
    auto it = sFactories.find(name);
    // The factory makes a new operation for each use, and the shared pointer below takes ownership
    // of it.
    TParticleFunction* function = it != sFactories.end() ? it->second() : nullptr;
    if (function) {
        return boost::shared_ptr<TParticleFunction>(function);
    }
    // Through the script's alert, as Lua code would raise it; the name is not run as code.
    lua_State* L = mScript->GetState();
    int top = lua_gettop(L);
    lua_checkstack(L, 3);
    PushGlobal(L, "_ALERT");
    str message = str::getFormatted("Type not found: %s", name.c_str() ? name.c_str() : "");
    lua_pushstring(L, message.c_str());
    // If the script has no _ALERT, this calls nil and fails, and the message goes to the debug
    // output instead.
    if (qzLuaPCall(L, 1, 0, 0) != 0) {
        WriteDbg("%s", message.c_str());
    }
    lua_settop(L, top);
    return boost::shared_ptr<TParticleFunction>();
}

// Appends instead of replacing, so several calls build up one stream in call order. The program
// was built from the shorter stream and must be built again before the next run.
void TLuaParticleSystem::AccumulateInitStream() {
    mCreationStream.insert(mCreationStream.end(), mPendingStream.begin(), mPendingStream.end());
    mPendingStream.clear();
    mCreationProgram->Invalidate();
}

void TLuaParticleSystem::AccumulateAnimStream() {
    mFrameStream.insert(mFrameStream.end(), mPendingStream.begin(), mPendingStream.end());
    mPendingStream.clear();
    mFrameProgram->Invalidate();
}

int TLuaParticleSystem::RandomRange(int lo, int hi) { return gRandom->RandRange(lo, hi); }

float TLuaParticleSystem::RandomFloat() { return gRandom->RandFloat(); }

// Sets up what all particles of one pass share, so it runs once before the loop. The stack
// pointers lead into the particle state itself, so that object must not be copied afterwards.
void TLuaParticleSystem::PrepareMachine(TParticleState& particle, uint32_t elapsed) {
    std::memset(particle.mStackSizes, 0, sizeof particle.mStackSizes);
    particle.mStack.mData = particle.mStackData;
    particle.mStack.mSizes = particle.mStackSizes;
    std::memset(particle.mStack.mOffsets, 0, sizeof particle.mStack.mOffsets);
    particle.mStack.mCount = kParticleStackSlots;
    // Cleared by the general machine's first run: checked programs never read what they did
    // not write.
    particle.mStackDirty = kParticleStackFloats;

    TParticleValueArray& record = particle.mParticle;
    record.mSizes = mMemberSizes.data();
    record.mCount = static_cast<uint32_t>(mMemberSizes.size());
    record.mOffsets[0] = 0;
    for (uint32_t i = 0; i < record.mCount; ++i) {
        // Offsets are running sums: member sizes 2, 2, 1, 4, 1 give 0, 2, 4, 5, 9, 10. The extra
        // last entry is the length of the whole record.
        record.mOffsets[i + 1] = record.mOffsets[i] + record.mSizes[i];
    }
    particle.mElapsed = elapsed;
}

// The general machine, which tests the stack at each step and so can run any stream. It works
// directly on the record in the pool, so changes made before a failing instruction stay.
void TLuaParticleSystem::RunStream(TStream const& stream, TParticleState& particle,
                                   float* record) {
    // A stream may read floats past those it pushed (an addition reads its second value
    // from after its first): they read 0, not what a run before this one left.
    std::fill(particle.mStackData, particle.mStackData + particle.mStackDirty, 0.0f);
    TParticleMachineState machine;
    machine.mSystem = this;
    machine.mStack = &particle.mStack;
    particle.mAlive = true;
    particle.mParticle.mData = record;
    for (PInstruction const& instruction : stream) {
        uint8_t n = instruction.mArgCount;
        // Too few values on the stack: the previous base and count stay, and the
        // operation's own checks decide.
        if (n <= machine.mTop) {
            // The arguments are the top n values: with three on the stack, an operation of two
            // starts at 1 and leaves the value at 0 alone.
            machine.mBase = static_cast<uint8_t>(machine.mTop - n);
            machine.mCount = n;
        }
        bool ok;
        switch (instruction.mInline) {
            case kPushConstant:
                ok = machine.Push(instruction.mConstant, instruction.mSize);
                break;
            case kPushMember:
                // A member outside the record is left to the function, which reports it.
                if (unsigned(instruction.mOffset) + instruction.mSize <= particle.RecordSize()) {
                    ok = machine.Push(record + instruction.mOffset, instruction.mSize);
                } else {
                    ok = instruction.mFunction->Process(particle, machine);
                }
                break;
            default:
                ok = instruction.mFunction->Process(particle, machine);
                break;
        }
        // A failing instruction ends the stream for this particle only. The particle stays alive
        // unless an operation has cleared mAlive.
        if (!ok) {
            break;
        }
        // Makes the base the operation left behind the new top, so its arguments are gone and its
        // results are what the next instruction finds.
        machine.mTop = machine.mBase;
    }
    // The next run clears only the part this one wrote, which is cheaper than clearing the whole
    // stack for each particle.
    particle.mStackDirty = machine.mWritten;
}

// Returns the program to run in place of the stream, or null when the caller has to use RunStream.
TParticleProgram const* TLuaParticleSystem::Checked(TStream const& stream,
                                                    TParticleProgram& program,
                                                    TParticleState const& particle) {
    if (!mCheckedStreams) {
        return nullptr;
    }
    // A program holds for its stream until the stream changes (each change invalidates it)
    // and for the record it was checked against. Members cannot be added once the pool is
    // sized, which any run needs; the size is compared all the same.
    if (!program.IsBuiltFor(particle.RecordSize())) {
        program.Build(stream, particle.RecordSize());
    }
    return program.IsRunnable() ? &program : nullptr;
}

void TLuaParticleSystem::ProcessParticles(int ms) {
    if (mCollection->GetCount() == 0 || mHalted) {
        return;
    }
    TParticleState particle;
    PrepareMachine(particle, static_cast<uint32_t>(ms));
    TParticleProgram const* program = Checked(mFrameStream, *mFrameProgram, particle);
    TParticleMachineState machine;
    machine.mSystem = this;
    TParticleCollection::TList& live = mCollection->GetLiveList();
    for (TParticleCollection::TList::iterator it = live.begin(); it != live.end();) {
        if (program) {
            program->Run(particle, machine, *it);
        } else {
            RunStream(mFrameStream, particle, *it);
        }
        if (!particle.mAlive) {
            // Expiring takes the particle out of the list being walked, so the loop goes on from
            // the iterator Expire returns.
            it = mCollection->Expire(it);
        } else {
            ++it;
        }
        // Tested after the particle has been dealt with, so one that expired in the same run is
        // still removed. The particles after it are left as they were.
        if (mHalted) {
            return;
        }
    }
}

void TLuaParticleSystem::CreateParticles(float count) {
    if (mCollection->GetCapacity() == 0) {
        return;
    }
    // An infinite or NaN count would stay in the accumulator for good: subtracting 1 changes
    // neither, and NaN would stop all later creation.
    if (!std::isfinite(count)) {
        WriteDbg("CreateParticles: %f is not a number of particles", static_cast<double>(count));
        return;
    }
    if (mHalted) {
        return;
    }
    // Carries fractions from call to call. With 0.4 a call, the first creates one particle and
    // leaves -0.6, the second reaches -0.2 and creates none, and the third reaches 0.2 and creates
    // another.
    mCreationAccumulator += count;
    TParticleState particle;
    PrepareMachine(particle, 0);
    TParticleProgram const* program = Checked(mCreationStream, *mCreationProgram, particle);
    TParticleMachineState machine;
    machine.mSystem = this;
    float const* prototype = mRenderer->GetPrototypeParticle();
    int prototypeSize = mRenderer->GetPrototypeParticleSize();
    // A record may be shorter than the renderer's prototype; the copy below must then stop at the
    // record's end or it would overwrite the next one.
    if (prototypeSize > mFloatsPerParticle) {
        prototypeSize = mFloatsPerParticle;
    }
    while (mCreationAccumulator > 0) {
        mCreationAccumulator -= 1;
        float* record = mCollection->Revive();
        // With no free record left the call ends early, and what is still in the accumulator
        // counts towards the next call.
        if (!record) {
            return;
        }
        // A revived record may still hold the values of an expired particle. After clearing, the
        // prototype fills the leading floats, the members past it start at 0, and the creation
        // stream then sets its own values.
        std::memset(record, 0, mFloatsPerParticle * sizeof(float));
        if (prototype && prototypeSize > 0) {
            std::memcpy(record, prototype, static_cast<size_t>(prototypeSize) * sizeof(float));
        }
        if (program) {
            program->Run(particle, machine, record);
        } else {
            RunStream(mCreationStream, particle, record);
        }
        if (mHalted) {
            return;
        }
    }
}
