-- The particle language. Expressions over particle members build value trees
-- ({cmd = operation name, params = arguments}); CompileParam turns each tree into
-- instructions for the particle machine. The system defines the operation constructors
-- (fAge, fFade ...), the native functions and an empty ParticleMemberMT before this runs.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4

kBlendMode = "blendmode"

-- The argument list as a table whose n counts trailing nils too.
local function Pack(...)
    return {n = select("#", ...), ...}
end

ValueMT = {}

function CreateValue(name, args)
    t = {cmd = name, params = args}
    setmetatable(t, ValueMT)
    return t
end

-- The operators of values and members. The unary minus is handed its operand twice; the
-- negation takes only the first.
local function SetOperators(mt)
    mt.__lt = function(...) return CreateValue("lt", Pack(...)) end
    mt.__le = function(...) return CreateValue("le", Pack(...)) end
    mt.__add = function(...) return CreateValue("add", Pack(...)) end
    mt.__sub = function(...) return CreateValue("sub", Pack(...)) end
    mt.__div = function(...) return CreateValue("div", Pack(...)) end
    mt.__mul = function(...) return CreateValue("mul", Pack(...)) end
    mt.__unm = function(a) return CreateValue("unm", {n = 1, a}) end
end

SetOperators(ValueMT)
SetOperators(ParticleMemberMT)

-- member[k] reads float k of the record, counted from the member's first float; any other
-- key finds the member methods below.
ParticleMemberMT.__index = function(member, key)
    if type(key) == "number" then
        base, size = GetParticleMemberParts(member)
        return CreateValue("index", {n = 2, base, key})
    end
    return ParticleMemberMT[key]
end

-- member:Init(value): the member receives the value when a particle is created.
ParticleMemberMT.Init = function(member, value)
    base, size = GetParticleMemberParts(member)
    CompileParameters({CreateValue("assign", {n = 3, value, base, size})})
    AccumulateInitStream()
end

-- member:Anim(value): the member receives the value on every update.
ParticleMemberMT.Anim = function(member, value)
    base, size = GetParticleMemberParts(member)
    CompileParameters({CreateValue("assign", {n = 3, value, base, size})})
    AccumulateAnimStream()
end

function fGreater(a, b)
    return fLess(b, a)
end

function fGreaterEqual(a, b)
    return fLessEqual(b, a)
end

-- Statements join the per-frame stream, both of them.
function Init(statement)
    CompileParameters({n = 1, statement})
    AccumulateAnimStream()
end

function Anim(statement)
    CompileParameters({n = 1, statement})
    AccumulateAnimStream()
end

-- Compiles each element in order; sizes[i] is what element i left on the stack. Nested
-- values compile while the loop runs, so the table is a local; the global `sizes` names the
-- last table made.
function CompileParameters(list)
    local result = {}
    sizes = result
    for i = 1, table.getn(list) do
        result[i] = CompileParam(list[i])
    end
    sizes = result
    return result
end

function Spawn(count)
    CreateParticles(count)
    Create()
end

function Value(x)
    return setmetatable({x}, ValueMT)
end

function Vec2(x, y)
    return setmetatable({x, y}, ValueMT)
end

function Vec3(x, y, z)
    return setmetatable({x, y, z}, ValueMT)
end

function Color(r, g, b, a)
    return setmetatable({r, g, b, a}, ValueMT)
end

function SetBlendMode(mode)
    SetRendererOption1(kBlendMode, mode)
end

-- f(particlesPerSecond, ms): the whole particles due in ms at that rate; the remainder is
-- carried to the next call. A rate that is not above 0 emits nothing and keeps no time.
function NewParticleGenerator()
    local accumulator = 0
    ParticlesPerSecond = function(particlesPerSecond, ms)
        local rate = tonumber(particlesPerSecond)
        if rate == nil or not (rate > 0) or rate == math.huge then
            return 0
        end
        accumulator = accumulator + ms
        local k = math.floor(accumulator / 1000 * rate)
        accumulator = accumulator - math.floor(k * 1000 / rate)
        return k
    end
    return ParticlesPerSecond
end

-- g(dt) is true once the duration has run out: on the call after the one that took the
-- remaining time below 0.
function NewTimeout(seconds)
    local remaining = seconds
    return function(dt)
        if remaining < 0 then
            return true
        end
        remaining = remaining - dt
        return false
    end
end

function SetTexture(name)
    _SetTexture(name)
end

function RequireVelocity()
    if not pVelocity then
        pVelocity = Allocate(2)
    end
end

function SetUpGravity(accel)
    RequireVelocity()
    pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

function Update(seconds)
end

function GUI_Slider(default)
    return default
end

function GUI_Texture(default)
    return default
end

function GUI_Select(default)
    return default
end
