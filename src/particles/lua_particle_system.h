// A particle effect described in Lua. Each system owns a Lua state holding the particle
// language ("particles.lua") and its renderer's members; the description declares members,
// texture, blend mode and pool size, and compiles expressions into two instruction streams:
// the creation stream, run once for each new particle, and the per-frame stream, run for
// every live particle on each update. Lua is entered once per update (`Update(seconds)`),
// never per particle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"
#include "lua/lua_bind.h"
#include "particles/particle_function.h"

class TLuaBlockPool;
class TParticleCollection;
class TParticleProgram;
class TParticleRenderer;
class TRandom;
class TScript;
class TScriptCode;

// A member handle: offset in floats in bits 0-15, size in floats in bits 16-31.
typedef uint32_t ParticleMember;

class TLuaParticleSystem : public TLuaBoundObject {
public:
    // A particle record holds at most this many floats (its size is one byte).
    static constexpr unsigned kMaxRecordFloats = 255;
    // A pool holds at most this many particles, far above the largest effect of the game
    // (400); larger counts are refused and the pool stays as it was.
    static constexpr unsigned kMaxParticles = 50000;
    // Argument sizes an instruction records; the machine never reads them.
    static constexpr unsigned kRecordedArgSizes = 11;

    // How the machine runs an instruction: constants and members, most of every stream, are
    // run in the stream's loop from the values below, exactly as their Process would run;
    // everything else through mFunction.
    enum TInline : uint8_t { kCallFunction, kPushConstant, kPushMember };

    struct PInstruction {
        boost::shared_ptr<TParticleFunction> mFunction;
        uint8_t mArgCount = 0;
        uint8_t mArgSizes[kRecordedArgSizes] = {};
        TInline mInline = kCallFunction;
        // kPushConstant: the constant's floats, inside mFunction. kPushMember: unused.
        float const* mConstant = nullptr;
        // kPushConstant: its float count; kPushMember: the member's offset and size (low bytes).
        uint8_t mOffset = 0;
        uint8_t mSize = 0;
    };
    typedef std::vector<PInstruction> TStream;
    typedef TParticleFunction* (*TFactory)();

    // A null renderer means a 2-D renderer owned by the system.
    explicit TLuaParticleSystem(TParticleRenderer* renderer);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(TLuaParticleSystem const&) = delete;
    TLuaParticleSystem& operator=(TLuaParticleSystem const&) = delete;

    // A name containing ".lua" is a description file (false when it is missing or does not
    // compile); anything else is description text. Adds to what earlier calls built.
    virtual bool Init(str description);
    // Runs the description's `Update(seconds)`, then the per-frame stream.
    virtual void Update(int ms);
    // Draws the live particles around position (screen pixels, z the depth).
    void Draw(TVec3 const& position);

    void SetAlpha(float alpha) { mDrawAlpha = alpha; }
    bool IsDone() const { return mDone; }
    void ResetDone() { mDone = false; }
    static TRandom* GetRandom() { return gRandom; }
    static void SetErrorHandler(TFailure* handler) { mFailureHandler = handler; }

    // The Lua globals of the same names.
    void SetRendererOption1(str name, float x);
    void SetRendererOption2(str name, float x, float y);
    void SetRendererOption3(str name, float x, float y, float z);
    void SetRendererOption4(str name, float x, float y, float z, float w);
    void SetNumParticles(int count);
    void SetTexture(str name);
    void CreateParticles(float count);
    // A new member of size floats at the end of the record; 0 (no member) when the size is
    // outside 1-255, the record would pass 255 floats, or the pool is already sized.
    ParticleMember Allocate(int size);
    int CompileParam(lua_State* L);
    int GetParticleMemberParts(lua_State* L);
    void AccumulateInitStream();
    void AccumulateAnimStream();
    void SetDone() { mDone = true; }

    // Runs the per-frame stream over every live particle, returning expired ones to the pool.
    void ProcessParticles(int ms);
    // A new operation object for the name, or empty (with an alert) when none is registered.
    boost::shared_ptr<TParticleFunction> GetParticleFunction(str name);

    // Called by the machine when a stream breaks one of its limits: no stream of this
    // system runs again.
    void Halt() { mHalted = true; }
    bool IsHalted() const { return mHalted; }

    // On (the default), each stream runs as a checked program where its build can prove
    // the stream's layout; off, every stream runs on the general machine. Both give the
    // same particles; tests compare them.
    void SetCheckedStreams(bool on) { mCheckedStreams = on; }
    // The programs of the streams, built at their first run after each change.
    TParticleProgram const& GetCreationProgram() const { return *mCreationProgram; }
    TParticleProgram const& GetFrameProgram() const { return *mFrameProgram; }

    TScript* GetScript() const { return mScript; }
    TParticleCollection* GetCollection() const { return mCollection; }
    TParticleRenderer* GetRenderer() const { return mRenderer; }
    TStream const& GetCreationStream() const { return mCreationStream; }
    TStream const& GetFrameStream() const { return mFrameStream; }
    TStream const& GetPendingStream() const { return mPendingStream; }
    std::vector<uint8_t> const& GetMemberSizes() const { return mMemberSizes; }
    unsigned GetFloatsPerParticle() const { return mFloatsPerParticle; }
    float GetCreationAccumulator() const { return mCreationAccumulator; }
    float* GetParticleBuffer() const { return mParticleBuffer; }

    static TFailure* mFailureHandler;
    static TFailure mDefaultFailureHandler;

private:
    void NewScript();
    // Deletes the script, dropping its state with the pool's memory where nothing but the
    // engine's records could run at its close, else closing it.
    void CloseScript();
    void RegisterFunction(char const* name);
    void BindFunctions();
    bool RunChunk(char const* text, size_t length, char const* name);
    void RunStream(TStream const& stream, TParticleState& particle, float* record);
    // The stream's program when it runs checked, built first if the stream has changed;
    // null when it runs on the general machine.
    TParticleProgram const* Checked(TStream const& stream, TParticleProgram& program,
                                    TParticleState const& particle);
    void PrepareMachine(TParticleState& particle, uint32_t elapsed);
    int LuaAllocate(lua_State* L);
    static int RandomRange(int lo, int hi);
    static float RandomFloat();

    static TRandom* gRandom;
    static int gRandomCount;

    bool mOwnsRenderer;
    TParticleRenderer* mRenderer;
    TParticleCollection* mCollection;
    // The memory of mScript's state, which is closed first.
    TLuaBlockPool* mPool;
    TScript* mScript;
    boost::shared_ptr<TScriptCode> mDescription;
    str mFolder;
    float* mParticleBuffer;
    uint8_t mFloatsPerParticle;
    std::vector<uint8_t> mMemberSizes;
    TStream mCreationStream;
    TStream mFrameStream;
    TStream mPendingStream;
    std::unique_ptr<TParticleProgram> mCreationProgram;
    std::unique_ptr<TParticleProgram> mFrameProgram;
    bool mCheckedStreams;
    float mDrawAlpha;
    bool mDone;
    bool mHalted;
    bool mPoolSized;
    float mCreationAccumulator;
    // Update's call text and the seconds in it, kept for the step length they were made
    // for (steps are nearly always the same length); -1 when none is kept.
    int mUpdateMs = -1;
    char mUpdateText[64] = {};
    double mUpdateSeconds = 0;
};
