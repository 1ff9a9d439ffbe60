-- String and table functions of the engine's states.
local s = string.rep("ab", 5) .. "c"
local a, b = string.find(s, "(b)a")
local words = {}
for w in string.gmatch("one two three", "%a+") do table.insert(words, w) end
local joined = table.concat(words, ",")
local replaced = string.gsub(joined, "o", "0")
local m = string.match("x=12", "(%w)=(%d+)")
local t = {3, 1, 2}
table.sort(t)
local x, y, z = unpack(t)
print(string.format("%d %s %5.2f %q", table.getn(t), replaced, 3.14159, m))
