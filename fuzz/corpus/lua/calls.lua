#!shebang line skipped
local function f(n) if n <= 0 then return 0 end return n + f(n - 1) end
local ok, err = pcall(error, "raised")
local chunk = loadstring("return 1 + ...")
local co = coroutine.create(function(v) local w = coroutine.yield(v * 2) return w end)
coroutine.resume(co, 4)
setmetatable({}, {__index = function(t, k) return k end})
return f(10), ok, err, chunk and chunk(2), select("#", 1, 2, 3), tostring(nil)
