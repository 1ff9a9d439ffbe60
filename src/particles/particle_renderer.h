// What a particle system draws through. The renderer also defines the members that every
// particle record begins with: their Lua declarations and their initial values.
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "base/vec.h"

class TTexture;

class TParticleRenderer {
public:
    virtual ~TParticleRenderer() {}
    // Draws the records of the list (capacity: the size of the system's pool).
    virtual void Draw(TVec3 const& origin, float alpha, std::list<float*>& particles,
                      int capacity) = 0;
    virtual void SetTexture(boost::shared_ptr<TTexture> texture) = 0;
    virtual void SetRendererOption(str name, float const (&values)[4]) = 0;
    // The initial values of the renderer's members, in record order.
    virtual float* GetPrototypeParticle() = 0;
    virtual int GetPrototypeParticleSize() = 0;
    // Lua text that allocates the renderer's members.
    virtual str GetLuaInitString() = 0;
};
